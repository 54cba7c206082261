/*
 * Checks the portable log, exp and tan against the C library in two ways. A table-driven sweep
 * feeds the same points to both versions and keeps the largest distance in ulps for each function,
 * while a second test pins exact results at zeros, infinities, NaN and out-of-range arguments.
 */
#include "dsp/PortableMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Units in the last place between a result and the C library's.
double ulpsApart (double value, double reference)
{
    // Equal infinities or zeros must leave here, as the division below would turn them into NaN.
    if (value == reference)
        return 0.0;
    // The unit is the gap towards zero, which halves just below a power of two: against 1.0, a
    // value of 1 + 2^-52 counts as 2.
    return std::abs (value - reference) / std::abs (std::nextafter (reference, 0.0) - reference);
}

struct Function
{
    const char* name;
    // Plain function pointers suffice because the lambdas capture nothing; they also settle which
    // std overload is meant.
    double (*ours) (double);
    double (*reference) (double);
    double low, high;
    bool logSpaced;
};

constexpr double inf = std::numeric_limits<double>::infinity();
}

TEST (PortableMath, AgreesWithTheStandardLibraryWithinAFewUlps)
{
    // Far beyond what the control steps use: every decade of a double for
    // the logarithm (subnormals too), the whole range the exponential has
    // a normal result in, tangents up to just below π/2 on either side.
    const Function functions[] {
        { "log", &vantrel::portable::log, [] (double x)
          { return std::log (x); },
          4.9e-324, 1.7e308, true },
        { "exp", &vantrel::portable::exp, [] (double x)
          { return std::exp (x); },
          -708.0, 709.0, false },
        { "tan", &vantrel::portable::tan, [] (double x)
          { return std::tan (x); },
          -1.5707, 1.5707, false },
    };
    constexpr int steps = 100000;
    constexpr double mostUlps = 4.0;

    for (const auto& f : functions)
    {
        double worst = 0.0, worstAt = 0.0;
        for (int i = 0; i <= steps; ++i)
        {
            const double t = (double) i / steps;
            // Log spacing steps by equal ratios, so t = 0.5 lands near 2.9e-8 rather than 8.5e307.
            // Subtracting logarithms avoids high / low, which would overflow.
            const double x = f.logSpaced ? std::exp (std::log (f.low) + t * (std::log (f.high) - std::log (f.low)))
                                         : f.low + t * (f.high - f.low);
            const double apart = ulpsApart (f.ours (x), f.reference (x));
            if (! (apart <= worst))
            {
                worst = apart;
                worstAt = x;
            }
        }
        EXPECT_LE (worst, mostUlps) << f.name << " is " << worst << " ulps off at " << worstAt;
    }
}

TEST (PortableMath, EdgesGiveWhatTheStandardLibraryGives)
{
    using vantrel::portable::exp;
    using vantrel::portable::log;
    using vantrel::portable::tan;
    const double nan = std::numeric_limits<double>::quiet_NaN();

    EXPECT_EQ (log (0.0), -inf);
    EXPECT_EQ (log (-0.0), -inf);
    EXPECT_TRUE (std::isnan (log (-1.0)));
    EXPECT_TRUE (std::isnan (log (nan)));
    EXPECT_EQ (log (inf), inf);
    EXPECT_EQ (log (1.0), 0.0);

    EXPECT_EQ (exp (0.0), 1.0);
    // e^-1000 lies below the smallest subnormal, and e^1000 above the largest double.
    EXPECT_EQ (exp (-1000.0), 0.0);
    EXPECT_EQ (exp (-inf), 0.0);
    EXPECT_EQ (exp (1000.0), inf);
    EXPECT_EQ (exp (inf), inf);
    EXPECT_TRUE (std::isnan (exp (nan)));

    EXPECT_EQ (tan (0.0), 0.0);
    for (const double x : { 1e-300, 0.3, 0.785, 1.2, 1.5707963 })
        EXPECT_EQ (tan (-x), -tan (x)) << x;
}
