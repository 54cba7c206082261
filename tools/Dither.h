#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <random>
#include <vector>

namespace vantrel::render
{

/** Rounds the 64-bit output to a fixed-point sample size for writing. With
    TPDF dither, the difference of two uniform noises one step wide is added
    first, so the rounding error is a steady noise a step deep that does not
    follow the signal, instead of distortion that fades and quiet passages
    carry; without it, each sample is rounded to the nearest step, for
    bit-exact work. The noise is seeded: a render writes the same samples
    every time. */
class Dither
{
public:
    Dither (int bits, bool tpdf, int numChannels, int maxBlock);

    /** The first `n` samples of `audio` (at most the block length given),
        as the 32-bit integers with the sample in their top bits that a
        writer of the size takes: `channels()` until the next call. */
    void round (const juce::AudioBuffer<double>& audio, int n) noexcept;

    [[nodiscard]] const int** channels() noexcept { return pointers.data(); }

private:
    [[nodiscard]] double noise() noexcept;

    const double stepsPerUnit;
    const int unusedBits;
    const bool tpdf;
    std::mt19937 random { seed };
    std::vector<std::vector<int>> rounded;
    std::vector<const int*> pointers;

    static constexpr std::uint32_t seed = 0x56746472;
};

} // namespace vantrel::render
