#include "dsp/Engine.h"
#include "tests/common/FlushDenormals.h"
#include "tests/common/Seed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using vantrel::Engine;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;

    /** An engine and a stereo signal, processed in host-sized blocks. */
    struct Rig
    {
        explicit Rig (Engine::Settings s, int channels = 2, double sampleRate = rate)
            : numChannels (channels)
        {
            engine.settings = s;
            engine.prepare (sampleRate, numChannels, block);
        }

        /** Runs `input` (one vector per channel, equal lengths) and returns the output. */
        std::vector<std::vector<double>> run (std::vector<std::vector<double>> audio, int blockSize = block)
        {
            const int length = (int) audio[0].size();
            std::vector<double*> pointers (audio.size());
            for (int start = 0; start < length; start += blockSize)
            {
                const int n = std::min (blockSize, length - start);
                for (size_t c = 0; c < audio.size(); ++c)
                    pointers[c] = audio[c].data() + start;
                engine.process (pointers.data(), n);
            }
            return audio;
        }

        Engine engine;
        int numChannels;
    };

    std::vector<std::vector<double>> noise (int channels, int length, std::uint32_t salt = 0)
    {
        std::mt19937 rng (vantrel::test::seed() + salt);
        std::uniform_real_distribution<double> dist (-0.5, 0.5);
        std::vector<std::vector<double>> audio ((size_t) channels, std::vector<double> ((size_t) length));
        for (auto& channel : audio)
            for (auto& v : channel)
                v = dist (rng);
        return audio;
    }

    std::vector<std::vector<double>> constant (int channels, int length, double value)
    {
        return std::vector<std::vector<double>> ((size_t) channels, std::vector<double> ((size_t) length, value));
    }

    // Live with Amount 0: the thinner then removes exactly nothing, so the
    // chain's own arithmetic (gains, ramps, mix, bypass, fades) shows exactly.
    Engine::Settings live()
    {
        Engine::Settings s;
        s.hq = false;
        s.autoGain = false;
        s.amount = 0.0;
        return s;
    }

    double dbToGain (double db) { return std::pow (10.0, db / 20.0); }
}

TEST (Engine, LatencyFollowsRateAndQuality)
{
    struct Case { double rate; bool hq; int expected; };
    const Case cases[] {
        { 44100, true, 4096 }, { 48000, true, 4096 }, { 50000, true, 4096 }, { 50001, true, 8192 },
        { 96000, true, 8192 }, { 100000, true, 8192 }, { 100001, true, 16384 }, { 192000, true, 16384 },
        { 48000, false, 0 }, { 192000, false, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Engine::latencyFor (c.rate, c.hq), c.expected) << c.rate << (c.hq ? " HQ" : " Live");
}

TEST (Engine, FirstChunkAppliesSettingsAtOnceAndLaterChangesRamp)
{
    auto settings = live();
    settings.outputDb = 6.0;
    Rig rig (settings, 1);

    auto out = rig.run (constant (1, 32, 0.25));
    for (double v : out[0])
        EXPECT_DOUBLE_EQ (v, 0.25 * dbToGain (6.0)) << "no ramp from stale values on the first chunk";

    // A step of the target, watched from outside: the gain glides there
    // as a 20 ms smoother does, 1 − 1/e of the way after 20 ms and
    // 1 − 1/e² after 40 ms, sample by sample, without a jump.
    rig.engine.settings.outputDb = 0.0;
    const double from = dbToGain (6.0), to = 1.0;
    const auto wayAfter = [&] (double gain) { return (from - gain) / (from - to); };
    constexpr double timeConstant = 0.02;
    constexpr int chunk = 32;
    const int chunksPerTimeConstant = (int) std::lround (timeConstant * rate / chunk);

    double previous = from, largestStep = 0.0;
    for (int c = 1; c <= 2 * chunksPerTimeConstant; ++c)
    {
        out = rig.run (constant (1, chunk, 1.0));
        for (const double gain : out[0])
        {
            ASSERT_LE (gain, previous) << "it moves one way only";
            largestStep = std::max (largestStep, previous - gain);
            previous = gain;
        }
        if (c == chunksPerTimeConstant)
        {
            EXPECT_NEAR (wayAfter (previous), 1.0 - std::exp (-1.0), 1e-3) << "one time constant";
        }
    }
    EXPECT_NEAR (wayAfter (previous), 1.0 - std::exp (-2.0), 1e-3) << "two time constants";
    // A sample moves at most what the smoother moves in a sample at its
    // fastest, at the step: no chunk arrives at once.
    EXPECT_LT (largestStep, 1.1 * (from - to) / (timeConstant * rate));
}

TEST (Engine, BypassGivesTheDryInputDelayedByTheLatency)
{
    for (bool hq : { true, false })
    {
        auto settings = live();
        settings.hq = hq;
        settings.outputDb = 12.0;  // bypass must not apply output gain
        settings.bypass = true;
        settings.amount = 100.0;
        Rig rig (settings);

        const int latency = Engine::latencyFor (rate, hq);
        const auto input = noise (2, latency + 3000);
        const auto out = rig.run (input, 480);

        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < out[c].size(); ++i)
            {
                const double dry = i < (size_t) latency ? 0.0 : input[c][i - (size_t) latency];
                ASSERT_EQ (out[c][i], dry) << (hq ? "HQ" : "Live") << " channel " << c << " sample " << i;
            }
    }
}

