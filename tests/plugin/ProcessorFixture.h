#pragma once

#include "plugin/VantrelProcessor.h"
#include "tests/common/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <random>

namespace vantrel::test
{

/** Lets the message thread run until the processor reports `expected` as
    its latency (or a second has passed); returns the latency it reports. */
inline int latencyOnceReported (VantrelProcessor& processor, int expected)
{
    runMessageLoopUntil ([&] { return processor.getLatencySamples() == expected; }, 1000);
    return processor.getLatencySamples();
}

/** Sets a parameter the way a host does: through its normalised value. */
inline void setParameter (VantrelProcessor& processor, const char* id, float plainValue)
{
    auto* p = processor.getParameterTree().getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
}

template <typename Sample>
juce::AudioBuffer<Sample> noiseBuffer (int channels, int samples, std::uint32_t seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    juce::AudioBuffer<Sample> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, (Sample) dist (rng));
    return buffer;
}

inline void useChannels (VantrelProcessor& processor, int channels)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
}

} // namespace vantrel::test
