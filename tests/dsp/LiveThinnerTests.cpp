#include "dsp/Engine.h"
#include "dsp/LiveThinner.h"
#include "tests/common/MonoRuns.h"
#include "tests/common/Seed.h"
#include "tests/common/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

using vantrel::LiveThinner;
using vantrel::ThinSettings;
using namespace vantrel::test;

namespace
{
    using Tracker = LiveThinner::PitchTracker;

    ThinSettings settingsOf (double amount, double shape = 0.5, bool character = false)
    {
        return ThinSettings::fromSmoothed (amount, shape, character);
    }

    std::vector<double> run (LiveThinner& thinner, const std::vector<double>& x, const ThinSettings& s)
    {
        return removedBy (thinner, x, s, 256);
    }

    void feed (Tracker& tracker, const std::vector<double>& x)
    {
        for (double v : x)
            tracker.push (v);
    }

    /** Gain in dB of the eight harmonic bells alone, as they stand, at `freq`. */
    double harmonicBellsGainDb (const LiveThinner& t, double freq, double rate)
    {
        const auto x = sine (freq, rate, (int) rate);
        std::array<double, 2 * LiveThinner::numHarmonicBells> state {};
        double in = 0.0, out = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            double y = x[i], low;
            for (int b = 0; b < LiveThinner::numHarmonicBells; ++b)
                y += t.getHarmonicBell (b).m * t.getHarmonicBell (b).step (y, &state[(size_t) (2 * b)], low);
            if (i >= x.size() / 2)
            {
                in += x[i] * x[i];
                out += y * y;
            }
        }
        return 10.0 * std::log10 (out / in);
    }

    std::vector<double> liveEngine (const std::vector<double>& x, double amount, double shape, bool character)
    {
        return engineOutput (x, thinning (false, amount, shape, character), 256);
    }
}

TEST (PitchTracker, DecimatesToAboutElevenKilohertzAndEstimatesEveryHop)
{
    struct Row { double rate; int decimation; };
    for (const auto& row : { Row { 44100, 4 }, Row { 48000, 4 }, Row { 88200, 8 },
                             Row { 96000, 9 }, Row { 176400, 16 }, Row { 192000, 17 } })
    {
        Tracker t;
        t.prepare (row.rate);
        EXPECT_EQ (t.getDecimation(), row.decimation) << row.rate;

        int estimates = 0, last = 0;
        const int period = Tracker::hopSize * row.decimation;
        for (int i = 1; i <= period * 5; ++i)
            if (t.push (std::sin (i * 0.01)))
            {
                EXPECT_EQ (i - last, period) << row.rate;
                last = i;
                ++estimates;
            }
        EXPECT_EQ (estimates, 5) << row.rate;
    }
}

TEST (PitchTracker, SilenceSawtoothAndNoise)
{
    Tracker t;
    t.prepare (48000);

    feed (t, std::vector<double> (48000, 0.0));
    EXPECT_EQ (t.getFrequency(), 0.0);
    EXPECT_EQ (t.getAperiodicity(), 1.0);

    feed (t, sawtooth (100, 48000, 9600));   // 200 ms: the buffer has filled
    EXPECT_NEAR (t.getFrequency(), 100.0, 0.5);
    EXPECT_LT (t.getAperiodicity(), 0.05);

    Tracker noisy;
    noisy.prepare (48000);
    const auto noise = whiteNoise (48000, seed());
    double lowest = 1.0;
    for (size_t i = 0; i < noise.size(); ++i)
        if (noisy.push (noise[i]) && i > 9600)
            lowest = std::min (lowest, noisy.getAperiodicity());
    EXPECT_GT (lowest, 0.3) << "noise never looks periodic";
}

TEST (LiveThinner, AmountZeroRemovesExactlyNothingAfterTheRelease)
{
    LiveThinner t;
    t.prepare (48000, 1);
    const auto x = sum (sawtooth (110, 48000, 48000), whiteNoise (48000, seed(), 0.1));
    run (t, x, settingsOf (1.0, 0.5, true));

    // A 60 ms release takes about a second to fall from 60 dB to the snap
    // at a millionth of a dB; from then on every bell is transparent.
    const auto removed = run (t, sum (x, x), settingsOf (0.0));
    for (size_t i = 72000; i < removed.size(); ++i)
        ASSERT_EQ (removed[i], 0.0) << i;
}