TEST (Engine, HqOutputIsAlignedWithItsReportedLatency)
{
    auto settings = live();
    settings.hq = true;
    settings.amount = 0.0;  // the thinner then removes exactly nothing
    Rig rig (settings);

    auto input = constant (2, 3 * 4096, 0.0);
    input[0][100] = input[1][100] = 1.0;
    const auto out = rig.run (input, 256);

    for (size_t i = 0; i < out[0].size(); ++i)
        ASSERT_EQ (out[0][i], i == 100 + 4096 ? 1.0 : 0.0) << i;
}

TEST (Engine, DeltaWithMixZeroIsSilent)
{
    for (bool hq : { true, false })
    {
        auto settings = live();
        settings.hq = hq;
        settings.delta = true;
        settings.mix = 0.0;
        settings.autoGain = true;
        Rig rig (settings);

        for (const auto& channel : rig.run (noise (2, 10000)))
            for (double v : channel)
                ASSERT_EQ (v, 0.0);
    }
}

TEST (Engine, QualitySwitchFadesTheProcessedOutputInOverFiveMilliseconds)
{
    auto settings = live();
    settings.hq = true;
    Rig rig (settings, 1);
    rig.run (constant (1, 2048, 0.5));

    rig.engine.settings.hq = false;
    const auto out = rig.run (constant (1, 480, 0.5));
    constexpr int fadeLength = 240;  // 5 ms at 48 kHz
    for (int i = 0; i < 480; ++i)
    {
        const double expected = 0.5 * (i < fadeLength ? (double) i / fadeLength : 1.0);
        ASSERT_NEAR (out[0][(size_t) i], expected, 1e-15) << i;
    }

    // Before the first block there is nothing to fade from: a quality set
    // then is heard at once, as if the engine had been prepared in it.
    for (const bool toHq : { false, true })
    {
        auto from = live(), to = live();
        from.hq = ! toHq;
        to.hq = toHq;
        Rig switched (from, 1), prepared (to, 1);
        switched.engine.settings = to;
        EXPECT_EQ (switched.run (constant (1, 9000, 0.5)), prepared.run (constant (1, 9000, 0.5))) << (toHq ? "to HQ" : "to Live");
    }

    // Bypassed output is the dry signal itself and is never faded.
    rig.engine.settings.bypass = true;
    rig.run (constant (1, 48000, 0.5));   // long enough for the bypass weight to settle at 1
    rig.engine.settings.hq = true;
    rig.run (constant (1, 4096, 0.5));
    rig.engine.settings.hq = false;
    const auto bypassed = rig.run (constant (1, 64, 0.5));
    for (double v : bypassed[0])
        ASSERT_NEAR (v, 0.5, 1e-15);
}

