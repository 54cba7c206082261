/*
 * Gathers loudness, peaks and energy of audio handed over in stretches. Both add overloads pass
 * through one template that interleaves the samples, swaps non-finite ones for zero and feeds
 * libebur128, while energy, length and the count of swapped samples are summed beside it. The
 * result method turns those sums and the library's running state into a Measurement, with peaks in
 * decibels, and measure does all of it for one buffer.
 */
#include "Meter.h"

#include <ebur128.h>

#include <cmath>
#include <limits>
#include <new>
#include <type_traits>

namespace vantrel::render
{

namespace
{
    // BS.1770's gating block: integrated loudness needs one whole block.
    constexpr double gatingBlockSeconds = 0.4;
    constexpr double noLevelDb = -std::numeric_limits<double>::infinity();

    double toDb (double amplitude) { return amplitude > 0.0 ? 20.0 * std::log10 (amplitude) : noLevelDb; }
}

bool Measurement::isLongEnoughToGate() const noexcept
{
    // At 48000 Hz the least is 0.4 * 48000 = 19200 samples per channel; 19199 is too short.
    return (double) length >= gatingBlockSeconds * sampleRate;
}

void Meter::StateDeleter::operator() (ebur128_state* st) const noexcept
{
    ebur128_destroy (&st);
}

Meter::Meter (double rate, int channels, bool measureTruePeak)
    : numChannels (channels), truePeak (measureTruePeak), sampleRate (rate)
{
    const int mode = EBUR128_MODE_I | EBUR128_MODE_LRA | (truePeak ? EBUR128_MODE_TRUE_PEAK : EBUR128_MODE_SAMPLE_PEAK);
    // The library takes whole rates only, so 44100.4 is passed as 44100; sampleRate keeps the
    // exact value.
    state.reset (ebur128_init ((unsigned int) channels, (unsigned long) std::lround (rate), mode));
    if (state == nullptr)
        throw std::bad_alloc();   // a rate or channel count the renderer never passes, or no memory
}

Meter::~Meter() = default;
Meter::Meter (Meter&&) noexcept = default;
Meter& Meter::operator= (Meter&&) noexcept = default;

void Meter::add (const juce::AudioBuffer<double>& audio, int numSamples)
{
    addFrames (audio, numSamples, interleavedDoubles);
}

void Meter::add (const juce::AudioBuffer<float>& audio, int numSamples)
{
    addFrames (audio, numSamples, interleavedFloats);
}

template <typename Sample>
void Meter::addFrames (const juce::AudioBuffer<Sample>& audio, int numSamples, std::vector<Sample>& interleaved)
{
    // The library takes frames interleaved; samples that are not numbers are
    // counted and measured as silence, so that one NaN spoils no figure.
    interleaved.resize ((size_t) (numSamples * numChannels));
    for (int c = 0; c < numChannels; ++c)
    {
        const Sample* from = audio.getReadPointer (c);
        double sum = 0.0;
        for (int i = 0; i < numSamples; ++i)
        {
            Sample x = from[i];
            if (! std::isfinite (x))
            {
                ++nonFinite;
                x = 0;
            }
            sum += (double) x * (double) x;
            // Sample i of channel c lands at i * numChannels + c: in stereo, sample 3 of the
            // second channel goes to index 7.
            interleaved[(size_t) (i * numChannels + c)] = x;
        }
        energy += sum;
    }
    if constexpr (std::is_same_v<Sample, float>)
        ebur128_add_frames_float (state.get(), interleaved.data(), (size_t) numSamples);
    else
        ebur128_add_frames_double (state.get(), interleaved.data(), (size_t) numSamples);
    // Length counts samples per channel; MeteredSource takes it as the position of the first
    // sample not yet measured.
    length += numSamples;
}

Measurement Meter::result() const
{
    Measurement m;
    m.energy = energy;
    m.nonFinite = nonFinite;
    m.length = length;
    m.sampleRate = sampleRate;

    // When no block passes the gate the library reports minus infinity, which isfinite turns away,
    // leaving the optional empty.
    if (double lufs = noLevelDb; ebur128_loudness_global (state.get(), &lufs) == EBUR128_SUCCESS && std::isfinite (lufs))
        m.integratedLufs = lufs;
    if (double range = 0.0; ebur128_loudness_range (state.get(), &range) == EBUR128_SUCCESS && std::isfinite (range))
        m.rangeLu = range;

    double samplePeak = 0.0, truePeakLinear = 0.0;
    for (unsigned int c = 0; c < (unsigned int) numChannels; ++c)
    {
        double peak = 0.0;
        // The true-peak mode includes the sample-peak one, so this query works whichever of the
        // two was asked for.
        if (ebur128_sample_peak (state.get(), c, &peak) == EBUR128_SUCCESS)
            samplePeak = std::max (samplePeak, peak);
        if (truePeak && ebur128_true_peak (state.get(), c, &peak) == EBUR128_SUCCESS)
            truePeakLinear = std::max (truePeakLinear, peak);
    }
    m.samplePeakDbfs = toDb (samplePeak);
    if (truePeak)
        m.truePeakDbtp = toDb (truePeakLinear);
    return m;
}

Measurement measure (const juce::AudioBuffer<double>& audio, double sampleRate)
{
    Meter meter (sampleRate, audio.getNumChannels(), true);
    meter.add (audio, audio.getNumSamples());
    return meter.result();
}

} // namespace vantrel::render
