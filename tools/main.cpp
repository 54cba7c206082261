// vantrel-render: the plug-in's own processor over audio files, driven in
// host blocks exactly as a host drives it.

#include "DemoMaterial.h"
#include "OutputFiles.h"
#include "RenderOptions.h"
#include "Renderer.h"
#include "plugin/VantrelProcessor.h"
#include "ui/VantrelView.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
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

    struct Source
    {
        juce::AudioBuffer<double> audio;
        double sampleRate;
    };

    // Why a file no reader takes is refused: a WAV of a sample format the
    // framework cannot read is still a WAV file.
    std::string unreadableReason (const juce::File& file)
    {
        juce::FileInputStream in (file);
        char head[12] {};
        if (in.openedOk() && in.read (head, sizeof (head)) == (int) sizeof (head)
            && std::memcmp (head, "RIFF", 4) == 0 && std::memcmp (head + 8, "WAVE", 4) == 0)
            return "a WAV file in a sample format that cannot be read (use 16-, 24- or 32-bit PCM, or 32-bit float)";
        return "not a WAV, AIFF or FLAC file";
    }

    Source readInput (const std::string& path)
    {
        const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (path));
        std::error_code error;
        const auto status = std::filesystem::status (file.getFullPathName().toStdString(), error);
        if (! std::filesystem::exists (status))
            fail ("cannot read '" + path + "': no such file");
        if (std::filesystem::is_directory (status))
            fail ("cannot read '" + path + "': it is a folder");
        if (! std::filesystem::is_regular_file (status))
            fail ("cannot read '" + path + "': not a regular file (a pipe or a device); save the audio to a file first");

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
            fail ("cannot read '" + path + "': " + unreadableReason (file));
        if (reader->numChannels < 1 || reader->numChannels > 2)
            fail ("cannot read '" + path + "': " + std::to_string (reader->numChannels) + " channels; only mono and stereo are supported");
        if (reader->lengthInSamples > std::numeric_limits<int>::max() / 2)
            fail ("cannot read '" + path + "': too long");

        // A file cut short still promises its full length in its header;
        // its samples cannot all be there if it is smaller than they are.
        const auto promisedBytes = reader->lengthInSamples * reader->numChannels * (reader->bitsPerSample / 8);
        if (file.getSize() < promisedBytes)
        {
            char message[160];
            std::snprintf (message, sizeof (message), "the file is cut short (its header promises %.2f s, it holds less than %.2f s)",
                           (double) reader->lengthInSamples / reader->sampleRate,
                           (double) file.getSize() / (double) (reader->numChannels * (reader->bitsPerSample / 8)) / reader->sampleRate);
            fail ("cannot read '" + path + "': " + message);
        }

        const int channels = (int) reader->numChannels, length = (int) reader->lengthInSamples;
        juce::AudioBuffer<float> samples (channels, length);
        reader->read (&samples, 0, length, 0, true, channels > 1);

        juce::AudioBuffer<double> audio (channels, length);
        audio.makeCopyOf (samples);
        return { std::move (audio), reader->sampleRate };
    }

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

    void writeAudio (const OutputFile& file, const juce::AudioBuffer<double>& audio, double sampleRate, const AudioFormatChoice& choice)
    {
        juce::AudioBuffer<float> samples;
        samples.makeCopyOf (audio);

        writeSafely (file, [&] (std::unique_ptr<juce::FileOutputStream> stream)
        {
            auto* written = stream.get();
            std::unique_ptr<juce::AudioFormatWriter> writer (
                choice.format->createWriterFor (written, sampleRate, (unsigned int) audio.getNumChannels(), choice.bits, {}, 0));
            if (writer == nullptr)
                return juce::Result::fail ("the " + choice.format->getFormatName() + " writer refused the format");
            stream.release();   // the writer owns it now
            writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
            writer->flush();
            return written->getStatus();
        });
    }

    /** Lets the display analyser follow the render as the editor's timer
        would, at 60 ticks per second of audio, so that it shows the spectra
        of the render's end rather than of its first moments. */
    std::function<void (double)> analyserTicks (VantrelProcessor& processor)
    {
        constexpr double tick = 1.0 / 60.0;
        return [&processor, shown = 0.0] (double seconds) mutable
        {
            if (seconds - shown < tick)
                return;
            processor.getAnalyser().refresh (seconds - shown);
            shown = seconds;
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

    /** Integer formats cannot hold samples beyond full scale: say how many
        were cut and by how much to lower the output to keep them. */
    void warnOfClipping (const juce::AudioBuffer<double>& audio, const AudioFormatChoice& choice)
    {
        if (choice.floatingPoint)
            return;
        const int bits = choice.bits;

        long long clipped = 0;
        double peak = 0.0;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                if (const double x = std::abs (audio.getSample (c, i)); x > 1.0)
                {
                    ++clipped;
                    peak = std::max (peak, x);
                }
        if (clipped > 0)
            std::fprintf (stderr, "vantrel-render: warning: %lld samples were above full scale and are clipped in the %d-bit file;"
                                  " lower --output-db by %.1f dB to keep them\n",
                          clipped, bits, std::ceil (200.0 * std::log10 (peak)) / 10.0);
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
        };
        check (options.output, outputs.audio, "output");
        if (! audioFormatFor (options.output, options.bits).format)
            fail ("cannot write '" + options.output + "': only WAV, FLAC and AIFF files can be written (.wav, .flac, .aiff)");
        check (options.saveStateFile, outputs.state, "saved state");
        check (options.snapshotFile, outputs.snapshot, "picture");

        const std::pair<const OutputFile*, const OutputFile*> pairs[] {
            { &outputs.state, &outputs.audio }, { &outputs.snapshot, &outputs.audio }, { &outputs.snapshot, &outputs.state } };
        for (const auto& [a, b] : pairs)
            if (! a->given.empty() && ! b->given.empty() && sameFile (a->target, b->target))
                fail ("cannot write '" + a->given + "' and '" + b->given + "' to the same file");
        return outputs;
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

    void printSummary (const Source& source, const juce::AudioBuffer<double>& output, int latency, bool raw, const std::string& path)
    {
        const double seconds = source.audio.getNumSamples() / source.sampleRate;
        std::printf ("wrote %s\n", path.c_str());
        if (source.audio.getNumSamples() < 2)
        {
            std::printf ("  %d sample%s: too short to measure\n", source.audio.getNumSamples(), source.audio.getNumSamples() == 1 ? "" : "s");
            return;
        }

        const auto in = measure (source.audio, source.sampleRate);
        const auto out = measure (output, source.sampleRate);
        const double changeDb = in.energy > 0.0 && out.energy > 0.0 ? 10.0 * std::log10 (out.energy / in.energy) : 0.0;

        std::printf ("  %.2f s, %.0f Hz, %d channel%s, latency %d samples (%.1f ms)%s\n", seconds, source.sampleRate,
                     output.getNumChannels(), output.getNumChannels() == 1 ? "" : "s", latency, latency * 1000.0 / source.sampleRate,
                     latency == 0 ? "" : raw ? " in the file" : ", compensated");
        std::printf ("  loudness %.1f LUFS in, %.1f LUFS out (K-weighted, ungated)\n", in.loudnessLufs, out.loudnessLufs);
        std::printf ("  peak %.1f dBFS in, %.1f dBFS out; energy %+.1f dB\n", in.peakDb, out.peakDb, changeDb);
        for (const auto& [measured, side] : { std::pair { &in, "input" }, std::pair { &out, "output" } })
            if (measured->nonFinite > 0)
                std::printf ("  %lld samples of the %s were not numbers (NaN or infinite); the figures leave them out\n",
                             measured->nonFinite, side);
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
        const auto source = options.demo ? Source { demoMaterial (demoRate), demoRate } : readInput (options.input);
        const auto state = options.stateFile.empty() ? juce::MemoryBlock() : readState (options.stateFile);

        const double duration = source.audio.getNumSamples() / source.sampleRate;
        for (const auto& event : options.automation)
            if (event.seconds >= duration)
                std::fprintf (stderr, "vantrel-render: warning: --automate at %g s is after the input's end (%.2f s); it has no effect\n",
                              event.seconds, duration);

        VantrelProcessor processor;
        configure (processor, options, source.audio.getNumChannels(), options.stateFile.empty() ? nullptr : &state);
        if (! options.saveStateFile.empty())
            writeState (outputs.state, processor);

        const auto output = render (processor, source.audio, source.sampleRate, options,
                                    progressBar (source.audio.getNumSamples() / source.sampleRate),
                                    options.snapshotFile.empty() ? std::function<void (double)>() : analyserTicks (processor));
        const int latency = vantrel::Engine::latencyFor (source.sampleRate, processor.getEngine().settings.hq);

        const auto format = audioFormatFor (options.output, options.bits);
        warnOfClipping (output, format);
        writeAudio (outputs.audio, output, source.sampleRate, format);
        if (! options.snapshotFile.empty())
            writeSnapshot (outputs.snapshot, processor, options);
        printSummary (source, output, latency, options.raw, options.output);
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