TEST (Engine, AutoGainFactorHoldsInSilenceAndStaysInRange)
{
    auto settings = live();
    settings.autoGain = true;
    settings.amount = 100.0;
    settings.character = true;
    Rig rig (settings);
    const vantrel::test::ScopedFlushDenormals flush;

    rig.run (noise (2, 48000));
    const double measured = rig.engine.getAutoGainFactor();
    EXPECT_GT (measured, 1.05) << "thinning lowers the loudness, auto gain makes it up";
    EXPECT_GE (measured, Engine::minAutoGain);
    EXPECT_LE (measured, Engine::maxAutoGain);

    // Twenty seconds of silence: the loudness (0.8 s time constant) falls
    // below the threshold and the factor stops moving instead of drifting
    // toward an arbitrary ratio.
    rig.run (constant (2, 20 * 48000, 0.0));
    const double held = rig.engine.getAutoGainFactor();
    rig.run (constant (2, 48000, 0.0));
    EXPECT_EQ (rig.engine.getAutoGainFactor(), held);
    EXPECT_GE (held, Engine::minAutoGain);
    EXPECT_LE (held, Engine::maxAutoGain);
}

TEST (Engine, DisplayMeansFollowTheChannels)
{
    auto settings = live();
    settings.mix = 50.0;
    Rig rig (settings);
    auto input = noise (2, 64);
    const auto copy = input;
    rig.run (input, 64);

    for (size_t i = 0; i < 64; ++i)
    {
        const double mean = 0.5 * (copy[0][i] + copy[1][i]);
        EXPECT_DOUBLE_EQ (rig.engine.getDisplayDry()[i], mean);
        EXPECT_NEAR (rig.engine.getDisplayWet()[i], mean, 1e-15);
    }
}

TEST (Engine, PreparingAgainEqualsAFreshEngine)
{
    for (bool hq : { true, false })
    {
        auto settings = live();
        settings.hq = hq;
        settings.autoGain = true;
        settings.outputDb = -3.0;
        Rig used (settings), fresh (settings);

        used.run (noise (2, 20000, 1));
        used.engine.settings.outputDb = 9.0;
        used.run (noise (2, 3000, 2));
        used.engine.settings.outputDb = -3.0;
        used.engine.prepare (rate, 2, block);

        const auto input = noise (2, 12000, 3);
        EXPECT_EQ (used.run (input), fresh.run (input)) << (hq ? "HQ" : "Live");
    }
}

TEST (Engine, TheFrameGridsPhaseChangesOnlyWhereFramesFall)
{
    // Two engines of one phase sound the same, whether the phase was set
    // before preparing or before the first block; another phase sounds a
    // little different, with the same latency. A phase set while running
    // waits for the next reset, so the sound never breaks.
    auto settings = live();
    settings.hq = true;
    settings.amount = 70.0;
    const auto input = noise (2, 24000, 4);
    std::vector<std::vector<std::vector<double>>> outputs;
    for (const double phase : { 0.0, 0.5, 0.3 })
    {
        Rig preparedWith (settings), setAfter (settings);
        preparedWith.engine.setGridPhase (phase);
        preparedWith.engine.prepare (rate, 2, block);
        setAfter.engine.setGridPhase (phase);
        outputs.push_back (preparedWith.run (input));
        EXPECT_EQ (setAfter.run (input), outputs.back()) << phase;
    }
    EXPECT_NE (outputs[1], outputs[0]);
    EXPECT_NE (outputs[2], outputs[1]);
    EXPECT_EQ (Engine::latencyFor (rate, true), vantrel::SpectralThinner::latencyFor (rate));

    auto slice = [&input] (size_t from, size_t to)
    {
        std::vector<std::vector<double>> part;
        for (const auto& channel : input)
            part.emplace_back (channel.begin() + (std::ptrdiff_t) from, channel.begin() + (std::ptrdiff_t) to);
        return part;
    };
    Rig running (settings);
    auto heard = running.run (slice (0, 4096));
    running.engine.setGridPhase (0.5);
    const auto rest = running.run (slice (4096, input[0].size()));
    for (size_t c = 0; c < heard.size(); ++c)
        heard[c].insert (heard[c].end(), rest[c].begin(), rest[c].end());
    EXPECT_EQ (heard, outputs[0]);
}

