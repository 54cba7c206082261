/*
 * Runs the spectral thinner on synthetic noise, sines and sawtooths and checks what it removes,
 * with separate tables for the fast logarithm and the reduction law. Most tests prepare a thinner
 * for a rate, feed it signal, then read its public state: the resolutions, the harmonic list and
 * the harmonicity. That state carries over between runs on one thinner, so the order of the runs
 * matters. Some tests go through the whole engine instead, whose output lags the input by the
 * latency and must be lined up before comparing.
 */
#include "dsp/Engine.h"
#include "dsp/FastLog.h"
#include "dsp/SpectralThinner.h"
#include "tests/common/MonoRuns.h"
#include "tests/common/Seed.h"
#include "tests/common/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using vantrel::SpectralThinner;
using vantrel::ThinSettings;
using namespace vantrel::test;

namespace
{
    // Amount and shape are fractions from 0 to 1 here, unlike in engineOutput below, which takes
    // percentages.
    ThinSettings settingsOf (double amount, double shape = 0.5, bool character = false)
    {
        return ThinSettings::fromSmoothed (amount, shape, character);
    }

    // The thinner keeps its state between calls, so two runs in a row act as one continuous
    // signal. The tests for falling Amount and for silence rely on this.
    std::vector<double> run (SpectralThinner& thinner, const std::vector<double>& x, const ThinSettings& s)
    {
        return removedBy (thinner, x, s, 512);
    }

    // True when no resolution has work left; a single busy one is enough to make it false.
    bool allIdle (const SpectralThinner& t)
    {
        for (int r = 0; r < SpectralThinner::numResolutions; ++r)
            if (! t.getResolution (r).idle)
                return false;
        return true;
    }

    // Amount and shape are percentages, 0 to 100, so full thinning is 100.0 here and 1.0 in
    // settingsOf.
    std::vector<double> engineOutput (const std::vector<double>& x, double amount, double shape, bool character = false)
    {
        return vantrel::test::engineOutput (x, thinning (true, amount, shape, character), 512);
    }
}

TEST (FastLog, ErrorStaysBelowATenThousandthOfADecibel)
{
    double worst = 0.0;
    // A step of 1.0137 gives 170 values in each decade, spread evenly on a log scale, so the
    // mantissa is sampled finely at 61 different magnitudes from 1e-30 to almost 1e31.
    for (int decade = -30; decade <= 30; ++decade)
        for (double m = 1.0; m < 10.0; m *= 1.0137)
        {
            const double x = m * std::pow (10.0, decade);
            worst = std::max (worst, std::abs (vantrel::fastPowerDb (x) - 10.0 * std::log10 (x)));
        }
    EXPECT_LT (worst, 1e-5);
    // Powers of two must come out exact, with no tolerance: 0.25 is 2 to the power −2.
    EXPECT_EQ (vantrel::fastLog2 (1.0), 0.0);
    EXPECT_EQ (vantrel::fastLog2 (0.25), -2.0);
}

