// Speed of the signal chain, as seconds of audio per CPU second
// ("audio_s_per_cpu_s"): 100 means a hundred times real time on one core.

#include "dsp/Engine.h"
#include "dsp/RealFft.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int channels = 2;

    // A pitched tone with overtones and a little noise-like detuning, so the
    // thinners have something to track and to remove.
    std::vector<std::vector<double>> programme (int length)
    {
        std::vector<std::vector<double>> audio (channels, std::vector<double> ((size_t) length));
        for (int i = 0; i < length; ++i)
        {
            double v = 0.0;
            for (int h = 1; h <= 12; ++h)
                v += std::sin (2.0 * std::numbers::pi * 110.0 * h * (1.0 + 0.0007 * h) * i / rate) / h;
            audio[0][(size_t) i] = 0.2 * v;
            audio[1][(size_t) i] = 0.18 * v;
        }
        return audio;
    }

    void reportRealTime (benchmark::State& state, int samplesPerIteration)
    {
        state.counters["audio_s_per_cpu_s"] = benchmark::Counter (
            samplesPerIteration / rate, benchmark::Counter::kIsIterationInvariantRate);
    }

    void engineAt (benchmark::State& state, bool hq)
    {
        const int blockSize = (int) state.range (0);
        vantrel::Engine engine;
        engine.settings.hq = hq;
        engine.settings.amount = 60.0;
        engine.prepare (rate, channels, blockSize);

        const auto source = programme (blockSize);
        auto work = source;
        double* pointers[channels] = { work[0].data(), work[1].data() };

        for (auto _ : state)
        {
            work = source;
            engine.process (pointers, blockSize);
            benchmark::DoNotOptimize (work[0][0]);
        }
        reportRealTime (state, blockSize);
    }

    void BM_EngineHq (benchmark::State& state) { engineAt (state, true); }
    void BM_EngineLive (benchmark::State& state) { engineAt (state, false); }

    void BM_RealFftForward (benchmark::State& state)
    {
        const int n = (int) state.range (0);
        vantrel::RealFft fft (n);
        std::vector<double> x ((size_t) n, 0.25), re ((size_t) n / 2 + 1), im ((size_t) n / 2 + 1);
        for (auto _ : state)
        {
            fft.forward (x.data(), re.data(), im.data());
            benchmark::DoNotOptimize (re[1]);
        }
    }
}

BENCHMARK (BM_EngineHq)->Arg (64)->Arg (512);
BENCHMARK (BM_EngineLive)->Arg (64)->Arg (512);
BENCHMARK (BM_RealFftForward)->Arg (256)->Arg (1024)->Arg (4096)->Arg (16384);