TEST (LiveThinner, HarmonicBellsFollowASteadyNoteAndLeaveItsFundamental)
{
    for (bool character : { false, true })
    {
        LiveThinner t;
        t.prepare (48000, 1);
        run (t, sawtooth (220, 48000, 4800), settingsOf (1.0, 0.0, character));   // 100 ms

        EXPECT_NEAR (t.getSmoothedPitch(), 220.0, 1.0);
        for (int i = 0; i < LiveThinner::numHarmonicBells; ++i)
            EXPECT_NEAR (t.getHarmonicBellFrequency (i), (i + 2) * 220.0, 0.005 * (i + 2) * 220.0) << "harmonic " << i + 2;

        run (t, sawtooth (220, 48000, 48000), settingsOf (1.0, 0.0, character));
        const double limit = character ? 30.0 : 12.0;
        EXPECT_GT (t.getSmoothedVoicing(), 0.9);
        EXPECT_NEAR (t.getHarmonicReduction (7), limit * t.getSmoothedVoicing(), 0.5) << "full weight from the sixth harmonic";
        EXPECT_LE (t.getHarmonicReduction (7), limit + 1e-9);

        // The narrow harmonic bells leave the fundamental and cut each
        // harmonic at least by its own bell's depth (the skirts of the
        // neighbouring bells add to it); the band bells' cuts are not theirs.
        EXPECT_GT (harmonicBellsGainDb (t, 220.0, 48000), -0.5) << "fundamental";
        for (int i = 0; i < LiveThinner::numHarmonicBells; ++i)
            EXPECT_LT (harmonicBellsGainDb (t, (i + 2) * 220.0, 48000), -t.getHarmonicReduction (i) + 0.5) << "harmonic " << i + 2;
    }

    // On the engine's output, harmonics 2..9 come out lower than they went in.
    const int length = 48000 * 2;
    const auto x = sawtooth (220, 48000, length);
    const auto y = liveEngine (x, 100.0, 0.0, true);
    const Spectrum before (x, 48000, 48000), after (y, 48000, 48000);
    for (int n = 2; n <= 9; ++n)
        EXPECT_LT (after.toneDb (n * 220.0), before.toneDb (n * 220.0) - 6.0) << "harmonic " << n;
}

TEST (LiveThinner, HarmonicBellsStopBelowTheTopOfTheRange)
{
    // At 11025 Hz bells may follow harmonics up to 0.45 · 11025 = 4961 Hz:
    // of a 700 Hz note, harmonics 2 to 7 (up to 4900 Hz), not 8 and 9.
    constexpr double rate = 11025.0, pitch = 700.0;
    LiveThinner t;
    t.prepare (rate, 1);
    run (t, sawtooth (pitch, rate, (int) rate), settingsOf (1.0, 0.0));
    ASSERT_NEAR (t.getSmoothedPitch(), pitch, 5.0);

    int above = 0;
    for (int i = 0; i < LiveThinner::numHarmonicBells; ++i)
    {
        const bool beyondTheTop = (i + 2) * t.getSmoothedPitch() >= 0.45 * rate;
        above += beyondTheTop ? 1 : 0;
        if (beyondTheTop)
            EXPECT_EQ (t.getHarmonicReduction (i), 0.0) << "harmonic " << i + 2;
        else
            EXPECT_GT (t.getHarmonicReduction (i), 1.0) << "harmonic " << i + 2;
    }
    EXPECT_EQ (above, 2);
}

TEST (LiveThinner, UnvoicedInputLetsTheHarmonicCutsFade)
{
    LiveThinner t;
    t.prepare (48000, 1);
    run (t, sawtooth (220, 48000, 24000), settingsOf (1.0, 0.0));
    const double cut = t.getHarmonicReduction (4);
    ASSERT_GT (cut, 5.0);

    const auto noise = whiteNoise (48000 * 2, seed(), 0.3);
    run (t, std::vector<double> (noise.begin(), noise.begin() + 48000), settingsOf (1.0, 0.0));
    EXPECT_LT (t.getSmoothedVoicing(), 0.01);
    EXPECT_LT (t.getHarmonicReduction (4), 0.01 * cut);

    // Unvoiced, the bells no longer move.
    const double bellHz = t.getHarmonicBellFrequency (4);
    run (t, std::vector<double> (noise.begin() + 48000, noise.end()), settingsOf (1.0, 0.0));
    EXPECT_EQ (t.getHarmonicBellFrequency (4), bellHz);
}

TEST (LiveThinner, ShapeEndsSwitchTermsOff)
{
    const auto x = sum (sawtooth (130, 48000, 48000, 0.4), whiteNoise (48000, seed(), 0.05));

    LiveThinner bodyOnly;
    bodyOnly.prepare (48000, 1);
    run (bodyOnly, x, settingsOf (1.0, 1.0));
    for (int i = 0; i < LiveThinner::numHarmonicBells; ++i)
        EXPECT_EQ (bodyOnly.getHarmonicReduction (i), 0.0);
    EXPECT_GT (bodyOnly.getBodyReduction(), 1.0);

    LiveThinner harmonicsOnly;
    harmonicsOnly.prepare (48000, 1);
    run (harmonicsOnly, x, settingsOf (1.0, 0.0));
    EXPECT_EQ (harmonicsOnly.getBodyReduction(), 0.0);
    EXPECT_GT (harmonicsOnly.getHarmonicReduction (0), 1.0);
}