TEST (SpectralThinner, PreparationFacts)
{
    // FFT sizes double with the rate, so a bin keeps its width: 48000 / 4096 and 96000 / 8192 are
    // both about 11.7 Hz. Band edges counted in bins therefore stay the same, except those near
    // the top of the spectrum, which move up with it (127 becomes 255).
    struct Row { double rate; int res; int size, bandStart, bandEnd, analysisStart, analysisEnd, preDelay, postDelay; };
    const Row rows[] {
        { 48000, 0, 4096, 1, 301, 1, 2047, 0, 0 },
        { 48000, 1, 1024, 38, 241, 1, 369, 1536, 1536 },
        { 48000, 2, 256, 31, 127, 1, 127, 1920, 1920 },
        { 96000, 0, 8192, 1, 301, 1, 4095, 0, 0 },
        { 96000, 1, 2048, 38, 241, 1, 369, 3072, 3072 },
        { 96000, 2, 512, 31, 255, 1, 255, 3840, 3840 },
    };

    SpectralThinner t;
    // No row has rate 0, so the first row prepares the thinner. Rows of one rate must stay
    // together, or the thinner would be prepared again in between.
    double preparedRate = 0;
    for (const auto& row : rows)
    {
        if (row.rate != preparedRate)
            t.prepare (preparedRate = row.rate, 2);   // the second call rebuilds everything

        const auto& r = t.getResolution (row.res);
        const auto where = std::to_string ((int) row.rate) + " Hz, resolution " + std::to_string (row.res);
        EXPECT_EQ (r.size, row.size) << where;
        EXPECT_EQ (r.hop, row.size / 4) << where;
        EXPECT_EQ (r.bandStart, row.bandStart) << where;
        EXPECT_EQ (r.bandEnd, row.bandEnd) << where;
        EXPECT_EQ (r.analysisStart, row.analysisStart) << where;
        EXPECT_EQ (r.analysisEnd, row.analysisEnd) << where;
        EXPECT_EQ (r.preDelay, row.preDelay) << where;
        EXPECT_EQ (r.postDelay, row.postDelay) << where;
        // All three resolutions must share one total delay, or their parts would not line up when
        // added. At 48 kHz the medium one has 1536 + 1024 + 1536 = 4096. The equal delays on both
        // sides also centre the short frame on the long one.
        EXPECT_EQ (r.preDelay + r.size + r.postDelay, t.getLatency()) << where;
        EXPECT_TRUE (r.idle);
    }
}

// The three resolutions split the spectrum between them. If the shares at one frequency summed to
// more or less than one, the crossover regions would be thinned too much or too little.
TEST (SpectralThinner, CrossoverSharesSumToOneInEveryBin)
{
    SpectralThinner t;
    t.prepare (48000, 1);
    const auto& large = t.getResolution (0);
    const auto& medium = t.getResolution (1);
    const auto& small = t.getResolution (2);

    // Bin k of the small FFT sits on bin 4k of the medium and 16k of the large.
    for (int k = 0; k < small.bins; ++k)
        EXPECT_NEAR (small.crossover[(size_t) k] + medium.crossover[(size_t) (4 * k)] + large.crossover[(size_t) (16 * k)], 1.0, 1e-12) << k;
}

TEST (SpectralThinner, RemovedComponentLagsTheInputByExactlyTheLatency)
{
    for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        SpectralThinner t;
        t.prepare (rate, 1);
        const int latency = t.getLatency();
        EXPECT_EQ (latency, vantrel::Engine::latencyFor (rate, true));

        // The removed component is the input through zero-phase spectral gains,
        // so it correlates best with the input at exactly the latency.
        const auto x = whiteNoise (latency * 6, seed());
        // White noise is unlike any shifted copy of itself, so the correlation has one clear peak.
        // A periodic signal would peak again at every period.
        const auto removed = run (t, x, settingsOf (1.0, 0.5, true));

        // Stays −1 if no lag correlates positively, which fails the comparison with the latency.
        int bestLag = -1;
        double best = 0.0;
        for (int lag = latency - 64; lag <= latency + 64; ++lag)
        {
            double c = 0.0;
            // Starting at three latencies skips the run-in and keeps the unsigned index i − lag
            // from wrapping below zero, since the largest lag is latency + 64.
            for (size_t i = (size_t) latency * 3; i < x.size(); ++i)
                c += removed[i] * x[i - (size_t) lag];
            if (c > best)
            {
                best = c;
                bestLag = lag;
            }
        }
        EXPECT_EQ (bestLag, latency) << rate;
    }
}

