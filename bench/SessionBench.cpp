// Many instances in one session, as a DAW runs them: N instances on N stereo
// tracks, two threads taking tracks from a shared counter, every track one
// block per cycle, 48 kHz, 20 s of programme. Each cycle's wall time, from
// its start to the end of its last track, as a share of the block: the mean,
// the 99th percentile, the worst and the share of cycles over the block
// (the host's deadline; a cycle over it is a dropout). Cycles run back to
// back, both threads spinning between them, so waking a thread costs
// nothing and only the plug-ins' work and memory traffic count.
//
// BM_Session runs a given N; BM_LargestSession finds the largest N with at
// most 0.1 % of cycles over the block. Vantrel in HQ with every instance's
// frame grid where a new one puts it (spread over the large hop) and with
// every instance at the stream's start; beside it ZaMultiCompX2 from
// Debian's zam-plugins, hosted through the framework's LV2 hosting (skipped
// where it is not installed).
//
//   build/bench/vantrel_session --benchmark_filter=Largest
//
// Judge it on a quiet machine: other work on the two cores shows as cycles
// over the block.

#include "plugin/VantrelProcessor.h"

#include <benchmark/benchmark.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <immintrin.h>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int seconds = 20;
    constexpr double allowedShareOver = 0.001;
    constexpr const char* peerUri = "urn:zamaudio:ZaMultiCompX2";

    enum class Kind { hqStaggered, hqAtStreamStart, peer };

    /** Bytes the process has taken from the heap, mapped blocks included. */
    double heapBytes()
    {
        const auto info = mallinfo2();
        return (double) (info.uordblks + info.hblkhd);
    }

    std::unique_ptr<juce::AudioPluginInstance> loadPeer (int block)
    {
        static juce::AudioPluginFormatManager formats;
        static juce::OwnedArray<juce::PluginDescription> types;
        if (formats.getNumFormats() == 0)
        {
            formats.addDefaultFormats();
            for (auto* format : formats.getFormats())
                if (format->getName() == "LV2")
                    format->findAllTypesForFile (types, peerUri);
        }
        if (types.isEmpty())
            return nullptr;
        juce::String error;
        return formats.createPluginInstance (*types[0], rate, block, error);
    }

    std::unique_ptr<juce::AudioProcessor> makeInstance (Kind kind, int block)
    {
        std::unique_ptr<juce::AudioProcessor> instance;
        if (kind == Kind::peer)
            instance = loadPeer (block);
        else
        {
            auto vantrel = std::make_unique<VantrelProcessor>();
            auto* quality = vantrel->getParameterTree().getParameter ("quality");
            quality->setValueNotifyingHost (quality->convertTo0to1 (1.0f));
            if (kind == Kind::hqAtStreamStart)
                vantrel->setGridPhase (0.0);
            instance = std::move (vantrel);
        }
        if (instance != nullptr)
        {
            instance->setPlayConfigDetails (2, 2, rate, block);
            instance->prepareToPlay (rate, block);
        }
        return instance;
    }

    /** A bass line with noise, looped: each track reads it from a point of
        its own, so no two tracks hear the same block. */
    juce::AudioBuffer<float> programme()
    {
        juce::AudioBuffer<float> audio (2, (int) rate * 10);
        std::mt19937 rng (1);
        std::uniform_real_distribution<float> noise (-0.05f, 0.05f);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto saw = (float) (2.0 * std::fmod (i * 98.0 / rate, 1.0) - 1.0);
            for (int c = 0; c < 2; ++c)
                audio.setSample (c, i, 0.3f * saw + noise (rng));
        }
        return audio;
    }

    struct Figures
    {
        double mean = 0, p99 = 0, worst = 0, shareOver = 0, bytesPerInstance = 0;
        bool finished = false;   // false: stopped once too many cycles were over
    };

    class Session
    {
    public:
        Session (Kind kind, int instances, int block) : blockLength (block)
        {
            const double heapBefore = heapBytes();
            for (int t = 0; t < instances; ++t)
                tracks.push_back ({ makeInstance (kind, block), juce::AudioBuffer<float> (2, block), (t * 7919 * block) % source.getNumSamples() });
            bytesPerInstance = (heapBytes() - heapBefore) / instances;
        }

        /** Runs the session's cycles; stops early once more than the allowed
            share of them was over the block, as N is then too large. */
        Figures run()
        {
            Figures figures;
            figures.bytesPerInstance = bytesPerInstance;
            const int cycles = (int) (seconds * rate / blockLength);
            const int allowedOver = (int) (allowedShareOver * cycles);
            const double blockSeconds = blockLength / rate;
            std::vector<double> shares;
            shares.reserve ((size_t) cycles);

            std::thread helper ([this] { helpUntilStopped(); });
            int over = 0;
            for (int cycle = 0; cycle < cycles && over <= allowedOver; ++cycle)
            {
                const auto start = std::chrono::steady_clock::now();
                nextTrack.store (0, std::memory_order_relaxed);
                tracksDone.store (0, std::memory_order_relaxed);
                cycleNumber.fetch_add (1, std::memory_order_release);
                processTracks();
                while (tracksDone.load (std::memory_order_acquire) < (int) tracks.size())
                    _mm_pause();
                const auto share = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() / blockSeconds;
                shares.push_back (share);
                over += share > 1.0 ? 1 : 0;
            }
            stopped.store (true, std::memory_order_release);
            helper.join();

            figures.finished = over <= allowedOver;
            figures.shareOver = (double) over / (double) shares.size();
            for (const double share : shares)
                figures.mean += share / (double) shares.size();
            std::sort (shares.begin(), shares.end());
            figures.p99 = shares[(size_t) (0.99 * (double) (shares.size() - 1))];
            figures.worst = shares.back();
            return figures;
        }

    private:
        struct Track
        {
            std::unique_ptr<juce::AudioProcessor> plugin;
            juce::AudioBuffer<float> block;
            int position;   // where in the programme its next block starts
        };

        void helpUntilStopped()
        {
            int seen = 0;
            while (! stopped.load (std::memory_order_acquire))
            {
                if (cycleNumber.load (std::memory_order_acquire) == seen)
                {
                    _mm_pause();
                    continue;
                }
                ++seen;
                processTracks();
            }
        }

        void processTracks()
        {
            juce::MidiBuffer midi;
            for (;;)
            {
                const auto t = (size_t) nextTrack.fetch_add (1, std::memory_order_relaxed);
                if (t >= tracks.size())
                    return;
                auto& track = tracks[t];
                for (int c = 0; c < 2; ++c)
                    track.block.copyFrom (c, 0, source, c, track.position, blockLength);
                track.position = (track.position + blockLength) % (source.getNumSamples() - blockLength);
                track.plugin->processBlock (track.block, midi);
                tracksDone.fetch_add (1, std::memory_order_release);
            }
        }

        const juce::AudioBuffer<float> source = programme();
        const int blockLength;
        std::vector<Track> tracks;
        double bytesPerInstance = 0;
        std::atomic<int> cycleNumber { 0 }, nextTrack { 0 }, tracksDone { 0 };
        std::atomic<bool> stopped { false };
    };

    Figures measure (Kind kind, int instances, int block)
    {
        Session session (kind, instances, block);
        return session.run();
    }

    bool canMake (benchmark::State& state, Kind kind)
    {
        if (kind != Kind::peer || loadPeer (64) != nullptr)
            return true;
        state.SkipWithError ("ZaMultiCompX2 is not installed (Debian's zam-plugins)");
        return false;
    }

    void report (benchmark::State& state, const Figures& figures, int block)
    {
        state.counters["mean"] = figures.mean;
        state.counters["p99"] = figures.p99;
        state.counters["worst"] = figures.worst;
        state.counters["over_%"] = 100.0 * figures.shareOver;
        state.counters["MB_each"] = figures.bytesPerInstance / 1e6;
        state.counters["block"] = block;
    }

    void BM_Session (benchmark::State& state, Kind kind)
    {
        const auto block = (int) state.range (0), instances = (int) state.range (1);
        if (! canMake (state, kind))
            return;
        Figures figures;
        for (auto _ : state)
            figures = measure (kind, instances, block);
        report (state, figures, block);
        state.counters["N"] = instances;
    }

    /** The largest N with at most 0.1 % of cycles over: doubling until a
        session fails, then halving the interval. */
    void BM_LargestSession (benchmark::State& state, Kind kind)
    {
        const auto block = (int) state.range (0);
        if (! canMake (state, kind))
            return;
        int largest = 0;
        Figures atLargest;
        for (auto _ : state)
        {
            auto holds = [&] (int n)
            {
                const auto figures = measure (kind, n, block);
                if (figures.finished && n > largest)
                {
                    largest = n;
                    atLargest = figures;
                }
                return figures.finished;
            };
            int good = 0, bad = 8;
            while (holds (bad))
                good = std::exchange (bad, bad * 2);
            while (good > 0 && bad - good > 1)
            {
                const int middle = (good + bad) / 2;
                (holds (middle) ? good : bad) = middle;
            }
        }
        report (state, atLargest, block);
        state.counters["largest_N"] = largest;
    }
}

BENCHMARK_CAPTURE (BM_Session, hq_staggered, Kind::hqStaggered)->Args ({ 128, 1 })->Args ({ 128, 8 })->Args ({ 128, 64 })->Args ({ 64, 64 })->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK_CAPTURE (BM_Session, hq_at_stream_start, Kind::hqAtStreamStart)->Args ({ 128, 1 })->Args ({ 128, 8 })->Args ({ 128, 64 })->Args ({ 64, 64 })->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK_CAPTURE (BM_Session, zamulticompx2, Kind::peer)->Args ({ 128, 1 })->Args ({ 128, 8 })->Args ({ 128, 64 })->Args ({ 64, 64 })->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK_CAPTURE (BM_LargestSession, hq_staggered, Kind::hqStaggered)->Arg (128)->Arg (64)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK_CAPTURE (BM_LargestSession, hq_at_stream_start, Kind::hqAtStreamStart)->Arg (128)->Arg (64)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK_CAPTURE (BM_LargestSession, zamulticompx2, Kind::peer)->Arg (128)->Arg (64)->Iterations (1)->Unit (benchmark::kSecond);
