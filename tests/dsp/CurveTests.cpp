/*
 * Pins down the arithmetic of Curve and of ThinSettings::fromSmoothed with hand-computed values. A
 * curve is 1 plus a bell per point in use, even in log frequency and limited to 0 to 2; slots past
 * the count must not affect its value. Tests that expect exact results use EXPECT_EQ or a
 * tolerance of zero.
 */
#include "dsp/Curve.h"
#include "dsp/ThinSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using vantrel::Curve;
using vantrel::CurvePoint;

namespace
{
    // Fills slots from 0 up and counts them; the list must fit in Curve's point array.
    Curve curveOf (std::initializer_list<CurvePoint> points)
    {
        Curve c;
        for (const auto& p : points)
            c.points[(size_t) c.count++] = p;
        return c;
    }
}

TEST (Curve, EmptyCurveIsOneEverywhereWhateverTheSlotsHold)
{
    Curve c;
    // Would pull 500 Hz down to 0 if it counted, but the count is still 0.
    c.points[0] = { 500.0, 0.0, 1.0 };
    for (double f : { 10.0, 20.0, 500.0, 1000.0, 20000.0 })
        EXPECT_EQ (c.valueAt (f), 1.0) << f;
}

TEST (Curve, ValuesOfOneAndTwoBells)
{
    const double halfOctave = std::sqrt (2.0);
    // 2.3548 approximates the exact width ratio to five digits, hence 1e-4.
    struct Case { const char* name; Curve curve; double freq, expected, tolerance; };
    // A point adds (amount - 1) times its bell, and width is in octaves between the half-way
    // points: a cut to 0 of width 1 gives 0.5 at 707 Hz and 1414 Hz. Two cuts sum to -1 and two
    // boosts to 3, hence the clamps. The last case comes to about 1.148.
    const Case cases[] {
        { "centre of a cut", curveOf ({ { 1000, 0, 1 } }), 1000, 0.0, 0.0 },
        { "half width below", curveOf ({ { 1000, 0, 1 } }), 1000 / halfOctave, 0.5, 1e-4 },
        { "half width above", curveOf ({ { 1000, 0, 1 } }), 1000 * halfOctave, 0.5, 1e-4 },
        { "three octaves away", curveOf ({ { 1000, 0, 1 } }), 8000, 1.0, 1e-10 },
        { "neutral point", curveOf ({ { 1000, 1, 1 } }), 1000, 1.0, 0.0 },
        { "two cuts clamp at 0", curveOf ({ { 1000, 0, 1 }, { 1000, 0, 1 } }), 1000, 0.0, 0.0 },
        { "two boosts clamp at 2", curveOf ({ { 1000, 2, 1 }, { 1000, 2, 1 } }), 1000, 2.0, 0.0 },
        { "wide boost at 10 Hz", curveOf ({ { 100, 2, 4 } }), 10, 1.0 + std::exp (-0.5 * std::pow (std::log2 (0.1) / (4 / 2.3548), 2)), 1e-12 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (c.curve.valueAt (c.freq), c.expected, c.tolerance) << c.name;
}

TEST (Curve, SymmetricInLogFrequencyAndBlindToUnusedSlots)
{
    auto c = curveOf ({ { 300, 0.2, 2.5 } });
    for (double octaves : { 0.25, 0.8, 1.7 })
        EXPECT_NEAR (c.valueAt (300 * std::exp2 (octaves)), c.valueAt (300 * std::exp2 (-octaves)), 1e-12);

    const double before = c.valueAt (1234.0);
    // A full cut right at the probed frequency, so reading this slot would show at once.
    c.points[3] = { 1234, 0, 0.3 };
    EXPECT_EQ (c.valueAt (1234.0), before);
}

TEST (Curve, ClampingKeepsSlotsBeyondTheCountAndNeutralisesNaN)
{
    Curve c;
    // Limited to 6, which keeps slots 3 and 4 in use and therefore clamped.
    c.count = 9;
    c.points[3] = { 5, 7, 10 };
    c.points[4] = { std::numeric_limits<double>::quiet_NaN(), -1, 0.1 };
    const auto clamped = c.clamped();

    EXPECT_EQ (clamped.count, 6);
    EXPECT_EQ (clamped.points[3], (CurvePoint { 20, 2, 4 }));
    EXPECT_EQ (clamped.points[4], (CurvePoint { 1000, 0, 0.3 }));

    Curve two;
    two.count = 2;
    two.points[5] = { 5, 7, 10 };
    EXPECT_EQ (two.clamped().points[5], (CurvePoint { 5, 7, 10 })) << "slots beyond the count are copied unchanged";
    EXPECT_EQ (Curve { .count = -3 }.clamped().count, 0);
}

TEST (Curve, SameAsComparesOnlyPointsInUse)
{
    auto a = curveOf ({ { 100, 0.5, 1 } });
    auto b = a;
    b.points[4] = { 50, 2, 2 };
    EXPECT_TRUE (a.sameAs (b));

    // Off by only 1e-7: the comparison has no tolerance.
    b.points[0].width = 1.0000001;
    EXPECT_FALSE (a.sameAs (b));

    // Restores the width, so that only the count differs.
    b = a;
    b.count = 2;
    EXPECT_FALSE (a.sameAs (b));
}

TEST (ThinSettings, ShapeSplitsIntoHarmonicsAndBody)
{
    struct Case { double shape, harmonics, body; };
    // Up to 0.5 body rises as twice the shape with harmonics full; beyond it harmonics fall as 2 *
    // (1 - shape), so 0.75 gives 0.5.
    for (const auto& c : { Case { 0, 1, 0 }, Case { 0.25, 1, 0.5 }, Case { 0.5, 1, 1 }, Case { 0.75, 0.5, 1 }, Case { 1, 0, 1 } })
    {
        const auto s = vantrel::ThinSettings::fromSmoothed (0.3, c.shape, false);
        EXPECT_DOUBLE_EQ (s.harmonics, c.harmonics) << c.shape;
        EXPECT_DOUBLE_EQ (s.body, c.body) << c.shape;
    }

    // Exactly zero, not merely small: the engine tests rely on Amount 0 removing nothing.
    EXPECT_EQ (vantrel::ThinSettings::fromSmoothed (0.0, 0.5, false).strength, 0.0);
    EXPECT_DOUBLE_EQ (vantrel::ThinSettings::fromSmoothed (0.5, 0.5, true).strength, std::pow (0.5, 0.7));
    EXPECT_TRUE (vantrel::ThinSettings::fromSmoothed (0.5, 0.5, true).character);
}
