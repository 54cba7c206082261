#pragma once

#include <bit>
#include <cstdint>
#include <limits>

/** Natural logarithm, exponential and tangent of one double, within a few
    units in the last place of the C library's, in plain arithmetic: no
    branch, table or call, so that a loop over them runs as vectors. For the
    builds that have no SLEEF (Windows), whose C library's versions are
    calls, one value at a time. Each reduces its argument to a small range
    and sums a polynomial there; integers move in and out of doubles through
    the bits of 2^52 + 2^51, which vector units of every width can do. */
namespace vantrel::portable
{

namespace detail
{
    // Adding it rounds a double below 2^51 to an integer, whose value then
    // stands in the low bits.
    constexpr double roundingShift = 6755399441055744.0;   // 2^52 + 2^51
    constexpr double infinity = std::numeric_limits<double>::infinity();
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

    constexpr std::uint64_t bitsOf (double x) noexcept { return std::bit_cast<std::uint64_t> (x); }
    constexpr double fromBits (std::uint64_t bits) noexcept { return std::bit_cast<double> (bits); }

    /** c[0] + z·(c[1] + z·(c[2] + ...)). */
    template <std::size_t N>
    constexpr double horner (double z, const double (&c)[N]) noexcept
    {
        double sum = c[N - 1];
        for (std::size_t i = N - 1; i-- > 0;)
            sum = sum * z + c[i];
        return sum;
    }
}

/** e^x: x = n·ln 2 + r with |r| ≤ ln 2 / 2, e^r by its series to r^13 (the
    next term is below 2^-60 of the result), then 2^n in the exponent. */
inline double exp (double x) noexcept
{
    using namespace detail;
    constexpr double log2e = 1.4426950408889634;
    constexpr double ln2Hi = 6.93147180369123816490e-01, ln2Lo = 1.90821492927058770002e-10;   // ln 2 = hi + lo, hi of 32 bits
    constexpr double largest = 709.782712893384, smallest = -708.3964185322641;   // e^x normal between
    constexpr double series[] { 1.0, 1.0, 1.0 / 2, 1.0 / 6, 1.0 / 24, 1.0 / 120, 1.0 / 720, 1.0 / 5040, 1.0 / 40320,
                                1.0 / 362880, 1.0 / 3628800, 1.0 / 39916800, 1.0 / 479001600, 1.0 / 6227020800 };

    const double inRange = x > largest ? largest : (x < smallest ? smallest : x);
    const double shifted = inRange * log2e + roundingShift;
    const double n = shifted - roundingShift;
    const double r = (inRange - n * ln2Hi) - n * ln2Lo;
    // The low bits of `shifted` hold n; shifted up, the rest falls away.
    const double twoToTheN = fromBits ((bitsOf (shifted) + 1023) << 52);
    const double result = horner (r, series) * twoToTheN;
    return x > largest ? infinity : (x < smallest ? 0.0 : (x == x ? result : x));
}

/** ln x: x = m·2^e with √½ ≤ m < √2, ln m = 2·atanh (s) with s = (m − 1)/(m + 1),
    |s| ≤ 0.172, by its series to s^23. Subnormal x is scaled up first. */
inline double log (double x) noexcept
{
    using namespace detail;
    constexpr double ln2Hi = 6.93147180369123816490e-01, ln2Lo = 1.90821492927058770002e-10;
    constexpr double sqrt2 = 1.4142135623730951, smallestNormal = 2.2250738585072014e-308, up = 18014398509481984.0;   // 2^54
    constexpr double series[] { 1.0, 1.0 / 3, 1.0 / 5, 1.0 / 7, 1.0 / 9, 1.0 / 11, 1.0 / 13,
                                1.0 / 15, 1.0 / 17, 1.0 / 19, 1.0 / 21, 1.0 / 23 };
    constexpr std::uint64_t mantissaBits = 0x000fffffffffffffull, oneBits = 0x3ff0000000000000ull;
    constexpr std::uint64_t integerBits = 0x4330000000000000ull;   // 2^52: integers below it in the low bits

    const bool subnormal = x < smallestNormal;
    const double y = subnormal ? x * up : x;
    const std::uint64_t bits = bitsOf (y);
    double m = fromBits ((bits & mantissaBits) | oneBits);
    const bool high = m > sqrt2;
    m = high ? m * 0.5 : m;
    const double biasedExponent = fromBits ((bits >> 52) | integerBits) - 4503599627370496.0;
    const double e = biasedExponent - 1023.0 - (subnormal ? 54.0 : 0.0) + (high ? 1.0 : 0.0);

    const double f = m - 1.0;
    const double s = f / (2.0 + f);
    const double lnM = 2.0 * s * horner (s * s, series);
    const double result = e * ln2Hi + (lnM + e * ln2Lo);
    return x > 0.0 ? (x < infinity ? result : x) : (x == 0.0 ? -infinity : notANumber);
}

/** tan x: x = n·π/2 + r with |r| ≤ π/4, sin r and cos r by their series (to
    r^17 and r^18), tan x = sin r / cos r, or −cos r / sin r for odd n.
    π/2 is taken in three parts, exact for |x| far beyond the bells' angles. */
inline double tan (double x) noexcept
{
    using namespace detail;
    constexpr double twoOverPi = 6.36619772367581382433e-01;
    constexpr double halfPi1 = 1.57079632673412561417e+00, halfPi2 = 6.07710050630396597660e-11,
                     halfPi3 = 2.02226624871116645580e-21;
    constexpr double sine[] { 1.0, -1.0 / 6, 1.0 / 120, -1.0 / 5040, 1.0 / 362880, -1.0 / 39916800,
                              1.0 / 6227020800, -1.0 / 1307674368000, 1.0 / 355687428096000 };
    constexpr double cosine[] { 1.0, -1.0 / 2, 1.0 / 24, -1.0 / 720, 1.0 / 40320, -1.0 / 3628800,
                                1.0 / 479001600, -1.0 / 87178291200, 1.0 / 20922789888000, -1.0 / 6402373705728000 };

    const double shifted = x * twoOverPi + roundingShift;
    const double n = shifted - roundingShift;
    const double r = ((x - n * halfPi1) - n * halfPi2) - n * halfPi3;
    const double z = r * r;
    const double sinR = r * horner (z, sine), cosR = horner (z, cosine);
    const bool odd = (bitsOf (shifted) & 1) != 0;
    return odd ? -cosR / sinR : sinR / cosR;
}

} // namespace vantrel::portable
