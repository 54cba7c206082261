#pragma once

namespace vantrel
{

/** The low-mid weight that Shape's Body side takes out: a band centred on
    260 Hz, reaching from 120 to 600 Hz. One definition for both thinners
    and the harmonic analysis, which weighs fundamentals in it. */
namespace bodyBand
{
    inline constexpr double centreHz = 260.0;
    inline constexpr double lowHz = 120.0, highHz = 600.0;
}

} // namespace vantrel
