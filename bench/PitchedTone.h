#pragma once

#include <cmath>
#include <numbers>
#include <vector>

namespace vantrel::bench
{

/** The speed benchmarks' programme: a 110 Hz tone with twelve overtones,
    slightly stretched as a string's are, so the thinners have a pitch to
    track and something to remove. */
inline std::vector<double> pitchedTone (int length, double rate)
{
    std::vector<double> x ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        double v = 0.0;
        for (int h = 1; h <= 12; ++h)
            v += std::sin (2.0 * std::numbers::pi * 110.0 * h * (1.0 + 0.0007 * h) * i / rate) / h;
        x[(size_t) i] = 0.2 * v;
    }
    return x;
}

/** The right channel is the left one a little quieter. */
constexpr double rightChannelGain = 0.9;

} // namespace vantrel::bench
