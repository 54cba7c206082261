// Speed of this tree's engine against another revision's, in one process.
// This machine's speed drifts between runs by as much as a factor of two, so
// the two engines take turns of 50 ms of audio and each keeps its own count;
// the ratio is then fair even when the figures themselves wander. The output
// is compared in a separate, untimed run.
// Built by scripts/compare-speed.sh, which supplies the other revision's
// engine under the namespace vantrel_base.

#define vantrel vantrel_base
#include VANTREL_BASE_ENGINE
#undef vantrel
#include "dsp/Engine.h"
#include "PitchedTone.h"

#include "tests/common/FlushDenormals.h"
#include "tests/common/Signals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr double recordedSeconds = 4.0;

    int recordedBlocks (int block) { return (int) (recordedSeconds * rate) / block; }

    /** How far this tree's output is from the other's: the largest sample
        difference, and the difference's RMS relative to the output's. */
    void printDifference (const std::vector<double>& base, const std::vector<double>& current)
    {
        double largest = 0.0, difference = 0.0, signal = 0.0;
        for (size_t i = 0; i < std::min (base.size(), current.size()); ++i)
        {
            const double d = current[i] - base[i];
            largest = std::max (largest, std::abs (d));
            difference += d * d;
            signal += base[i] * base[i];
        }
        if (largest == 0.0)
            std::printf ("  output identical, sample for sample\n");
        else
            std::printf ("  largest output difference %.3g, relative RMS %.1f dB\n", largest,
                         10.0 * std::log10 (difference / std::max (signal, 1e-300)));
    }

    double threadSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
    }

    template <typename Engine>
    struct Runner
    {
        Runner (bool hq, double restore, int blockSize, const std::vector<double>& programmeToPlay)
            : source (programmeToPlay), left ((size_t) blockSize), right ((size_t) blockSize), block (blockSize)
        {
            engine.settings.hq = hq;
            engine.settings.amount = 60.0;
            engine.settings.restore = restore;
            engine.prepare (rate, 2, block);
        }

        /** Runs `blocks` blocks, timed; keeps nothing of the output. */
        void play (int blocks)
        {
            const double start = threadSeconds();
            for (int b = 0; b < blocks; ++b)
                processBlock();
            cpuSeconds += threadSeconds() - start;
            audioSeconds += blocks * block / rate;
        }

        /** Runs `blocks` blocks untimed and keeps their output: growing the
            record allocates and touches fresh pages, which would otherwise
            be timed as the engine's, and unevenly between the two. */
        void record (int blocks)
        {
            for (int b = 0; b < blocks; ++b)
            {
                processBlock();
                output.insert (output.end(), left.begin(), left.end());
                output.insert (output.end(), right.begin(), right.end());
            }
        }

        void processBlock()
        {
            for (size_t i = 0; i < (size_t) block; ++i)
            {
                left[i] = source[position + i];
                right[i] = vantrel::bench::rightChannelGain * source[position + i];
            }
            double* channels[] = { left.data(), right.data() };
            engine.process (channels, block);
            position = (position + (size_t) block) % source.size();
        }

        Engine engine;
        const std::vector<double>& source;
        std::vector<double> left, right;
        std::vector<double> output;   // what `record` kept, block by block, left then right
        int block;
        size_t position = 0;
        double cpuSeconds = 0.0, audioSeconds = 0.0;
    };

    double cpuPerAudio (double cpuSeconds, double audioSeconds) { return cpuSeconds / audioSeconds; }

    /** One quality at one block size: both engines at Restore 0 and 100, the
        four taking turns, so Restore's added cost (100 against 0) is
        measured under the same conditions as the speeds. */
    void compare (bool hq, int block, double seconds)
    {
        const auto source = vantrel::bench::pitchedTone ((int) rate * 2 / block * block, rate);
        constexpr double restores[] { 0.0, 100.0 };
        Runner<vantrel_base::Engine> base[] { { hq, restores[0], block, source }, { hq, restores[1], block, source } };
        Runner<vantrel::Engine> current[] { { hq, restores[0], block, source }, { hq, restores[1], block, source } };

        // Turns of about 50 ms of audio, and who goes first alternates too.
        const int turn = std::max (1, (int) (0.05 * rate / block));
        for (bool baseFirst = true; base[0].audioSeconds < seconds; baseFirst = ! baseFirst)
            for (size_t r = 0; r < 2; ++r)
            {
                if (baseFirst)
                    base[r].play (turn);
                current[r].play (turn);
                if (! baseFirst)
                    base[r].play (turn);
            }

        for (size_t r = 0; r < 2; ++r)
        {
            std::printf ("%-4s restore %3.0f block %4d: base %6.1f x, this tree %6.1f x real time, speed-up %.2f\n",
                         hq ? "HQ" : "Live", restores[r], block, base[r].audioSeconds / base[r].cpuSeconds,
                         current[r].audioSeconds / current[r].cpuSeconds,
                         cpuPerAudio (base[r].cpuSeconds, base[r].audioSeconds) / cpuPerAudio (current[r].cpuSeconds, current[r].audioSeconds));
            std::printf ("                        ");

            // The output from the start, by fresh engines.
            Runner<vantrel_base::Engine> baseRecord (hq, restores[r], block, source);
            Runner<vantrel::Engine> currentRecord (hq, restores[r], block, source);
            baseRecord.record (recordedBlocks (block));
            currentRecord.record (recordedBlocks (block));
            printDifference (baseRecord.output, currentRecord.output);
        }

        auto addedCost = [] (const auto& runners)
        {
            return cpuPerAudio (runners[1].cpuSeconds, runners[1].audioSeconds) - cpuPerAudio (runners[0].cpuSeconds, runners[0].audioSeconds);
        };
        const double baseCost = addedCost (base), currentCost = addedCost (current);
        std::printf ("%-4s Restore's added cost, block %4d: base %.2f ms, this tree %.2f ms per second of audio, %+.0f %%\n",
                     hq ? "HQ" : "Live", block, 1000.0 * baseCost, 1000.0 * currentCost, 100.0 * (currentCost / baseCost - 1.0));
    }

    /** Both engines over the test signals, untimed: the same output? */
    void compareOnTestSignals()
    {
        constexpr int length = (int) (3 * rate);
        const auto noise = vantrel::test::whiteNoise (length, 7, 0.3);
        auto clipped = vantrel::test::sum (vantrel::test::sawtooth (147.0, rate, length, 0.6), vantrel::test::sine (1330.0, rate, length, 0.3));
        for (auto& v : clipped)
            v = std::tanh (2.5 * v);
        const std::pair<const char*, const std::vector<double>*> signals[] { { "white noise", &noise }, { "soft-clipped tones", &clipped } };

        for (const auto& [name, signal] : signals)
            for (const bool hq : { true, false })
                for (const bool character : { false, true })
                {
                    Runner<vantrel_base::Engine> base (hq, 100.0, 37, *signal);
                    Runner<vantrel::Engine> current (hq, 100.0, 37, *signal);
                    base.engine.settings.character = current.engine.settings.character = character;
                    const int blocks = length / 37;
                    base.record (blocks);
                    current.record (blocks);
                    std::printf ("%-18s %-4s %-9s restore 100 block 37:", name, hq ? "HQ" : "Live", character ? "Character" : "Clean");
                    printDifference (base.output, current.output);
                }
    }
}

int main()
{
    const vantrel::test::ScopedFlushDenormals flush;
    for (const bool hq : { true, false })
        for (const int block : { 512, 64 })
            compare (hq, block, 8.0);
    compareOnTestSignals();
}