TEST (Engine, NonFiniteInputDoesNotPoisonTheState)
{
    for (bool hq : { true, false })
    {
        auto settings = live();
        settings.hq = hq;
        settings.autoGain = true;
        Rig rig (settings);
        rig.run (noise (2, 4800, 4));

        auto poisoned = noise (2, block, 5);
        poisoned[0][3] = std::numeric_limits<double>::quiet_NaN();
        poisoned[1][7] = std::numeric_limits<double>::infinity();
        poisoned[1][9] = -std::numeric_limits<double>::infinity();
        poisoned[0][20] = 1e30;   // finite, but no audio: it would ring for seconds
        rig.run (poisoned);

        const int settle = Engine::latencyFor (rate, hq) + 4800;
        const auto after = rig.run (noise (2, settle + 4800, 6));
        double energy = 0.0;
        for (const auto& channel : after)
            for (size_t i = (size_t) settle; i < channel.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (channel[i])) << (hq ? "HQ" : "Live") << " sample " << i;
                energy += channel[i] * channel[i];
            }
        EXPECT_GT (energy, 1.0) << "output must not stay silent after a bad block";
        EXPECT_TRUE (std::isfinite (rig.engine.getAutoGainFactor()));
    }
}

TEST (Engine, ALargeFramesGraceInShortBlocksStaysWithinTheSynthesisWindowsBound)
{
    // The hardest case for the large frame's grace: clipped drums, whose
    // gains change sharply from bin to bin, with everything at its
    // strongest, and Delta on, so the output is what is removed. Blocks of a
    // 128th of the large frame and shorter leave out its contribution to
    // samples already gone out, bounded by the synthesis window there;
    // longer blocks give exactly what computing every frame whole gives.
    const double bound = std::pow (std::sin (std::numbers::pi / vantrel::SpectralThinner::largeGraceDivisor), 2.0);

    for (const double rate : { 48000.0, 96000.0, 192000.0 })
    {
        const int length = (int) rate * 2;
        std::mt19937 rng (vantrel::test::seed());
        std::uniform_real_distribution<double> noise (-1.0, 1.0);
        std::vector<std::vector<double>> drums (2, std::vector<double> ((size_t) length));
        for (int i = 0; i < length; ++i)
        {
            const double t = i / rate, beat = std::fmod (t, 0.5), offbeat = std::fmod (t + 0.25, 0.5), tick = std::fmod (t, 0.125);
            const double kick = std::sin (2.0 * std::numbers::pi * (50.0 * beat + 40.0 * (1.0 - std::exp (-beat * 30.0)))) * std::exp (-beat * 8.0);
            const double snare = noise (rng) * std::exp (-offbeat * 25.0);
            const double hat = noise (rng) * std::exp (-tick * 120.0) * 0.4;
            for (size_t c = 0; c < 2; ++c)
                drums[c][(size_t) i] = std::tanh (3.0 * (kick + snare + (c == 0 ? hat : -hat)));
        }

        Engine::Settings s;
        s.amount = 100.0;
        s.restore = 100.0;
        s.character = true;
        s.delta = true;
        const int grace = 4096 * (int) std::lround (rate / 48000.0) / vantrel::SpectralThinner::largeGraceDivisor;

        Rig whole (s, 2, rate);
        whole.engine.prepare (rate, 2, length);
        const auto reference = whole.run (drums, length);
        double removedPeak = 0.0;
        for (const auto& channel : reference)
            for (const double x : channel)
                removedPeak = std::max (removedPeak, std::abs (x));

        for (const int blockSize : { 2 * grace, grace, grace / 4 })
        {
            Rig blocks (s, 2, rate);
            const auto output = blocks.run (drums, blockSize);
            double largest = 0.0, difference = 0.0, energy = 0.0;
            for (size_t c = 0; c < 2; ++c)
                for (size_t i = 0; i < output[c].size(); ++i)
                {
                    const double d = output[c][i] - reference[c][i];
                    largest = std::max (largest, std::abs (d));
                    difference += d * d;
                    energy += reference[c][i] * reference[c][i];
                }
            SCOPED_TRACE (testing::Message() << rate << " Hz, blocks of " << blockSize);
            std::printf ("%.0f Hz, blocks of %d: largest %.3g (%.1f dB of the removed peak), %.1f dB of the removed energy\n", rate, blockSize,
                         largest, 20.0 * std::log10 (std::max (largest, 1e-300) / removedPeak), 10.0 * std::log10 (std::max (difference, 1e-300) / energy));
            if (blockSize > grace)
                EXPECT_EQ (largest, 0.0) << "bit for bit";
            else
                EXPECT_LE (largest, bound * removedPeak);
        }
    }
}

