#pragma once

#include <bit>
#include <cstdint>

namespace vantrel
{

/** Base-2 logarithm for level computations, several times cheaper than the
    library's: the exponent field plus an odd series in t = (m − 1)/(m + 1)
    for the mantissa m in [1, 2). The series stops at t⁹, which keeps the
    error below 1e-5 dB — far below anything audible. Expects x > 0; zero
    reads as −1023 and denormals lose accuracy but stay finite. */
inline double fastLog2 (double x) noexcept
{
    constexpr double twoOverLn2 = 2.8853900817779268;  // 2 / ln 2
    constexpr std::uint64_t exponentMask = 0x7ff0000000000000ull;
    constexpr std::uint64_t exponentOfOne = 0x3ff0000000000000ull;

    // The biased exponent becomes a double exactly by placing it in the
    // mantissa of 2^52: integer to double without a conversion instruction,
    // so loops over this function run several lanes at a time.
    constexpr std::uint64_t twoToThe52 = 0x4330000000000000ull;
    const auto bits = std::bit_cast<std::uint64_t> (x);
    const double biased = std::bit_cast<double> (((bits & exponentMask) >> 52) | twoToThe52) - 4503599627370496.0;
    const double exponent = biased - 1023.0;
    const double m = std::bit_cast<double> ((bits & ~exponentMask) | exponentOfOne);

    const double t = (m - 1.0) / (m + 1.0);
    const double t2 = t * t;
    const double series = 1.0 + t2 * (1.0 / 3.0 + t2 * (1.0 / 5.0 + t2 * (1.0 / 7.0 + t2 * (1.0 / 9.0))));
    return exponent + twoOverLn2 * t * series;
}

/** Decibels of power per octave, per doubling: 10·log10 (2). */
inline constexpr double dbPerOctaveOfPower = 3.010299956639812;

/** 10·log10 (power) through `fastLog2`. */
inline double fastPowerDb (double power) noexcept
{
    return dbPerOctaveOfPower * fastLog2 (power);
}

} // namespace vantrel