// Zero Amount must cost nothing as well as change nothing: the output is compared with exactly
// 0.0, and both the idle flags and the harmonicity show that no analysis took place.
TEST (SpectralThinner, AmountZeroFromTheStartRunsNoFrameAndRemovesNothing)
{
    SpectralThinner t;
    t.prepare (48000, 1);
    const auto removed = run (t, sawtooth (110, 48000, 48000), settingsOf (0.0));
    for (double v : removed)
        ASSERT_EQ (v, 0.0);
    EXPECT_TRUE (allIdle (t));
    EXPECT_EQ (t.getHarmonicity(), 0.0) << "the harmonic analysis never ran";
}

TEST (SpectralThinner, AmountFallingToZeroStopsContributionsAndGoesIdle)
{
    SpectralThinner t;
    t.prepare (48000, 1);
    const auto noise = whiteNoise (48000 * 4, seed());
    // One noise signal is cut after its first second, so the second run continues the first
    // without a break and the change of Amount is the one thing that differs.
    const std::vector<double> first (noise.begin(), noise.begin() + 48000);
    const std::vector<double> rest (noise.begin() + 48000, noise.end());

    const auto removing = run (t, first, settingsOf (1.0));
    EXPECT_FALSE (allIdle (t));
    double energy = 0.0;
    for (double v : removing)
        energy += v * v;
    EXPECT_GT (energy, 1.0);

    const auto after = run (t, rest, settingsOf (0.0));
    // What was already added plays out within one latency, then silence.
    for (size_t i = (size_t) t.getLatency(); i < after.size(); ++i)
        ASSERT_EQ (after[i], 0.0) << i;
    EXPECT_TRUE (allIdle (t));
    // The stored reductions must be cleared too, so that nothing stale is left in a resolution
    // that has gone idle.
    for (int r = 0; r < 3; ++r)
        for (double x : t.getResolution (r).reductionDb)
            ASSERT_EQ (x, 0.0);
}

TEST (SpectralThinner, TheTopBinIsLeftAloneAndFractionsDoNotDependOnLevel)
{
    std::vector<double> fractions[2];
    for (int level = 0; level < 2; ++level)
    {
        SpectralThinner t;
    t.prepare (48000, 1);
        // The same noise at two levels: 0.5 / 0.005 is a factor of 100, which is 40 dB.
        const auto noise = whiteNoise (48000, seed(), level == 0 ? 0.5 : 0.005);
        run (t, noise, settingsOf (1.0));
        const auto& small = t.getResolution (2);
        EXPECT_EQ (small.removeFraction[(size_t) small.bins - 1], 0.0);
        // Copied out because the thinner ends with this pass of the loop.
        fractions[level] = small.removeFraction;
    }

    // Every term is a level difference, so 40 dB less input changes nothing
    // but the tiny floors and onset threshold, a few millionths.
    for (size_t k = 0; k < fractions[0].size(); ++k)
        EXPECT_NEAR (fractions[0][k], fractions[1][k], 1e-6) << k;
}

TEST (HarmonicAnalysis, SawtoothGivesOneSeriesOfOvertones)
{
    SpectralThinner t;
    t.prepare (48000, 1);
    run (t, sawtooth (110, 48000, 48000 * 2), settingsOf (0.5, 0.0));

    const auto& list = t.getHarmonicList();
    const double h = t.getHarmonicity();
    EXPECT_GT (h, 0.95);

    // One series: overtones 2 .. 109 (up to 12 kHz), no fundamental.
    ASSERT_EQ (list.size(), 108u);
    // Strengths of overtones 2 to 7 as shares of the harmonicity: they climb with the overtone
    // number and reach full strength at the 6th.
    const double rises[] { 0.324, 0.527, 0.699, 0.855, 1.0, 1.0 };
    // Entry 0 is overtone 2, at 220 Hz. The last is the 109th at 11990 Hz, as the 110th would lie
    // at 12100 Hz, past the limit. The frequency tolerance is 0.2 Hz up to the 6th overtone, then
    // 0.03 Hz times n, or 3.27 Hz at the 109th.
    for (size_t i = 0; i < list.size(); ++i)
    {
        const auto n = (double) (i + 2);
        // Measured partials sit within a bin's parabola error; beyond the
        // 60th they are n times the fundamental, whose error of a few
        // hundredths of a hertz grows with n.
        EXPECT_NEAR (list[i].freq, n * 110.0, std::max (0.2, 0.03 * n)) << "overtone " << n;
        EXPECT_LE (list[i].freq, 12000.0);
        if (i < 6)
        {
            EXPECT_NEAR (list[i].strength, rises[i] * h, 1e-3) << "overtone " << n;
        }
    }
}

