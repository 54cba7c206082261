// vantrel-render: the plug-in's own processor over audio files, driven in
// host blocks exactly as a host drives it.

#include "Batch.h"
#include "DemoMaterial.h"
#include "FileRender.h"
#include "InputFile.h"
#include "ui/VantrelView.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <span>
#include <unistd.h>

using namespace vantrel::render;

namespace
{
    constexpr const char* version = JucePlugin_VersionString;
    constexpr double progressAfterSeconds = 1.0;
    constexpr double demoRate = 48000.0;

    std::function<void (double)> progressBar (double seconds)
    {
        if (seconds < progressAfterSeconds || ! isatty (STDERR_FILENO))
            return {};

        return [shown = -1] (double done) mutable
        {
            constexpr int width = 40;
            const int filled = (int) (done * width);
            if (filled == shown)
                return;
            shown = filled;
            std::fprintf (stderr, "\r[%s%s] %3d%%", std::string ((size_t) filled, '#').c_str(),
                          std::string ((size_t) (width - filled), ' ').c_str(), (int) (done * 100));
            if (filled == width)
                std::fprintf (stderr, "\n");
        };
    }

    void writeSnapshot (const OutputFile& file, VantrelProcessor& processor, const RenderOptions& options)
    {
        if (options.darkTheme)
            processor.darkTheme = *options.darkTheme;   // this picture only; the preference is left alone

        VantrelView view (processor);
        const float scale = options.snapshotScale;
        juce::Image image (juce::Image::RGB, juce::roundToInt (960.0f * scale), juce::roundToInt (600.0f * scale), true);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            view.paintEntireComponent (g, true);
        }

        writeSafely (file, [&] (std::unique_ptr<juce::FileOutputStream> stream)
        {
            juce::PNGImageFormat().writeImageToStream (image, *stream);
            stream->flush();
            return stream->getStatus();
        });
    }

    void writeState (const OutputFile& file, VantrelProcessor& processor)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        writeSafely (file, [&] (std::unique_ptr<juce::FileOutputStream> stream)
        {
            stream->write (state.getData(), state.getSize());
            stream->flush();
            return stream->getStatus();
        });
    }

    /** Every file the render will write, checked before any work: each can
        be written, and none is the input or another of them. */
    struct Outputs
    {
        OutputFile audio, state, snapshot;
    };

    Outputs checkOutputs (const RenderOptions& options)
    {
        Outputs outputs;
        auto check = [&] (const std::string& path, OutputFile& file, const char* what)
        {
            if (path.empty())
                return;
            if (const auto problem = checkWritable (path, file); ! problem.empty())
                fail (problem);
            if (! options.demo && sameFile (file.target, options.input))
                fail ("cannot write '" + path + "': it is the input; the " + what + " must go to another file");
            checkCreatable (file);
        };
        check (options.output, outputs.audio, "output");
        if (! audioFormatFor (options.output, options.bits).format)
            fail ("cannot write '" + options.output + "': only WAV, FLAC and AIFF files can be written (.wav, .flac, .aiff)");
        check (options.saveStateFile, outputs.state, "saved state");
        check (options.snapshotFile, outputs.snapshot, "picture");
        if (! options.snapshotFile.empty()
            && ! juce::File::createFileWithoutCheckingPath (options.snapshotFile).hasFileExtension ("png"))
            fail ("cannot write '" + options.snapshotFile + "': the picture is a PNG file, and its name must end in .png");

        const std::pair<const OutputFile*, const OutputFile*> pairs[] {
            { &outputs.state, &outputs.audio }, { &outputs.snapshot, &outputs.audio }, { &outputs.snapshot, &outputs.state } };
        for (const auto& [a, b] : pairs)
            if (! a->given.empty() && ! b->given.empty() && sameFile (a->target, b->target))
                fail ("cannot write '" + a->given + "' and '" + b->given + "' to the same file");
        return outputs;
    }

    /** The input file, or the demo material in memory. */
    struct Input
    {
        juce::AudioBuffer<double> demo;
        std::unique_ptr<AudioSource> source;
    };

    Input openInput (const RenderOptions& options)
    {
        Input input;
        if (options.demo)
        {
            input.demo = demoMaterial (demoRate);
            input.source = std::make_unique<BufferSource> (input.demo, demoRate);
            return input;
        }
        auto opened = InputFile::open (options.input);
        if (opened.file == nullptr)
            fail ("cannot read '" + options.input + "': " + opened.problem);
        input.source = std::move (opened.file);
        return input;
    }

    int run (const RenderOptions& options)
    {
        if (options.help)
        {
            std::printf ("%s", usage().c_str());
            return 0;
        }
        if (options.version)
        {
            std::printf ("vantrel-render %s\n", version);
            return 0;
        }

        if (options.isBatch())
            return runBatch (options);

        const auto outputs = checkOutputs (options);
        const auto input = openInput (options);
        const auto state = options.stateFile.empty() ? juce::MemoryBlock() : readState (options.stateFile);
        MeteredSource source (*input.source);

        const double duration = (double) source.getLength() / source.getSampleRate();
        for (const auto& event : options.automation)
            if (event.seconds >= duration)
                std::fprintf (stderr, "vantrel-render: warning: --automate at %g s is after the input's end (%.2f s); it has no effect\n",
                              event.seconds, duration);

        VantrelProcessor processor;
        configure (processor, options, source.getNumChannels(), options.stateFile.empty() ? nullptr : &state);
        if (! options.saveStateFile.empty())
            writeState (outputs.state, processor);

        const auto format = audioFormatFor (options.output, options.bits);
        AnalyserTicks ticks (processor);
        const auto rendered = renderToFile (outputs.audio, processor, source, options, format,
                                            progressBar ((double) source.getLength() / source.getSampleRate()),
                                            options.snapshotFile.empty() ? nullptr : &ticks);
        if (const auto warning = clippingWarning (rendered.clipping, format); ! warning.empty())
            std::fprintf (stderr, "vantrel-render: %s\n", warning.c_str());
        if (! options.snapshotFile.empty())
            writeSnapshot (outputs.snapshot, processor, options);
        std::printf ("%s", summaryText ({ source.result(), rendered.output.result(), source.getLength(), source.getSampleRate(), source.getNumChannels(),
                        rendered.latencies },
                      options.raw, options.output).c_str());
        if (! options.snapshotFile.empty())
            std::printf ("wrote %s\n", options.snapshotFile.c_str());
        return 0;
    }
}

int main (int argc, char** argv)
{
    const auto parsed = parseOptions (std::vector<std::string> (argv + 1, argv + argc));
    if (! parsed.options)
    {
        std::fprintf (stderr, "vantrel-render: %s\n", parsed.error.c_str());
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    try
    {
        return run (*parsed.options);
    }
    catch (const Failure& failure)
    {
        std::fprintf (stderr, "vantrel-render: %s\n", failure.message.c_str());
        return 1;
    }
}
