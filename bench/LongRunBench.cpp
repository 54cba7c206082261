// One hour of generated programme through the engine, in HQ and in Live, with
// slow automation, as a long session would run it: the output must stay
// finite, the auto-gain factor within its range, and the last minute must
// cost no more CPU than the first (no state that slowly fills with denormals
// or grows). Run by hand: build/bench/vantrel_long_run (about ten minutes).
//
// The cost of a minute is the median time of its blocks: on a shared machine
// a whole minute's total picks up whatever else ran meanwhile, while the
// median block is what the engine itself costs. Ten minutes at each end are
// compared (after a first minute of warming up), the same music and
// automation at both ends, so a slow drift of the machine weighs less.

#include "dsp/Engine.h"
#include "tests/common/FlushDenormals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    constexpr int minute = 60 * (int) rate;
    constexpr int minutes = 60;
    constexpr int minutesCompared = 10;

    /** Endless programme: a bass and two voices changing note every two
        seconds, a little noise, and a softly clipped pulse. The notes repeat
        every two minutes, so the minutes compared play the same music. */
    class Programme
    {
    public:
        void fill (double* left, double* right, int n)
        {
            for (int i = 0; i < n; ++i, ++sample)
            {
                if (sample % (2 * (int) rate) == 0)
                    nextNotes();

                double v = 0.0;
                for (size_t k = 0; k < phases.size(); ++k)
                {
                    phases[k] += steps[k];
                    phases[k] -= std::floor (phases[k]);
                    v += (2.0 * phases[k] - 1.0) * gains[k];   // sawtooth
                }
                const double beat = std::fmod ((double) sample / rate, 0.5);
                v += std::tanh (3.0 * std::sin (2.0 * std::numbers::pi * 55.0 * beat) * std::exp (-beat * 10.0)) * 0.2;
                v += noise (rng) * 0.01;
                left[i] = v;
                right[i] = 0.9 * v;
            }
        }

    private:
        void nextNotes()
        {
            constexpr long long notesPerCycle = 60;   // two minutes of two-second notes
            const auto index = (sample / (2 * (long long) rate)) % notesPerCycle;
            const double roots[] { 55.0, 220.0, 330.0 };
            for (size_t k = 0; k < steps.size(); ++k)
                steps[k] = roots[k] * std::pow (2.0, (double) ((index * (7 + 5 * (long long) k)) % 12) / 12.0) / rate;
        }

        std::mt19937 rng { 2026 };
        std::normal_distribution<double> noise { 0.0, 1.0 };
        std::vector<double> phases { 0.0, 0.0, 0.0 }, steps { 0.0, 0.0, 0.0 };
        std::vector<double> gains { 0.25, 0.12, 0.1 };
        long long sample = 0;
    };

    double seconds()
    {
        return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    double median (std::vector<double> values)
    {
        const auto middle = values.begin() + (std::ptrdiff_t) values.size() / 2;
        std::nth_element (values.begin(), middle, values.end());
        return *middle;
    }

    void hour (benchmark::State& state, bool hq)
    {
        const vantrel::test::ScopedFlushDenormals flush;

        for (auto _ : state)
        {
            vantrel::Engine engine;
            engine.settings.hq = hq;
            engine.prepare (rate, 2, block);

            Programme programme;
            std::vector<double> left (block), right (block);
            double* channels[] { left.data(), right.data() };

            double firstMinute = 0.0, lastMinute = 0.0, lowestGain = 16.0, highestGain = 0.5;
            bool finite = true;
            std::vector<double> blockTimes;
            blockTimes.reserve (minute / block + 1);

            for (int m = 0; m < minutes; ++m)
            {
                blockTimes.clear();
                for (int done = 0; done < minute; done += block)
                {
                    // Slow automation: Amount and Shape sweep over two minutes,
                    // so the first and the last minute measured see the same.
                    const double phase = (m * minute + done) / (2.0 * minute);
                    engine.settings.amount = 50.0 + 50.0 * std::sin (2.0 * std::numbers::pi * phase);
                    engine.settings.shape = 50.0 + 50.0 * std::cos (2.0 * std::numbers::pi * phase);
                    engine.settings.restore = m % 2 == 0 ? 0.0 : 60.0;

                    programme.fill (left.data(), right.data(), block);
                    const double start = seconds();
                    engine.process (channels, block);
                    blockTimes.push_back (seconds() - start);

                    finite = finite && std::isfinite (left[0]) && std::isfinite (right[block - 1]);
                    lowestGain = std::min (lowestGain, engine.getAutoGainFactor());
                    highestGain = std::max (highestGain, engine.getAutoGainFactor());
                }
                const double spent = median (blockTimes) * (double) blockTimes.size();
                if (m >= 1 && m <= minutesCompared)
                    firstMinute += spent / minutesCompared;
                if (m >= minutes - minutesCompared)
                    lastMinute += spent / minutesCompared;
            }

            state.counters["first_minutes_s"] = firstMinute;
            state.counters["last_minutes_s"] = lastMinute;
            state.counters["last_over_first"] = lastMinute / firstMinute;
            state.counters["auto_gain_min"] = lowestGain;
            state.counters["auto_gain_max"] = highestGain;
            state.counters["finite"] = finite ? 1.0 : 0.0;
        }
    }

    void BM_HourHq (benchmark::State& state) { hour (state, true); }
    void BM_HourLive (benchmark::State& state) { hour (state, false); }
}

BENCHMARK (BM_HourHq)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK (BM_HourLive)->Iterations (1)->Unit (benchmark::kSecond);
