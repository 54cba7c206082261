// The worst audio-block times of the plug-in in small host blocks (the
// arguments: rate and block; 64 samples at 192 kHz are 0.333 ms, 32 at
// 48 kHz 0.667 ms, the smallest hosts use there), with and without a new
// curve from the editor before every block, as dragging a curve point sends (from another thread, as the
// editor's message thread would). Reported in milliseconds of the
// audio thread's own CPU time (so that other work on this machine does not
// count): the worst block, the 99th percentile and the mean. Also the cost of
// evaluating a curve for the engine, the work kept off the audio thread.

#include "plugin/VantrelProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <thread>
#include <cmath>
#include <random>
#include <vector>

namespace
{
    constexpr int seconds = 5;
    constexpr int curveBlock = 64;   // for evaluating a curve, any block will do

    vantrel::Curve curveNumber (int n)
    {
        vantrel::Curve curve;
        curve.count = vantrel::Curve::maxPoints;
        for (int i = 0; i < curve.count; ++i)
            curve.points[(size_t) i] = { 40.0 * std::pow (2.0, i + 0.01 * (n % 100)), 0.2 + 0.3 * i, 1.0 };
        return curve;
    }

    double threadMilliseconds() noexcept
    {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return (double) now.tv_sec * 1e3 + (double) now.tv_nsec * 1e-6;
    }

    void blockTimes (benchmark::State& state, bool hq, bool curveEdits)
    {
        const auto rate = (double) state.range (0);
        const auto blockSize = (int) state.range (1);
        VantrelProcessor processor;
        auto* quality = processor.getParameterTree().getParameter ("quality");
        quality->setValueNotifyingHost (hq ? 1.0f : 0.0f);
        processor.prepareToPlay (rate, blockSize);

        std::mt19937 rng (1);
        std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        const int numBlocks = (int) (seconds * rate / blockSize);
        std::vector<double> milliseconds ((size_t) numBlocks);

        // The editor publishes curve b before the audio thread runs block b.
        std::atomic<int> published { -1 };
        std::thread editor ([&]
        {
            for (int b = 0; b < numBlocks; ++b)
            {
                if (curveEdits)
                    processor.setCurve (curveNumber (b));
                published.store (b);
            }
        });

        for (auto _ : state)
        {
            for (int b = 0; b < numBlocks; ++b)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                        block.setSample (c, i, noise (rng));
                while (published.load() < b)
                    std::this_thread::yield();

                const auto start = threadMilliseconds();
                processor.processBlock (block, midi);
                milliseconds[(size_t) b] = threadMilliseconds() - start;
            }
        }
        editor.join();

        std::sort (milliseconds.begin(), milliseconds.end());
        double sum = 0.0;
        for (const double ms : milliseconds)
            sum += ms;
        state.counters["worst_ms"] = milliseconds.back();
        state.counters["p99_ms"] = milliseconds[(size_t) (0.99 * (numBlocks - 1))];
        state.counters["mean_ms"] = sum / numBlocks;
        state.counters["block_ms"] = 1000.0 * blockSize / rate;
    }

    void BM_BlockTimeHq (benchmark::State& state) { blockTimes (state, true, false); }
    void BM_BlockTimeHqWithCurveEdits (benchmark::State& state) { blockTimes (state, true, true); }
    void BM_BlockTimeLive (benchmark::State& state) { blockTimes (state, false, false); }
    void BM_BlockTimeLiveWithCurveEdits (benchmark::State& state) { blockTimes (state, false, true); }

    // Evaluating a curve for every bin of every resolution and for the Live
    // bands: what the audio thread did for each edit before it was moved.
    void BM_CurveEvaluation (benchmark::State& state)
    {
        vantrel::Engine engine;
        engine.prepare ((double) state.range (0), 2, curveBlock);
        vantrel::Engine::CurveTables tables;
        engine.sizeCurveTables (tables);
        int n = 0;
        for (auto _ : state)
        {
            engine.fillCurveTables (curveNumber (n++), tables);
            benchmark::DoNotOptimize (tables.bins[0][1]);
        }
    }
}

BENCHMARK (BM_BlockTimeHq)->Args ({ 192000, 64 })->Args ({ 48000, 32 })->Args ({ 48000, 64 })->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_BlockTimeHqWithCurveEdits)->Args ({ 192000, 64 })->Args ({ 48000, 32 })->Args ({ 48000, 64 })->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_BlockTimeLive)->Args ({ 192000, 64 })->Args ({ 48000, 32 })->Args ({ 48000, 64 })->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_BlockTimeLiveWithCurveEdits)->Args ({ 192000, 64 })->Args ({ 48000, 32 })->Args ({ 48000, 64 })->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CurveEvaluation)->Arg (48000)->Arg (192000)->Unit (benchmark::kMicrosecond);
