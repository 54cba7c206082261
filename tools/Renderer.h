#pragma once

#include "RenderOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

class VantrelProcessor;

namespace vantrel::render
{

/** Sets the processor up as a host restoring a project would, before it is
    prepared: the channel layout, a saved state if given, then the options'
    parameter values and curve points. */
void configure (VantrelProcessor& processor, const RenderOptions& options, int numChannels,
                const juce::MemoryBlock* savedState);

/** Runs the configured processor over `input` in host blocks, applying the
    automation at block boundaries. Unless `options.raw`, the result is
    latency compensated (the latency at the start is dropped and the input
    is padded with silence at the end); either way it is as long as the
    input. `progress` receives the share done, 0..1; `afterBlock` the
    seconds of audio processed so far, after every block. */
juce::AudioBuffer<double> render (VantrelProcessor& processor, const juce::AudioBuffer<double>& input,
                                  double sampleRate, const RenderOptions& options,
                                  const std::function<void (double)>& progress = {},
                                  const std::function<void (double)>& afterBlock = {});

/** Loudness, peak and energy of a rendered or source signal. */
struct Measurement
{
    double loudnessLufs;   // integrated K-weighted loudness without gating
    double peakDb;
    double energy;         // sum of squares over all channels
    long long nonFinite;   // samples that were NaN or infinite, left out of the figures
};

Measurement measure (const juce::AudioBuffer<double>& audio, double sampleRate);

} // namespace vantrel::render