TEST (HarmonicAnalysis, TwoNotesAFifthApartGiveTwoSeries)
{
    SpectralThinner t;
    t.prepare (48000, 1);
    const int length = 48000 * 2;
    run (t, sum (sawtooth (110, 48000, length), sawtooth (165, 48000, length)), settingsOf (0.5, 0.0));

    const auto& list = t.getHarmonicList();
    auto listed = [&list] (double f)
    {
        return std::any_of (list.begin(), list.end(), [f] (const auto& e) { return std::abs (e.freq - f) < 1.0; });
    };
    // The 110 Hz series alone gives 108 entries, so a longer list needs a second series. 330 Hz
    // would prove nothing, being both 3 × 110 and 2 × 165, whereas 495 Hz is 4.5 × 110.
    EXPECT_GT (list.size(), 108u);
    EXPECT_TRUE (listed (220.0));
    EXPECT_TRUE (listed (495.0)) << "the third overtone of 165 Hz is no harmonic of 110 Hz";
}

TEST (HarmonicAnalysis, NoiseSineAndSilence)
{
    {
        SpectralThinner t;
    t.prepare (48000, 1);
        run (t, whiteNoise (48000 * 2, seed()), settingsOf (0.5));
        EXPECT_LT (t.getHarmonicity(), 0.02);
        EXPECT_TRUE (t.getHarmonicList().empty());
    }
    {
        SpectralThinner t;
    t.prepare (48000, 1);
        run (t, sine (440, 48000, 48000), settingsOf (0.5));
        // The list may be empty here; what matters is that no entry lies near the sine itself.
        for (const auto& e : t.getHarmonicList())
            EXPECT_GT (std::abs (e.freq - 440.0), 20.0) << "a fundamental is never listed";
    }
    {
        SpectralThinner t;
    t.prepare (48000, 1);
        run (t, sawtooth (110, 48000, 48000), settingsOf (0.5));
        run (t, std::vector<double> (48000 * 2, 0.0), settingsOf (0.5));
        const double before = t.getHarmonicity();
        // 1024 samples hold exactly one hop of the large FFT (4096 / 4), wherever the previous run
        // stopped, so the harmonicity halves once. Two seconds of silence are about 93 hops, which
        // still leaves a value far above the smallest double, so the check is not merely 0 against
        // 0.
        run (t, std::vector<double> (1024, 0.0), settingsOf (0.5));
        EXPECT_DOUBLE_EQ (t.getHarmonicity(), before / 2);
        EXPECT_TRUE (t.getHarmonicList().empty());
    }
}

