#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <ebur128.h>

#include <memory>
#include <optional>
#include <vector>

namespace vantrel::render
{

/** What a meter measured of a whole signal, in the terms loudness tools and
    delivery requirements use (ITU-R BS.1770-4, EBU R128). */
struct Measurement
{
    std::optional<double> integratedLufs;   // gated; none when no block opened the gate
    double rangeLu = 0.0;                   // loudness range
    double samplePeakDbfs = 0.0;            // the largest sample; meaningless for digital silence
    std::optional<double> truePeakDbtp;     // only where the meter was asked for it
    double energy = 0.0;                    // sum of squares over all channels
    long long nonFinite = 0;                // samples that were NaN or infinite, measured as silence
    long long length = 0;                   // samples per channel
    double sampleRate = 0.0;

    /** Whether every sample was zero: no level to speak of at all. */
    [[nodiscard]] bool isDigitalSilence() const noexcept { return energy <= 0.0; }

    /** Whether the signal lasted at least one gating block (400 ms), the
        least integrated loudness can be measured over. */
    [[nodiscard]] bool isLongEnoughToGate() const noexcept;
};

/** Measures a signal handed over a stretch at a time, with libebur128:
    integrated loudness and loudness range, sample peak and, if asked for,
    true peak (4 times oversampled below 96 kHz, 2 times below 192 kHz).
    Its memory grows by a few bytes per 100 ms of audio, for the gating
    blocks that integrated loudness and loudness range are gated over. */
class Meter
{
public:
    Meter (double sampleRate, int numChannels, bool measureTruePeak);
    ~Meter();
    Meter (Meter&&) noexcept;
    Meter& operator= (Meter&&) noexcept;

    /** In the precision the audio is in: the written output is measured as
        the 32-bit samples it is written from, which is also the cheaper
        way through the library's true-peak interpolator. */
    void add (const juce::AudioBuffer<double>& audio, int numSamples);
    void add (const juce::AudioBuffer<float>& audio, int numSamples);
    [[nodiscard]] Measurement result() const;
    [[nodiscard]] long long getLength() const noexcept { return length; }

private:
    template <typename Sample>
    void addFrames (const juce::AudioBuffer<Sample>& audio, int numSamples, std::vector<Sample>& interleaved);

    struct StateDeleter
    {
        void operator() (ebur128_state* state) const noexcept;
    };

    std::unique_ptr<ebur128_state, StateDeleter> state;
    int numChannels;
    bool truePeak;
    double sampleRate;
    std::vector<double> interleavedDoubles;
    std::vector<float> interleavedFloats;
    double energy = 0.0;
    long long nonFinite = 0, length = 0;
};

/** A whole signal in memory, measured as a meter would, true peak included. */
Measurement measure (const juce::AudioBuffer<double>& audio, double sampleRate);

} // namespace vantrel::render
