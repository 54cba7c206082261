#include "Dither.h"

#include <algorithm>
#include <cmath>

namespace vantrel::render
{

Dither::Dither (int bits, bool tpdfNoise, int numChannels)
    : stepsPerUnit (std::ldexp (1.0, bits - 1)), unusedBits (32 - bits), tpdf (tpdfNoise),
      rounded ((size_t) numChannels), pointers ((size_t) numChannels)
{
}

double Dither::noise() noexcept
{
    // Uniform in [0, 1) from the top 24 bits, the same on every platform.
    auto uniform = [this] { return (double) (random() >> 8) * 0x1p-24; };
    return uniform() - uniform();
}

void Dither::round (const juce::AudioBuffer<double>& audio, int n)
{
    const double lowest = -stepsPerUnit, highest = stepsPerUnit - 1.0;
    for (size_t c = 0; c < rounded.size(); ++c)
    {
        auto& out = rounded[c];
        out.resize (std::max (out.size(), (size_t) n));
        const double* in = audio.getReadPointer ((int) c);
        for (int i = 0; i < n; ++i)
        {
            const double steps = std::clamp (std::nearbyint (in[i] * stepsPerUnit + (tpdf ? noise() : 0.0)), lowest, highest);
            out[(size_t) i] = (int) ((std::uint32_t) (std::int32_t) steps << unusedBits);
        }
        pointers[c] = out.data();
    }
}

} // namespace vantrel::render