// Pins the law row by row. In Clean the valley term is 1.5 dB for each dB beyond 4 below the
// envelope, so 10 dB below gives 1.5 × 6 = 9; Character doubles that to 18. The limits of 24 and
// 48 dB apply to this term, and the cap of 30 dB to the sum.
TEST (ReductionLaw, TermsCapsAndOnsetGuard)
{
    using Facts = SpectralThinner::BinFacts;
    const Facts plain { 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0 };
    // Changes a copy of the plain bin, so a row shows just the facts that differ from a bin with
    // nothing to remove.
    auto with = [plain] (auto change) { Facts f = plain; change (f); return f; };

    struct Row { const char* name; Facts bin; ThinSettings settings; double expected; };
    const auto clean = settingsOf (1.0), character = settingsOf (1.0, 0.5, true);
    // In the cap rows the valley term gives 24 dB and the contrast term 24 / 2 = 12, so these two
    // alone pass 30 dB. With curve value 2 both the sum and the cap double, to at least 72 against
    // 60.
    const Row rows[] {
        { "level at the envelope", plain, clean, 0.0 },
        { "4 dB below: still none", with ([] (Facts& f) { f.levelDb = -4; }), clean, 0.0 },
        { "10 dB below, Clean", with ([] (Facts& f) { f.levelDb = -10; }), clean, 9.0 },
        { "10 dB below, Character", with ([] (Facts& f) { f.levelDb = -10; }), character, 18.0 },
        { "deep valley limited, Clean", with ([] (Facts& f) { f.levelDb = -60; }), clean, 24.0 },
        { "deep valley limited, Character", with ([] (Facts& f) { f.levelDb = -60; }), character, 48.0 },
        { "full onset keeps 15 %, Clean", with ([] (Facts& f) { f.levelDb = -10; f.transientHold = 1; }), clean, 9.0 * 0.15 },
        { "full onset keeps 40 %, Character", with ([] (Facts& f) { f.levelDb = -10; f.transientHold = 1; }), character, 18.0 * 0.4 },
        { "curve 0 removes nothing", with ([] (Facts& f) { f.levelDb = -30; f.curveValue = 0; }), clean, 0.0 },
        { "curve 2 doubles drive", with ([] (Facts& f) { f.levelDb = -10; f.curveValue = 2; }), clean, 18.0 },
        { "curve 2 doubles the cap", with ([] (Facts& f) { f.levelDb = -60; f.contrastExcess = 24; f.harmonicMask = 1; f.curveValue = 2; }), clean, 2 * 30.0 },
        { "cap at Amount 1", with ([] (Facts& f) { f.levelDb = -60; f.contrastExcess = 24; f.harmonicMask = 1; }), clean, 30.0 },
        { "contrast term", with ([] (Facts& f) { f.contrastExcess = 10; }), clean, 5.0 },
        { "Shape 0 %: no body term", with ([] (Facts& f) { f.bodyWeight = 1; }), settingsOf (1.0, 0.0), 0.0 },
        { "Shape 100 %: no harmonics term", with ([] (Facts& f) { f.harmonicMask = 1; }), settingsOf (1.0, 1.0), 0.0 },
        { "Shape 100 %: body term", with ([] (Facts& f) { f.bodyWeight = 1; f.bodyEmphasis = 1.3; }), settingsOf (1.0, 1.0), 12 * 1.3 },
        { "Shape 0 %: harmonics term", with ([] (Facts& f) { f.harmonicMask = 0.5; }), settingsOf (1.0, 0.0), 6.0 },
        { "Amount 0", with ([] (Facts& f) { f.levelDb = -30; }), settingsOf (0.0), 0.0 },
    };

    for (const auto& row : rows)
        EXPECT_NEAR (SpectralThinner::targetReductionDb (row.bin, row.settings), row.expected, 1e-12) << row.name;

    // An onset makes the release instant; otherwise attack and release differ.
    EXPECT_EQ (SpectralThinner::smoothReductionDb (10.0, 0.0, 1.0, 0.3, 0.1), 0.0);
    // The arguments are the previous reduction, the target, the onset hold, then the attack and
    // release steps. Falling uses the release: 10 + 0.1 × (0 − 10) = 9. Rising uses the attack: 0
    // + 0.3 × 10 = 3.
    EXPECT_DOUBLE_EQ (SpectralThinner::smoothReductionDb (10.0, 0.0, 0.0, 0.3, 0.1), 9.0);
    EXPECT_DOUBLE_EQ (SpectralThinner::smoothReductionDb (0.0, 10.0, 0.0, 0.3, 0.1), 3.0);
    EXPECT_EQ (SpectralThinner::smoothReductionDb (1e-7, 0.0, 0.0, 0.3, 0.1), 0.0) << "tiny reductions snap to 0";
}