TEST (Engine, EachParameterOfTheTableSetsItsOwnSetting)
{
    // Every parameter in turn at its far end (a switch flipped): exactly its
    // own setting moves, and it is the engine's field of that name.
    using S = Engine::Settings;
    namespace ids = vantrel::ids;
    const std::map<std::string, std::function<double (const S&)>> namedFields {
        { ids::amount, [] (const S& s) { return s.amount; } }, { ids::shape, [] (const S& s) { return s.shape; } },
        { ids::restore, [] (const S& s) { return s.restore; } }, { ids::mix, [] (const S& s) { return s.mix; } },
        { ids::output, [] (const S& s) { return s.outputDb; } }, { ids::autoGain, [] (const S& s) { return (double) s.autoGain; } },
        { ids::delta, [] (const S& s) { return (double) s.delta; } }, { ids::character, [] (const S& s) { return (double) s.character; } },
        { ids::quality, [] (const S& s) { return (double) s.hq; } }, { ids::bypass, [] (const S& s) { return (double) s.bypass; } },
    };
    const auto& table = vantrel::parameterTable;
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& info = table[i];
        S s;
        const double far = info.defaultValue == info.high ? info.low : info.high;
        const double expected = info.isNumber() ? far : (double) (far >= vantrel::switchThreshold);
        s.set (i, far);
        for (size_t j = 0; j < table.size(); ++j)
            EXPECT_EQ (s.valueOf (j) != S {}.valueOf (j), i == j) << info.id << " moved " << table[j].id;
        EXPECT_EQ (s.valueOf (i), expected) << info.id;
        if (const auto named = namedFields.find (info.id); named != namedFields.end())
        {
            EXPECT_EQ (named->second (s), expected) << info.id << " reaches the field of its name";
        }
    }
}

TEST (Engine, ASwitchToHqSchedulesTheBlockItHappensInAsTheWholeBlock)
{
    // A switch from Live to HQ takes effect at the start of the block it
    // comes with, and the spectral thinner learns that block's length: the
    // output equals that of the same switch heard in one block, bit for bit
    // (blocks longer than the large frame's grace lose nothing).
    const int length = 48000;
    const auto input = noise (2, length);
    const auto runWith = [&] (int blockSize)
    {
        Engine::Settings s;
        s.hq = false;
        s.amount = 80.0;
        Rig rig (s);
        rig.engine.prepare (rate, 2, length);
        auto firstBlock = input;
        for (auto& channel : firstBlock)
            channel.resize (block);
        rig.run (firstBlock, block);   // a block in Live
        rig.engine.settings.hq = true;
        std::vector<std::vector<double>> rest (2);
        for (size_t c = 0; c < 2; ++c)
            rest[c].assign (input[c].begin() + block, input[c].end());
        return rig.run (rest, blockSize);
    };
    const auto whole = runWith (length - block), blocks = runWith (8192);
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < whole[c].size(); ++i)
            ASSERT_EQ (whole[c][i], blocks[c][i]) << "channel " << c << ", sample " << i;
}
