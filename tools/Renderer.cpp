#include "Renderer.h"

#include "dsp/KWeighting.h"
#include "plugin/VantrelProcessor.h"

#include <algorithm>
#include <cmath>

namespace vantrel::render
{

namespace
{
    // BS.1770: loudness is −0.691 dB plus the K-weighted mean square in dB.
    constexpr double loudnessOffsetDb = -0.691;
    constexpr double silenceDb = -200.0;

    void apply (VantrelProcessor& processor, const ParameterValue& change)
    {
        if (auto* parameter = processor.getParameterTree().getParameter (change.id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (change.value));
    }

    double toDb (double power) { return power > 0.0 ? 10.0 * std::log10 (power) : silenceDb; }
}

void configure (VantrelProcessor& processor, const RenderOptions& options, int numChannels,
                const juce::MemoryBlock* savedState)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);

    if (savedState != nullptr)
        processor.setStateInformation (savedState->getData(), (int) savedState->getSize());

    for (const auto& change : options.parameters)
        apply (processor, change);

    if (! options.points.empty())
    {
        Curve curve;
        for (const auto& point : options.points)
            curve.points[(size_t) curve.count++] = point;
        processor.setCurve (curve);
    }
}

juce::AudioBuffer<double> render (VantrelProcessor& processor, const juce::AudioBuffer<double>& input,
                                  double sampleRate, const RenderOptions& options,
                                  const std::function<void (double)>& progress,
                                  const std::function<void (double)>& afterBlock)
{
    const int numChannels = input.getNumChannels();
    const int length = input.getNumSamples();
    const int block = options.blockSize;

    processor.prepareToPlay (sampleRate, block);
    const int latency = options.raw ? 0 : processor.getLatencySamples();

    // The input, then silence long enough for the latency to play out.
    juce::AudioBuffer<double> work (numChannels, length + latency);
    work.clear();
    for (int c = 0; c < numChannels; ++c)
        work.copyFrom (c, 0, input, c, 0, length);

    auto events = options.automation;
    std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.seconds < b.seconds; });
    auto next = events.begin();

    juce::MidiBuffer midi;
    const int total = work.getNumSamples();

    for (int start = 0; start < total; start += block)
    {
        for (; next != events.end() && next->seconds * sampleRate <= start; ++next)
            apply (processor, next->change);

        const int n = std::min (block, total - start);
        juce::AudioBuffer<double> view (work.getArrayOfWritePointers(), numChannels, start, n);
        processor.processBlock (view, midi);

        if (progress)
            progress ((double) (start + n) / total);
        if (afterBlock)
            afterBlock ((start + n) / sampleRate);
    }

    juce::AudioBuffer<double> output (numChannels, length);
    for (int c = 0; c < numChannels; ++c)
        output.copyFrom (c, 0, work, c, latency, length);
    return output;
}

Measurement measure (const juce::AudioBuffer<double>& audio, double sampleRate)
{
    KWeighting weighting;
    weighting.prepare (sampleRate, audio.getNumChannels());

    double weighted = 0.0, energy = 0.0, peak = 0.0;
    long long nonFinite = 0;
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const double* x = audio.getReadPointer (c);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            if (! std::isfinite (x[i]))
            {
                ++nonFinite;   // counted, and kept out of the filter and the sums
                continue;
            }
            const double w = weighting.process (x[i], c);
            weighted += w * w;
            energy += x[i] * x[i];
            peak = std::max (peak, std::abs (x[i]));
        }
    }

    const double samples = std::max (1, audio.getNumSamples());
    return { loudnessOffsetDb + toDb (weighted / samples), 20.0 * std::log10 (std::max (peak, 1e-10)), energy, nonFinite };
}

} // namespace vantrel::render
