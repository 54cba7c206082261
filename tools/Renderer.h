#pragma once

#include "RenderOptions.h"

#include "Meter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

class VantrelProcessor;

namespace vantrel::render
{

/** Sets the processor up as a host restoring a project would, before it is
    prepared: the channel layout, HQ's frame grid at the stream's start, a
    saved state if given (with its grid), the factory preset if one is
    named, then the options' parameter values and curve points. */
void configure (VantrelProcessor& processor, const RenderOptions& options, int numChannels,
                const juce::MemoryBlock* savedState);

/** Audio the render reads, a stretch at a time, from any position: a file
    is never held whole in memory. */
class AudioSource
{
public:
    virtual ~AudioSource() = default;

    [[nodiscard]] virtual int getNumChannels() const = 0;
    [[nodiscard]] virtual long long getLength() const = 0;
    [[nodiscard]] virtual double getSampleRate() const = 0;

    /** Fills the first `numSamples` of every channel of `destination` from
        `start` on, with silence past the end. */
    virtual void read (juce::AudioBuffer<double>& destination, long long start, int numSamples) = 0;
};

/** A source over audio already in memory. */
class BufferSource final : public AudioSource
{
public:
    BufferSource (const juce::AudioBuffer<double>& audioToRead, double rate) : audio (audioToRead), sampleRate (rate) {}

    int getNumChannels() const override { return audio.getNumChannels(); }
    long long getLength() const override { return audio.getNumSamples(); }
    double getSampleRate() const override { return sampleRate; }
    void read (juce::AudioBuffer<double>& destination, long long start, int numSamples) override;

private:
    const juce::AudioBuffer<double>& audio;
    double sampleRate;
};

/** Where the latency changes, in samples of the input: the first stretch
    starts at 0, and each quality switch starts another. */
struct LatencyStretch
{
    long long start;
    int samples;
};

/** Receives the rendered audio in order, `numSamples` of each channel at a time. */
using AudioSink = std::function<void (const juce::AudioBuffer<double>& audio, int numSamples)>;

/** Runs the configured processor over the source in host blocks, applying
    the automation at block boundaries, and hands the output on as it goes.
    Unless `options.raw`, every stretch between quality switches is latency
    compensated by its own latency, so the output stays aligned with the
    input on both sides of a switch. Either way the output is as long as the
    input. `progress` receives the share done, 0..1; `afterBlock` the
    samples processed so far, after every block. Returns where the
    latency changed. */
std::vector<LatencyStretch> render (VantrelProcessor& processor, AudioSource& input, const RenderOptions& options,
                                    const AudioSink& output,
                                    const std::function<void (double)>& progress = {},
                                    const std::function<void (long long)>& afterBlock = {});

/** The same over audio in memory, returning the output whole. */
juce::AudioBuffer<double> render (VantrelProcessor& processor, const juce::AudioBuffer<double>& input,
                                  double sampleRate, const RenderOptions& options);

} // namespace vantrel::render
