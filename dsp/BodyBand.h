#pragma once

#include <cmath>

namespace vantrel
{

/** The low-mid weight that Shape's Body side takes out: a band centred on
    260 Hz, reaching from 120 to 600 Hz. One definition for both thinners
    and the harmonic analysis, which weighs fundamentals in it. */
namespace bodyBand
{
    inline constexpr double centreHz = 260.0;
    inline constexpr double lowHz = 120.0, highHz = 600.0;

    /** How much of the band a frequency is in: a bell 2.4 octaves wide at
        half its height (its sigma 2.4 / 2.3548 octaves) around the centre. */
    inline double weightAt (double freq) noexcept
    {
        constexpr double sigmaOctaves = 1.0191948360794971;
        if (freq <= 0.0)
            return 0.0;
        const double x = std::log2 (freq / centreHz) / sigmaOctaves;
        return std::exp (-0.5 * x * x);
    }
}

} // namespace vantrel
