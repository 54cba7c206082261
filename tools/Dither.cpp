/*
 * Scales samples to integer steps, adds noise if asked, rounds, clamps, and shifts the result to
 * the top of a 32-bit int, in buffers the constructor sizes once.
 */
#include "Dither.h"

#include <algorithm>
#include <cmath>

namespace vantrel::render
{

Dither::Dither (int bits, bool tpdfNoise, int numChannels, int maxBlock)
    : stepsPerUnit (std::ldexp (1.0, bits - 1)), unusedBits (32 - bits), tpdf (tpdfNoise),
      rounded ((size_t) numChannels, std::vector<int> ((size_t) maxBlock))
{
    for (const auto& channel : rounded)
        pointers.push_back (channel.data());
}

double Dither::noise() noexcept
{
    // Uniform in [0, 1) from the top 24 bits, the same on every platform.
    auto uniform = [this] { return (double) (random() >> 8) * 0x1p-24; };
    return uniform() - uniform();
}

void Dither::round (const juce::AudioBuffer<double>& audio, int n) noexcept
{
    // Two's complement has one step fewer above zero: at 16 bits, 1.0 scales to 32768, is clamped
    // to 32767, and shifted by 16 becomes 0x7FFF0000.
    const double lowest = -stepsPerUnit, highest = stepsPerUnit - 1.0;
    for (size_t c = 0; c < rounded.size(); ++c)
    {
        const double* in = audio.getReadPointer ((int) c);
        int* out = rounded[c].data();
        for (int i = 0; i < n; ++i)
        {
            const double steps = std::clamp (std::nearbyint (in[i] * stepsPerUnit + (tpdf ? noise() : 0.0)), lowest, highest);
            out[i] = (int) ((std::uint32_t) (std::int32_t) steps << unusedBits);
        }
    }
}

} // namespace vantrel::render
