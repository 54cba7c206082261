#include "dsp/Restore.h"
#include "tests/common/FlushDenormals.h"
#include "tests/common/Seed.h"
#include "tests/common/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using vantrel::Restore;
using namespace vantrel::test;

namespace
{
    /** Runs mono audio through Restore in 256-sample calls, in place. */
    std::vector<double> run (Restore& r, std::vector<double> x, double amount, bool character)
    {
        for (size_t start = 0; start < x.size(); start += 256)
        {
            double* channels[] = { x.data() + start };
            r.process (channels, (int) std::min<size_t> (256, x.size() - start), amount, character);
        }
        return x;
    }

    Restore prepared (double rate)
    {
        Restore r;
        r.prepare (rate, 1);
        return r;
    }

    /** A sparse programme: three steady partials of a chord, peak near 1. */
    std::vector<double> chord (double rate, int length)
    {
        return sum (sum (sine (220, rate, length, 0.4), sine (330, rate, length, 0.3)), sine (550, rate, length, 0.25));
    }

    /** Soft clipping whose exact inverse is the restoration's drive k:
        y = tanh (atanh (k) · x) keeps a peak of k and is undone by atanh (k·y/k)/k. */
    std::vector<double> softClipped (const std::vector<double>& x, double drive)
    {
        double peak = 0.0;
        for (double v : x)
            peak = std::max (peak, std::abs (v));
        std::vector<double> y (x.size());
        for (size_t i = 0; i < x.size(); ++i)
            y[i] = std::tanh (std::atanh (drive) * x[i] / peak);
        return y;
    }

}

TEST (Restore, AtZeroTheAudioPassesBitForBit)
{
    auto r = prepared (48000);
    const auto x = sum (whiteNoise (48000, seed()), softClipped (chord (48000, 48000), 0.86));
    EXPECT_EQ (run (r, x, 0.0, true), x);
    EXPECT_EQ (r.getLiftGain(), 1.0);
    EXPECT_EQ (r.getDetectedDrive(), 0.0) << "detection pauses";
}