TEST (SpectralThinner, ThinsOvertonesAndFillFarMoreThanFundamentals)
{
    // An A major chord of sawtooths over a faint noise floor, at Amount 100
    // and Shape 0 % (Harmonics, no body term). The valley term also lowers
    // the skirts of every partial's window lobe, so the fundamentals lose a
    // little (about 3 to 4 dB at Amount 100, under 2 dB at 30 %); overtones
    // and the fill between partials lose several times as much.
    const int length = 48000 * 3;
    const double notes[] { 220.0, 277.18, 329.63 };
    std::vector<double> chord ((size_t) length, 0.0);
    for (double f : notes)
        chord = sum (chord, sawtooth (f, 48000, length, 0.15));
    chord = sum (chord, whiteNoise (length, seed(), 0.01));

    const auto thinned = engineOutput (chord, 100.0, 0.0);
    // Dropping the first 4096 samples, the latency at 48 kHz, lines the output up with the input,
    // so both spectra cover the same stretch of the chord.
    const std::vector<double> aligned (thinned.begin() + 4096, thinned.end());
    const Spectrum before (chord, 48000, 48000), after (aligned, 48000, 48000);

    for (double f : notes)
        EXPECT_GT (after.toneDb (f), before.toneDb (f) - 4.5) << "fundamental " << f;

    EXPECT_LT (after.bandDb (2000, 8000), before.bandDb (2000, 8000) - 9.0) << "overtones";
    EXPECT_LT (after.toneDb (4400), before.toneDb (4400) - 9.0) << "the 20th harmonic of A";
    EXPECT_LT (after.bandDb (100, 200), before.bandDb (100, 200) - 12.0) << "fill below the chord";
}

TEST (SpectralThinner, BodyShapeTakesMoreLowMidThanHarmonicsShape)
{
    const int length = 48000 * 3;
    const auto x = sum (sawtooth (110, 48000, length, 0.2), whiteNoise (length, seed(), 0.05));
    // The start offset includes the latency, so no aligned copy is needed. The band from 150 to
    // 400 Hz holds the 2nd and 3rd harmonics of 110 Hz as well as noise.
    const Spectrum body (engineOutput (x, 100.0, 100.0), 48000 + 4096, 48000);
    const Spectrum harmonics (engineOutput (x, 100.0, 0.0), 48000 + 4096, 48000);
    EXPECT_LT (body.bandDb (150, 400), harmonics.bandDb (150, 400) - 1.0);
}

TEST (SpectralThinner, EveryRateRunsAndStaysFinite)
{
    // The extremes matter most: at 8000 Hz the spectrum ends at 4000 Hz, well below the 12 kHz
    // that the overtone list reaches at 48 kHz.
    for (double rate : { 8000.0, 22050.0, 44100.0, 192000.0, 384000.0 })
    {
        SpectralThinner t;
    t.prepare (rate, 1);
        const auto removed = run (t, sum (whiteNoise ((int) rate, seed(), 0.3), sawtooth (97, rate, (int) rate)),
                                  settingsOf (1.0, 0.5, true));
        for (double v : removed)
            ASSERT_TRUE (std::isfinite (v)) << rate;
    }
}

namespace
{
    struct BlockRun
    {
        std::vector<double> left, right;   // what was removed
        int blocksSharingLargeWork = 0;     // blocks with a medium or small frame beside a large step
    };

