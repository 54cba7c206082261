#pragma once

#include <cmath>

namespace vantrel
{

/** Levels compared across the spectrum are tilted up by 3 dB per octave
    around 1 kHz, so that pink noise, the slope most music follows, reads
    flat. One definition for both thinners' contrast measures. */
namespace levelTilt
{
    inline constexpr double dbPerOctave = 3.0, pivotHz = 1000.0;

    [[nodiscard]] inline double dbAt (double hz) noexcept { return dbPerOctave * std::log2 (hz / pivotHz); }
}

} // namespace vantrel