TEST (Restore, ACleanSignalIsLeftAloneInCleanAndExpandedInCharacter)
{
    const auto x = chord (48000, 48000 * 2);
    std::vector<double> quiet (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        quiet[i] = 0.1 * x[i];

    auto clean = prepared (48000);
    EXPECT_EQ (run (clean, quiet, 1.0, false), quiet);
    EXPECT_EQ (clean.getDetectedDrive(), 0.0);

    // Character applies at least 0.9 × Restore and lifts the attack at the start.
    auto character = prepared (48000);
    std::vector<double> silenceThenNote (4800, 0.0);
    silenceThenNote.insert (silenceThenNote.end(), quiet.begin(), quiet.end());
    const auto y = run (character, silenceThenNote, 1.0, true);
    EXPECT_NE (y, silenceThenNote);
    double peakIn = 0.0, peakOut = 0.0;
    for (size_t i = 4800; i < 4800 + 480; ++i)
    {
        peakIn = std::max (peakIn, std::abs (silenceThenNote[i]));
        peakOut = std::max (peakOut, std::abs (y[i]));
    }
    EXPECT_GT (peakOut, 1.5 * peakIn) << "expanded and lifted on the attack";
}

TEST (Restore, DetectsSoftClippingAndBringsTheCrestFactorBack)
{
    struct Case { double rate, drive; };
    for (const auto& c : { Case { 44100, 0.5 }, Case { 44100, 0.86 }, Case { 96000, 0.5 }, Case { 96000, 0.86 } })
    {
        const int length = (int) (c.rate * 3);
        const auto original = chord (c.rate, length);
        const auto clipped = softClipped (original, c.drive);

        auto r = prepared (c.rate);
        const int oneSecond = (int) c.rate;
        run (r, std::vector<double> (clipped.begin(), clipped.begin() + oneSecond), 1.0, false);
        const double afterOneSecond = r.getDetectedDrive();
        const auto restored = run (r, std::vector<double> (clipped.begin() + oneSecond, clipped.end()), 1.0, false);

        const auto where = std::to_string ((int) c.rate) + " Hz, drive " + std::to_string (c.drive);
        // The candidates are 0.3 apart at most around these drives; detection
        // refines between them and is weighted by its confidence.
        EXPECT_NEAR (afterOneSecond, c.drive, 0.2) << where;
        EXPECT_NEAR (r.getDetectedDrive(), c.drive, 0.1) << where;

        // Clipping lowers the crest factor; Clean at Restore 100 % brings back
        // at least two thirds of what clipping took, and overshoots the
        // original by less than half a decibel (its attack lift, in
        // proportion to the detected drive, adds a little on the beats).
        const std::vector<double> originalTail (original.begin() + oneSecond, original.end());
        const std::vector<double> clippedTail (clipped.begin() + oneSecond, clipped.end());
        const double lost = crestDb (originalTail, 0) - crestDb (clippedTail, 0);
        const double regained = crestDb (restored, 0) - crestDb (clippedTail, 0);
        EXPECT_GT (lost, 0.1) << where;
        EXPECT_GT (regained, lost * 2.0 / 3.0) << where;
        EXPECT_LT (regained, lost + 0.5) << where;
    }
}

TEST (Restore, SilenceStopsDetection)
{
    auto r = prepared (48000);
    run (r, softClipped (chord (48000, 48000 * 2), 0.86), 1.0, false);
    const double drive = r.getDetectedDrive();
    ASSERT_GT (drive, 0.5);

    // Once the history holds only silence, no detection step changes the
    // drive; the eight-second peak hold falls below 1e-4 after about 80 s.
    const ScopedFlushDenormals flush;
    run (r, std::vector<double> (48000, 0.0), 1.0, false);
    const double settled = r.getDetectedDrive();
    const auto out = run (r, std::vector<double> (48000 * 80, 0.0), 1.0, false);
    EXPECT_LT (r.getPeakHold(), 1e-4);
    EXPECT_EQ (r.getDetectedDrive(), settled);
    for (double v : out)
        ASSERT_EQ (v, 0.0);
}

TEST (Restore, IdenticalSamplesTakeTheMidpointFormula)
{
    // A constant input: u = v = 1 every sample. The divided difference would
    // divide by zero; the midpoint formula gives atanh(k)/k of the peak.
    auto r = prepared (48000);
    const auto y = run (r, std::vector<double> (48000, 0.5), 1.0, true);
    const double expected = 0.5 * std::atanh (0.9) / 0.9;
    EXPECT_NEAR (y.back(), expected, 1e-9);
}

TEST (Restore, TheLiftStaysBetweenUnityAndSixDecibelsTimesRestore)
{
    for (double amount : { 0.25, 0.5, 1.0 })
        for (bool character : { false, true })
        {
            auto r = prepared (48000);
            const double maxLift = std::pow (10.0, 6.0 * amount / 20.0);
            auto bursts = whiteNoise (48000, seed(), 0.02);
            for (size_t start = 4000; start < bursts.size(); start += 6000)
                for (size_t i = start; i < start + 300; ++i)
                    bursts[i] *= 40.0;

            for (size_t i = 0; i < bursts.size(); ++i)
            {
                double* channels[] = { &bursts[i] };
                r.process (channels, 1, amount, character);
                ASSERT_GE (r.getLiftGain(), 1.0);
                ASSERT_LE (r.getLiftGain(), maxLift + 1e-12);
            }
        }
}

TEST (Restore, AFullScaleHighSineDoesNotBlowUp)
{
    auto r = prepared (44100);
    const auto x = sine (15000, 44100, 44100 * 2, 1.0);
    const auto y = run (r, x, 1.0, true);
    double peak = 0.0;
    for (size_t i = 0; i < y.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (y[i]));
        if (i > 22050)
            peak = std::max (peak, std::abs (y[i]));
    }
    EXPECT_LT (peak, 2.0) << "below +6 dB of the input peak";
}

TEST (Restore, BadInputStaysFinite)
{
    const double denormal = std::numeric_limits<double>::denorm_min() * 1000;
    struct Case { const char* name; std::vector<double> x; };
    const Case cases[] {
        { "beyond full scale", sine (440, 48000, 48000, 1000.0) },
        { "DC", std::vector<double> (48000, 0.8) },
        { "negative DC", std::vector<double> (48000, -1.0) },
        { "denormals", std::vector<double> (48000, denormal) },
        { "jumps between extremes", sum (sine (30, 48000, 48000, 999.0), whiteNoise (48000, seed(), 1.0)) },
    };

    for (const auto& c : cases)
        for (bool character : { false, true })
        {
            auto r = prepared (48000);
            for (double v : run (r, c.x, 1.0, character))
                ASSERT_TRUE (std::isfinite (v)) << c.name;
            EXPECT_TRUE (std::isfinite (r.getDetectedDrive())) << c.name;
        }
}
