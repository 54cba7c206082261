// vantrel-render: the plug-in's own processor over audio files, driven in
// host blocks exactly as a host drives it.

#include "DemoMaterial.h"
#include "InputFile.h"
#include "OutputFiles.h"
#include "RenderOptions.h"
#include "Renderer.h"
#include "plugin/VantrelProcessor.h"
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

    struct Failure
    {
        std::string message;
    };

    [[noreturn]] void fail (const std::string& message) { throw Failure { message }; }

    juce::MemoryBlock readState (const std::string& path)
    {
        const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (path));
        juce::MemoryBlock block;
        if (! file.existsAsFile() || ! file.loadFileAsData (block))
            fail ("cannot read state '" + path + "'");
        // The plug-in ignores what it cannot read, as hosts expect; a user
        // who names a file wants to know.
        if (! VantrelProcessor::isSavedState (block.getData(), (int) block.getSize()))
            fail ("cannot read state '" + path + "': not a Vantrel state file");
        return block;
    }

    /** Writes through a temporary file beside the real target, renamed over
        it only when complete, so a failed or interrupted write never leaves
        a half-written file and a symbolic link keeps pointing at the file. */
    template <typename Write>
    void writeSafely (const OutputFile& file, Write&& write)
    {
        const juce::File target (file.target.string());
        juce::TemporaryFile temporary (target);
        const RemovedOnInterrupt cleanup (temporary.getFile().getFullPathName().toStdString());

        juce::String problem;
        {
            std::unique_ptr<juce::FileOutputStream> stream (temporary.getFile().createOutputStream());
            if (stream == nullptr || ! stream->openedOk())
                problem = stream != nullptr ? stream->getStatus().getErrorMessage() : "cannot create a file there";
            else if (const auto result = write (std::move (stream)); result.failed())
                problem = result.getErrorMessage();
        }
        if (problem.isEmpty() && ! temporary.overwriteTargetFileWithTemporary())
            problem = "it could not replace the file there";
        if (problem.isNotEmpty())
            fail ("cannot write '" + file.given + "': " + problem.toLowerCase().toStdString());
    }

    /** The audio format an output's name asks for, and the sample size it
        is written with: WAV as asked (32 is floating point), FLAC and AIFF
        in 16 or 24 bits (24 when 32 is asked for). Nothing else is written. */
    struct AudioFormatChoice
    {
        std::unique_ptr<juce::AudioFormat> format;
        int bits = 32;
        bool floatingPoint = false;
    };

    AudioFormatChoice audioFormatFor (const std::string& path, int bits)
    {
        constexpr int integerBitsMost = 24;
        const auto extension = juce::File::createFileWithoutCheckingPath (path).getFileExtension().toLowerCase();
        if (extension == ".wav" || extension == ".wave")
            return { std::make_unique<juce::WavAudioFormat>(), bits, bits == 32 };
        if (extension == ".flac")
            return { std::make_unique<juce::FlacAudioFormat>(), std::min (bits, integerBitsMost), false };
        if (extension == ".aif" || extension == ".aiff")
            return { std::make_unique<juce::AiffAudioFormat>(), std::min (bits, integerBitsMost), false };
        return {};
    }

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

    /** Integer formats cannot hold samples beyond full scale: how many
        were cut, and the largest of them. */
    struct Clipping
    {
        long long samples = 0;
        double peak = 0.0;

        void count (const juce::AudioBuffer<double>& audio, int numSamples) noexcept
        {
            for (int c = 0; c < audio.getNumChannels(); ++c)
                for (const double x : std::span (audio.getReadPointer (c), (size_t) numSamples))
                    if (std::abs (x) > 1.0)
                    {
                        ++samples;
                        peak = std::max (peak, std::abs (x));
                    }
        }
    };

    struct Rendered
    {
        Meter output;
        Clipping clipping;
        std::vector<LatencyStretch> latencies;
    };

    /** Lets the display analyser follow the render as the editor's timer
        would, 60 times per second of audio (at the end of the host block in
        which each sixtieth ends), and once more at the render's end, so that
        the picture shows the spectra of the render's last moments. */
    class AnalyserTicks
    {
    public:
        explicit AnalyserTicks (VantrelProcessor& p) : processor (p) {}

        void afterBlock (double seconds)
        {
            processed = seconds;
            if (processed - shown >= tick)
                refresh();
        }

        void atEnd()
        {
            if (processed > shown)
                refresh();
        }

    private:
        static constexpr double tick = 1.0 / 60.0;

        void refresh()
        {
            processor.getAnalyser().refresh (processed - shown);
            shown = processed;
        }

        VantrelProcessor& processor;
        double processed = 0.0, shown = 0.0;
    };

    /** Renders straight into the audio file, so that no more than a block
        of the audio is ever held, however long the input. */
    Rendered renderToFile (const OutputFile& file, VantrelProcessor& processor, AudioSource& input, const RenderOptions& options,
                           const AudioFormatChoice& choice, AnalyserTicks* ticks)
    {
        Rendered rendered { Meter (input.getSampleRate(), input.getNumChannels()), {}, {} };
        juce::AudioBuffer<float> samples (input.getNumChannels(), options.blockSize);

        writeSafely (file, [&] (std::unique_ptr<juce::FileOutputStream> stream)
        {
            auto* written = stream.get();
            std::unique_ptr<juce::AudioFormatWriter> writer (
                choice.format->createWriterFor (written, input.getSampleRate(), (unsigned int) input.getNumChannels(), choice.bits, {}, 0));
            if (writer == nullptr)
                return juce::Result::fail ("the " + choice.format->getFormatName() + " writer refused the format");
            stream.release();   // the writer owns it now

            bool allWritten = true;
            rendered.latencies = render (processor, input, options, [&] (const juce::AudioBuffer<double>& audio, int n)
            {
                rendered.output.add (audio, n);
                rendered.clipping.count (audio, n);
                for (int c = 0; c < audio.getNumChannels(); ++c)
                    for (int i = 0; i < n; ++i)
                        samples.setSample (c, i, (float) audio.getSample (c, i));
                allWritten = writer->writeFromAudioSampleBuffer (samples, 0, n) && allWritten;
            }, progressBar ((double) input.getLength() / input.getSampleRate()),
               ticks == nullptr ? std::function<void (double)>() : [ticks] (double seconds) { ticks->afterBlock (seconds); });
            if (ticks != nullptr)
                ticks->atEnd();

            writer->flush();
            if (const auto status = written->getStatus(); status.failed() || allWritten)
                return status;
            return juce::Result::fail ("the audio could not all be written");
        });
        return rendered;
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

    /** Says how many samples passed full scale, what became of them, and by
        how much to lower the output to keep them below it. */
    void warnOfClipping (const Clipping& clipping, const AudioFormatChoice& choice)
    {
        if (clipping.samples == 0)
            return;
        const double lowerBy = std::ceil (200.0 * std::log10 (clipping.peak)) / 10.0;
        if (choice.floatingPoint)
            std::fprintf (stderr, "vantrel-render: warning: %lld samples are above full scale; the 32-bit float file keeps them,"
                                  " but a fixed-point copy of it would clip them; lower --output-db by %.1f dB to keep them below\n",
                          clipping.samples, lowerBy);
        else
            std::fprintf (stderr, "vantrel-render: warning: %lld samples were above full scale and are clipped in the %d-bit file;"
                                  " lower --output-db by %.1f dB to keep them\n",
                          clipping.samples, choice.bits, lowerBy);
    }

    /** Every file the render will write, checked before any work: each can
        be written, and none is the input or another of them. */
    struct Outputs
    {
        OutputFile audio, state, snapshot;
    };

    /** Creates and removes a file beside the target, as the write will: a
        folder may allow it by its permissions and still refuse it (a
        read-only or virtual file system). */
    void checkCreatable (const OutputFile& file)
    {
        juce::TemporaryFile trial { juce::File (file.target.string()) };
        if (! trial.getFile().create())
            fail ("cannot write '" + file.given + "': cannot create a file there");
    }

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

    /** "4096 samples (85.3 ms)", or with a quality switch, each latency
        and where it starts. */
    std::string latencyText (const std::vector<LatencyStretch>& latencies, double sampleRate)
    {
        std::string text;
        char part[96];
        for (const auto& stretch : latencies)
        {
            if (stretch.start == 0)
                std::snprintf (part, sizeof (part), "%d samples (%.1f ms)", stretch.samples, stretch.samples * 1000.0 / sampleRate);
            else
                std::snprintf (part, sizeof (part), ", %d from %.3f s", stretch.samples, (double) stretch.start / sampleRate);
            text += part;
        }
        return text;
    }

    struct Summary
    {
        Measurement in, out;
        long long length;
        double sampleRate;
        int numChannels;
        std::vector<LatencyStretch> latencies;
    };

    /** A level in its unit, or "silent" for digital silence, whose level
        in decibels is only the meter's floor. */
    std::string levelText (const Measurement& measured, double level, const char* unit)
    {
        if (measured.energy <= 0.0)
            return "silent";
        char text[32];
        std::snprintf (text, sizeof (text), "%.1f %s", level, unit);
        return text;
    }

    void printSummary (const Summary& summary, bool raw, const std::string& path)
    {
        std::printf ("wrote %s\n", path.c_str());
        if (summary.length < 2)
        {
            std::printf ("  %lld sample%s: too short to measure\n", summary.length, summary.length == 1 ? "" : "s");
            return;
        }

        const auto& in = summary.in;
        const auto& out = summary.out;
        const bool anyLatency = std::any_of (summary.latencies.begin(), summary.latencies.end(), [] (const auto& s) { return s.samples > 0; });
        const char* compensation = ! anyLatency ? "" : raw ? " in the file" : summary.latencies.size() > 1 ? ", each stretch compensated" : ", compensated";

        std::printf ("  %.2f s, %.0f Hz, %d channel%s, latency %s%s\n", (double) summary.length / summary.sampleRate, summary.sampleRate,
                     summary.numChannels, summary.numChannels == 1 ? "" : "s", latencyText (summary.latencies, summary.sampleRate).c_str(),
                     compensation);
        std::printf ("  loudness %s in, %s out (K-weighted, ungated)\n", levelText (in, in.loudnessLufs, "LUFS").c_str(),
                     levelText (out, out.loudnessLufs, "LUFS").c_str());
        std::printf ("  peak %s in, %s out", levelText (in, in.peakDb, "dBFS").c_str(), levelText (out, out.peakDb, "dBFS").c_str());
        if (in.energy > 0.0 && out.energy > 0.0)
            std::printf ("; energy %+.1f dB", 10.0 * std::log10 (out.energy / in.energy));
        std::printf ("\n");
        for (const auto& [measured, side] : { std::pair { &in, "input" }, std::pair { &out, "output" } })
            if (measured->nonFinite > 0)
                std::printf ("  %lld samples of the %s were not numbers (NaN or infinite); the figures leave them out\n",
                             measured->nonFinite, side);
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
                                            options.snapshotFile.empty() ? nullptr : &ticks);
        warnOfClipping (rendered.clipping, format);
        if (! options.snapshotFile.empty())
            writeSnapshot (outputs.snapshot, processor, options);
        printSummary ({ source.result(), rendered.output.result(), source.getLength(), source.getSampleRate(), source.getNumChannels(),
                        rendered.latencies },
                      options.raw, options.output);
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
