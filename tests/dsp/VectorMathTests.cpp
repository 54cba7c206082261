#include "dsp/FilterSection.h"
#include "dsp/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    // Within a few units in the last place of the standard library's value.
    constexpr double closeRelative = 1e-15;

    struct Function
    {
        const char* name;
        void (*vectorised) (const double*, double*, int) noexcept;
        double (*reference) (double);
        double low, high;
    };
}

TEST (VectorMath, EveryCountAgreesWithTheStandardLibrary)
{
    // Every count from 0 to 20 covers whole vectors of four and of eight and
    // every partial one after them; the values span the ranges the control
    // steps use (levels, gains, bell angles up to just below π/2).
    const Function functions[] {
        { "log", &vantrel::vectorMath::log, [] (double x) { return std::log (x); }, 1e-20, 1e20 },
        { "exp", &vantrel::vectorMath::exp, [] (double x) { return std::exp (x); }, -12.0, 12.0 },
        { "tan", &vantrel::vectorMath::tan, [] (double x) { return std::tan (x); }, 1e-4, 1.5 },
    };

    for (const auto& f : functions)
        for (int count = 0; count <= 20; ++count)
        {
            std::vector<double> in ((size_t) count + 1), out ((size_t) count + 1, -7.0);
            for (int i = 0; i < count; ++i)
                in[(size_t) i] = f.name[0] == 'l' ? f.low * std::pow (f.high / f.low, i / 20.0)
                                                  : f.low + (f.high - f.low) * i / 20.0;
            f.vectorised (in.data(), out.data(), count);
            for (int i = 0; i < count; ++i)
            {
                const double expected = f.reference (in[(size_t) i]);
                EXPECT_NEAR (out[(size_t) i], expected, closeRelative * std::abs (expected))
                    << f.name << " of " << in[(size_t) i] << ", " << count << " values";
            }
            EXPECT_EQ (out[(size_t) count], -7.0) << f.name << ": nothing written past " << count << " values";
        }
}

TEST (VectorMath, BellsSetTogetherMatchBellsSetOneByOne)
{
    // The batch setters give each bell what setting it alone gives.
    std::vector<vantrel::FilterSection> together (19), alone (19);
    std::vector<double> freqs, gains;
    for (int b = 0; b < 19; ++b)
    {
        together[(size_t) b].Q = alone[(size_t) b].Q = 0.5 + b;
        freqs.push_back (40.0 * std::pow (1.4, b));
        gains.push_back (b % 4 == 0 ? 0.0 : -1.7 * b);
        alone[(size_t) b].setFrequency (freqs.back(), 48000.0);
        alone[(size_t) b].setGain (gains.back());
    }
    vantrel::FilterSection::setFrequencies (together.data(), freqs.data(), 19, 48000.0);
    vantrel::FilterSection::setGains (together.data(), gains.data(), 19);

    for (size_t b = 0; b < together.size(); ++b)
    {
        EXPECT_EQ (together[b].g, alone[b].g) << "bell " << b;
        EXPECT_EQ (together[b].a1, alone[b].a1) << "bell " << b;
        EXPECT_EQ (together[b].a3, alone[b].a3) << "bell " << b;
        EXPECT_EQ (together[b].m, alone[b].m) << "bell " << b;
    }
    EXPECT_EQ (together[0].m, 0.0) << "a bell at 0 dB is transparent";
}
