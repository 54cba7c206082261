// The renderer over four files of 20 s each (48 kHz stereo noise, HQ), one
// job at a time and two at once, in one process as vantrel-render runs them,
// and one at a time to a loudness target (a first pass kept in a temporary
// file, then the file written at its gain).
// Wall-clock time: on two cores, two jobs should take at most 0.6 of one;
// a loudness target at most 1.6 times a plain render.
// The headline counter is seconds of audio per second.
//   build/bench/vantrel_batch

#include "tools/Batch.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>

namespace
{
    constexpr int files = 4, secondsEach = 20, rate = 48000;
    constexpr double podcastLufs = -16.0;

    /** The inputs, written once into a folder of their own. */
    struct Inputs
    {
        Inputs()
        {
            folder.createDirectory();
            juce::Random random (20261217);
            juce::AudioBuffer<float> second (2, rate);
            for (int f = 0; f < files; ++f)
            {
                const auto file = folder.getChildFile ("in-" + juce::String (f) + ".wav");
                std::unique_ptr<juce::AudioFormatWriter> writer (
                    juce::WavAudioFormat().createWriterFor (file.createOutputStream().release(), rate, 2, 24, {}, 0));
                for (int s = 0; s < secondsEach; ++s)
                {
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < rate; ++i)
                            second.setSample (c, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
                    writer->writeFromAudioSampleBuffer (second, 0, rate);
                }
                paths.push_back (file.getFullPathName().toStdString());
            }
            folder.getChildFile ("out").createDirectory();
        }

        ~Inputs() { folder.deleteRecursively(); }

        juce::File folder = juce::File::createTempFile ("vantrel-batch-bench");
        std::vector<std::string> paths;
    };

    void batch (benchmark::State& state)
    {
        static const Inputs inputs;
        vantrel::render::RenderOptions options;
        options.inputs = inputs.paths;
        options.outDir = inputs.folder.getChildFile ("out").getFullPathName().toStdString();
        options.jobs = (int) state.range (0);
        if (state.range (1) != 0)
            options.loudness = vantrel::render::LoudnessTarget { podcastLufs };
        options.overwrite = true;
        options.quiet = true;

        vantrel::render::Console console;
        for (auto _ : state)
            if (vantrel::render::runBatch (options, console) != 0)
                state.SkipWithError ("the batch failed");

        state.counters["audio_s_per_s"] = benchmark::Counter ((double) files * secondsEach, benchmark::Counter::kIsIterationInvariantRate);
    }
}

// {jobs, to a loudness target}
BENCHMARK (batch)->Args ({ 1, 0 })->Args ({ 2, 0 })->Args ({ 1, 1 })->Unit (benchmark::kSecond)->UseRealTime()->Iterations (3);
