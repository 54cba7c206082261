#pragma once

#include "ScalarMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

/** Small helpers the stages share, written once. */
namespace vantrel
{

/** What a decay with time constant `seconds` keeps over an interval of
    `interval` seconds: e^(−interval/seconds). */
[[nodiscard]] inline double decayOver (double interval, double seconds) noexcept
{
    return scalar::exp (-interval / seconds);
}

/** The same over `samples` samples at `sampleRate`. */
[[nodiscard]] inline double decayOver (double samples, double seconds, double sampleRate) noexcept
{
    return scalar::exp (-samples / (seconds * sampleRate));
}

/** The coefficient 1 − e^(−Δt/τ) of a one-pole smoother updated every
    `interval` seconds with time constant `seconds`, so that it behaves the
    same at every rate. */
[[nodiscard]] inline double onePole (double interval, double seconds) noexcept
{
    return 1.0 - decayOver (interval, seconds);
}

/** The same for an update every `samples` samples at `sampleRate`. */
[[nodiscard]] inline double onePole (double samples, double seconds, double sampleRate) noexcept
{
    return 1.0 - decayOver (samples, seconds, sampleRate);
}

/** 3x² − 2x³: 0 at 0, 1 at 1, flat at both ends. */
[[nodiscard]] inline double smoothstep (double x) noexcept
{
    return x * x * (3.0 - 2.0 * x);
}

/** Which turn of a curve a parabola's vertex is sought at. */
enum class Turn
{
    lowest,
    highest
};

/** Where the parabola through three equally spaced values has its vertex,
    as an offset in steps from the middle one, held to ±0.5. The parabola
    must curve the way `turn` says by more than `flatness` (in the values'
    units): otherwise the middle value is taken as it is, and 0 returned. */
[[nodiscard]] inline double parabolicVertex (double before, double at, double after, Turn turn, double flatness) noexcept
{
    const double curvature = before - 2.0 * at + after;
    const bool turns = turn == Turn::lowest ? curvature > flatness : curvature < -flatness;
    return turns ? std::clamp (0.5 * (before - after) / curvature, -0.5, 0.5) : 0.0;
}

/** The periodic Hann window's value at `i` of `size`. */
[[nodiscard]] inline double hannWindow (std::size_t i, int size) noexcept
{
    return 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * (double) i / size);
}

/** How strongly harmonic n (2 and up) counts as an overtone to thin:
    ((n − 1)/5)^0.7, rising 0.324, 0.527, 0.699, 0.855 to 1 from the sixth
    harmonic on. Worked out once; it is read for hundreds of overtones a
    frame. */
[[nodiscard]] inline double overtoneRise (int harmonic) noexcept
{
    constexpr int firstFull = 6;
    static const auto rising = []
    {
        std::array<double, firstFull - 2> values {};
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = std::pow ((double) (i + 1) / (firstFull - 1), 0.7);
        return values;
    }();
    return harmonic < firstFull ? rising[(size_t) (harmonic - 2)] : 1.0;
}

/** 4 above 100 kHz, 2 above 50 kHz, else 1: frame sizes scale with the
    rate by this, so that every frame keeps its length in seconds. */
[[nodiscard]] inline int rateFactor (double sampleRate) noexcept
{
    if (sampleRate > 100000.0) return 4;
    if (sampleRate > 50000.0)  return 2;
    return 1;
}

} // namespace vantrel
