// Speed of the signal chain, as seconds of audio per CPU second
// ("audio_s_per_cpu_s"): 100 means a hundred times real time on one core.

#include "dsp/Engine.h"
#include "dsp/RealFft.h"
#include "PitchedTone.h"
#include "tests/common/FlushDenormals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int channels = 2;

    // Returns one vector per channel, each `length` samples long; the right one is the left
    // scaled, so the two are fully correlated.
    std::vector<std::vector<double>> programme (int length)
    {
        const auto left = vantrel::bench::pitchedTone (length, rate);
        auto right = left;
        for (auto& v : right)
            v *= vantrel::bench::rightChannelGain;
        return { left, right };
    }

    // The counter multiplies the audio seconds of one iteration by the iteration count and divides
    // by CPU time, as no benchmark here asks for wall-clock time. A 512-sample block is 10.67 ms
    // of audio, so 0.1 ms of CPU per block reads as about 107.
    void reportRealTime (benchmark::State& state, int samplesPerIteration)
    {
        state.counters["audio_s_per_cpu_s"] = benchmark::Counter (
            samplesPerIteration / rate, benchmark::Counter::kIsIterationInvariantRate);
    }

    void engineAt (benchmark::State& state, bool hq, double restore)
    {
        // As in the plug-in, denormals are flushed while the engine runs.
        const vantrel::test::ScopedFlushDenormals flush;

        const int blockSize = (int) state.range (0);
        vantrel::Engine engine;
        engine.settings.hq = hq;
        engine.settings.amount = 60.0;
        engine.settings.restore = restore;
        engine.prepare (rate, channels, blockSize);

        // Two seconds of programme, played block by block in a loop.
        const int length = (int) rate * 2 / blockSize * blockSize;
        // Integer division has cut the length to whole blocks (95744 samples, or 187 blocks, for
        // 512), so the copy below never reads past the end and the position wraps to exactly 0.
        const auto source = programme (length);
        std::vector<std::vector<double>> work (channels, std::vector<double> ((size_t) blockSize));
        // These point into `work`, whose vectors must not be resized while the loop runs.
        double* pointers[channels] = { work[0].data(), work[1].data() };
        int position = 0;

        for (auto _ : state)
        {
            // The engine overwrites its buffers, so each block is copied in afresh; otherwise it
            // would process its own output. The copy is timed too.
            for (size_t c = 0; c < channels; ++c)
                std::copy_n (source[c].begin() + position, blockSize, work[c].begin());
            engine.process (pointers, blockSize);
            benchmark::DoNotOptimize (work[0][0]);
            position = (position + blockSize) % length;
        }
        reportRealTime (state, blockSize);
    }

    void BM_EngineHq (benchmark::State& state) { engineAt (state, true, 0.0); }
    void BM_EngineLive (benchmark::State& state) { engineAt (state, false, 0.0); }
    void BM_EngineHqRestore (benchmark::State& state) { engineAt (state, true, 100.0); }
    void BM_EngineLiveRestore (benchmark::State& state) { engineAt (state, false, 100.0); }

    // A real transform of n samples has n / 2 + 1 bins, 129 for 256, which sizes both outputs.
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

// For the engine benchmarks the argument is the block size in samples.
BENCHMARK (BM_EngineHq)->Arg (64)->Arg (512);
BENCHMARK (BM_EngineLive)->Arg (64)->Arg (512);
BENCHMARK (BM_EngineHqRestore)->Arg (512);
BENCHMARK (BM_EngineLiveRestore)->Arg (512);
// Here it is the transform length.
BENCHMARK (BM_RealFftForward)->Arg (256)->Arg (1024)->Arg (4096)->Arg (16384);