TEST (LiveThinner, AppliedCurve)
{
    LiveThinner flat;
    flat.prepare (48000, 1);
    std::array<float, LiveThinner::appliedPoints> values {};
    flat.effectiveCurve (values.data());
    for (float v : values)
        EXPECT_EQ (v, 1.0f);

    // A narrow deep cut between two bells (450 Hz lies between 351 and 632 Hz).
    vantrel::Curve notch;
    notch.count = 1;
    notch.points[0] = { 450, 0, 0.3 };
    LiveThinner display, audio;
    display.prepare (48000, 1);
    audio.prepare (192000, 2);
    LiveThinner::CurveTable displayTable, audioTable;
    display.fillCurveTable (notch, displayTable);
    audio.fillCurveTable (notch, audioTable);
    display.useCurveTable (displayTable);
    audio.useCurveTable (audioTable);

    EXPECT_GT (display.effectiveAt (450), notch.valueAt (450) + 0.3) << "shallower than drawn";
    EXPECT_LT (display.effectiveAt (450), 1.0);

    std::array<float, LiveThinner::appliedPoints> a {}, b {};
    display.effectiveCurve (a.data());
    audio.effectiveCurve (b.data());
    EXPECT_EQ (a, b) << "the applied curve does not depend on the rate";
}

TEST (LiveThinner, EngineInLiveHasNoLatency)
{
    std::vector<double> x (9600, 0.0);
    x[4000] = 0.8;
    const auto y = liveEngine (x, 100.0, 50.0, true);

    const auto peak = std::max_element (y.begin(), y.end(), [] (double a, double b) { return std::abs (a) < std::abs (b); });
    EXPECT_EQ (peak - y.begin(), 4000);
    for (size_t i = 0; i < 4000; ++i)
        ASSERT_EQ (y[i], 0.0) << "nothing before the transient";
}

TEST (LiveThinner, MonoAndStereoMatchThePlainCascade)
{
    // Left and right differ; the middle is their mean. Held to 20 fractional
    // bits, every mono mix below is exact: (L + R) / 2, (L + R + M) / 3 and
    // M itself are all M, so the analysis, the control steps and every
    // coefficient are the same for the three thinners. Mono and stereo run
    // the skewed cascade, three channels the plain one, sample by sample
    // through all nineteen bells: the stereo thinner's left and right must
    // come out as the plain one's, and the mono one's as its middle, to
    // rounding (the skewed cascade rearranges each bell's arithmetic),
    // whatever the call sizes and wherever the coefficients change.
    constexpr double rate = 48000.0;
    auto held = [] (std::vector<double> x)
    {
        for (auto& v : x)
            v = std::round (v * 0x1p20) * 0x1p-20;
        return x;
    };
    const auto left = held (sum (sawtooth (147.0, rate, 24000), whiteNoise (24000, 11, 0.05)));
    const auto right = held (sum (sawtooth (311.0, rate, 24000, 0.3), whiteNoise (24000, 12, 0.2)));
    std::vector<double> middle (left.size());
    for (size_t i = 0; i < left.size(); ++i)
        middle[i] = (left[i] + right[i]) / 2.0;

    const std::array<std::vector<const std::vector<double>*>, 3> inputs { {
        { &middle }, { &left, &right }, { &left, &right, &middle } } };

    for (const bool character : { false, true })
        for (const int block : { 1, 3, 16, 31, 32, 33, 100, 512 })
        {
            SCOPED_TRACE (testing::Message() << "block " << block << (character ? ", Character" : ", Clean"));

            std::array<LiveThinner, 3> thinners;
            std::array<std::vector<std::vector<double>>, 3> outputs;
            for (size_t t = 0; t < thinners.size(); ++t)
            {
                thinners[t].prepare (rate, (int) inputs[t].size());
                outputs[t].assign (inputs[t].size(), std::vector<double> (left.size()));
            }

            for (size_t start = 0; start < left.size(); start += (size_t) block)
            {
                const int n = (int) std::min<size_t> ((size_t) block, left.size() - start);
                // The amount moves, so cuts rise and fall during the run.
                const auto s = settingsOf (start < left.size() / 2 ? 1.0 : 0.3, 0.4, character);
                for (size_t t = 0; t < thinners.size(); ++t)
                {
                    std::vector<const double*> in;
                    for (const auto* channel : inputs[t])
                        in.push_back (channel->data() + start);
                    std::vector<double*> out;
                    for (auto& channel : outputs[t])
                        out.push_back (channel.data() + start);
                    thinners[t].process (in.data(), out.data(), n, s);
                }
            }

            const auto& plain = outputs[2];
            for (const auto& channel : plain)
                EXPECT_GT (*std::max_element (channel.begin(), channel.end()), 0.01);
            EXPECT_NE (plain[0], plain[1]) << "the channels differ";
            EXPECT_LT (largestDifference (outputs[0][0], plain[2]), roundingTolerance) << "mono";
            EXPECT_LT (largestDifference (outputs[1][0], plain[0]), roundingTolerance) << "stereo, left";
            EXPECT_LT (largestDifference (outputs[1][1], plain[1]), roundingTolerance) << "stereo, right";
        }
}