    /** Host blocks of `shortest` to `longest` samples, the same sizes each run. */
    BlockRun removedInBlocks (double rate, int shortest, int longest, const std::vector<double>& left,
                              const std::vector<double>& right)
    {
        SpectralThinner t;
        t.prepare (rate, 2);
        // Seeded afresh in every call, so the block sizes repeat.
        std::mt19937 rng (seed());
        std::uniform_int_distribution<int> size (shortest, longest);
        BlockRun run { std::vector<double> (left.size()), std::vector<double> (left.size()) };
        for (size_t start = 0, n = 0; start < left.size(); start += n)
        {
            // The last block is cut to what remains. When shortest and longest both equal the
            // signal length, the whole signal is one block.
            n = std::min<size_t> ((size_t) size (rng), left.size() - start);
            const double* in[] = { left.data() + start, right.data() + start };
            double* out[] = { run.left.data() + start, run.right.data() + start };
            // Must come before process, so that the work read back afterwards belongs to this
            // block.
            t.beginBlock ((int) n);
            t.process (in, out, (int) n, settingsOf (1.0, 0.5, true));
            const auto work = t.getBlockWork();
            run.blocksSharingLargeWork += work.largeSteps > 0 && work.otherFrames > 0;
        }
        return run;
    }

    double relativeDifferenceDb (const std::vector<double>& reference, const std::vector<double>& x)
    {
        // Energy of the difference relative to the reference, which must not be silent. The floor
        // of 1e-300 keeps log10 away from zero, so identical signals give a value near −3000 dB
        // instead of minus infinity.
        double difference = 0.0, signal = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            difference += (x[i] - reference[i]) * (x[i] - reference[i]);
            signal += reference[i] * reference[i];
        }
        return 10.0 * std::log10 (std::max (difference, 1e-300) / signal);
    }
}

TEST (SpectralThinner, SmallBlocksNeverComputeOtherFramesBesideALargeOneAndKeepTheOutput)
{
    // Blocks longer than a large frame's grace (a 128th of it) give exactly
    // what computing every frame as it falls due gives; shorter ones may
    // leave out a large frame's first samples (bounded by the synthesis
    // window there; on these signals under −128 dB, and see the engine's
    // test on clipped drums for the hardest case).
    // Blocks that change size from one to the next, as some hosts send, may
    // have to share work, but keep the output.
    struct Row { double rate; int shortest, longest; bool exact, neverShared; };
    // The grace is 4096 / 128 = 32 samples at 48 kHz, so blocks of 64 are exact and blocks of 16
    // are not. At 192 kHz the large frame is 16384 and the grace 128, so even blocks of 100 fall
    // short.
    const Row rows[] { { 48000, 64, 64, true, true }, { 44100, 37, 37, true, true },
                       { 48000, 16, 16, false, true }, { 96000, 32, 32, false, true },
                       { 192000, 64, 64, false, true }, { 192000, 100, 100, false, true },
                       { 192000, 1, 300, false, false }, { 44100, 1, 2000, false, false } };

    for (const auto& row : rows)
    {
        const int length = (int) row.rate + 3000;
        auto left = sum (whiteNoise (length, seed(), 0.3), sawtooth (147, row.rate, length));
        // The right channel has its own noise and tone and plays from the start, so mixing up the
        // channels would show.
        const auto right = sum (whiteNoise (length, seed() + 1, 0.3), sine (1330, row.rate, length));
        std::fill_n (left.begin(), length / 3, 0.0);   // silence, then loud at once

        // One block as long as the signal leaves nothing to postpone, which makes it the
        // reference.
        const auto reference = removedInBlocks (row.rate, length, length, left, right);
        const auto blocks = removedInBlocks (row.rate, row.shortest, row.longest, left, right);
        SCOPED_TRACE (testing::Message() << row.rate << " Hz, blocks of " << row.shortest << " to " << row.longest);

        if (row.neverShared)
        {
            EXPECT_EQ (blocks.blocksSharingLargeWork, 0);
        }
        for (const auto side : { &BlockRun::left, &BlockRun::right })
        {
            const double largest = largestDifference (reference.*side, blocks.*side);
            // For exact rows a limit of 1e-300 amounts to demanding equal samples; the others may
            // differ slightly.
            EXPECT_LT (largest, row.exact ? 1e-300 : 1e-5);
            EXPECT_LT (relativeDifferenceDb (reference.*side, blocks.*side), row.exact ? -300.0 : -128.0);
        }
    }
}
