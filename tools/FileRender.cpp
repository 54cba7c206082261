#include "FileRender.h"

#include "AudioFileWriter.h"
#include "PendingFile.h"
#include "SampleSpool.h"
#include "Platform.h"
#include "StandardStreams.h"
#include "VstPreset.h"
#include "ui/Layout.h"
#include "ui/VantrelView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdarg>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>

namespace vantrel::render
{

std::string formatted (const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start (arguments, format);
    std::vsnprintf (text, sizeof (text), format, arguments);
    va_end (arguments);
    return text;
}

juce::MemoryBlock readState (const std::string& path)
{
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    juce::MemoryBlock block;
    if (! file.existsAsFile() || ! file.loadFileAsData (block))
        fail ("cannot read state '" + path + "'");
    if (VstPreset::looksLikeOne (block))
    {
        auto preset = VstPreset::read (block);
        if (! preset.problem.empty())
            fail ("cannot read state '" + path + "': " + preset.problem);
        block = std::move (preset.state);
    }
    // The plug-in ignores what it cannot read, as hosts expect; a user
    // who names a file wants to know.
    if (! VantrelProcessor::isSavedState (block.getData(), (int) block.getSize()))
        fail ("cannot read state '" + path + "': not a Vantrel state file");
    return block;
}

void writeSafely (const OutputFile& file, const StreamWriter& write)
{
    PendingFile pending (file.target);

    juce::String problem;
    {
        auto stream = WritableFile::create (pending.getPath());
        if (stream == nullptr)
            problem = "cannot create a file there";
        else if (const auto result = write (std::move (stream)); result.failed())
            problem = result.getErrorMessage();
    }
    if (problem.isEmpty() && file.isStandardOutput())
        standardStreams::copyToOutput (pending.getPath());   // and removed with `pending`
    else if (problem.isEmpty() && ! pending.commit())
        problem = "it could not replace the file there: " + juce::String (std::strerror (errno));
    if (problem.isNotEmpty())
        fail ("cannot write '" + file.given + "': " + (problem.substring (0, 1).toLowerCase() + problem.substring (1)).toStdString());
}

void Clipping::count (const juce::AudioBuffer<double>& audio, int numSamples) noexcept
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (const double x : std::span (audio.getReadPointer (c), (size_t) numSamples))
            if (std::abs (x) > 1.0)
            {
                ++samples;
                peak = std::max (peak, std::abs (x));
            }
}

AnalyserTicks::AnalyserTicks (double rate, std::function<void (double)> onRefresh)
    : sampleRate (rate), refresh (std::move (onRefresh))
{
}

void AnalyserTicks::afterBlock (long long processedSoFar)
{
    processed = processedSoFar;
    // Tick k falls due once k sixtieths of a second are processed; compared
    // as whole numbers of samples times ticks, so no rounding drifts.
    if ((double) processed * ticksPerSecond >= (double) nextTick * sampleRate)
    {
        tick();
        nextTick = (long long) std::floor ((double) processed * ticksPerSecond / sampleRate) + 1;
    }
}

void AnalyserTicks::atEnd()
{
    if (processed > shown)
        tick();
}

void AnalyserTicks::tick()
{
    refresh ((double) (processed - shown) / sampleRate);
    shown = processed;
}

void writeSnapshot (const OutputFile& file, VantrelProcessor& processor, const RenderOptions& options)
{
    if (options.darkTheme)
        processor.darkTheme = *options.darkTheme;   // this picture only; the preference is left alone

    VantrelView view (processor);
    const float scale = options.snapshotScale;
    using namespace vantrel::ui::layout;
    juce::Image image (juce::Image::RGB, juce::roundToInt (canvasWidth * scale), juce::roundToInt (canvasHeight * scale), true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        view.paintEntireComponent (g, true);
    }

    writeSafely (file, [&] (std::unique_ptr<WritableFile> stream)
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
    writeSafely (file, [&] (std::unique_ptr<WritableFile> stream)
    {
        stream->write (state.getData(), state.getSize());
        stream->flush();
        return stream->getStatus();
    });
}

Rendered renderToFile (const OutputFile& file, VantrelProcessor& processor, AudioSource& input, const RenderOptions& options,
                       const Encoding& encoding, const std::function<void (double)>& progress, AnalyserTicks* ticks)
{
    const int channels = input.getNumChannels();
    Rendered rendered { Meter (input.getSampleRate(), channels, true), {}, {}, {} };
    juce::AudioBuffer<float> samples (channels, options.blockSize);
    const auto asFloats = [&samples] (const juce::AudioBuffer<double>& audio, int n) -> const juce::AudioBuffer<float>&
    {
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < n; ++i)
                samples.setSample (c, i, (float) audio.getSample (c, i));
        return samples;
    };
    const auto share = [&progress] (double from, double part) -> std::function<void (double)>
    {
        if (! progress)
            return {};
        return [&progress, from, part] (double done) { progress (from + part * done); };
    };
    const auto afterBlock = ticks == nullptr ? std::function<void (long long)>() : [ticks] (long long processed) { ticks->afterBlock (processed); };

    writeSafely (file, [&] (std::unique_ptr<WritableFile> stream)
    {
        auto opened = AudioFileWriter::open (std::move (stream), encoding, input.getSampleRate(), channels, options.blockSize, options.dither);
        if (opened.writer == nullptr)
            return juce::Result::fail (opened.problem);
        auto& writer = *opened.writer;

        bool allWritten = true;
        const auto writeOut = [&] (const juce::AudioBuffer<double>& audio, int n)
        {
            rendered.clipping.count (audio, n);
            rendered.output.add (asFloats (audio, n), n);
            allWritten = writer.write (audio, n) && allWritten;
        };

        if (! options.loudness)
            rendered.latencies = render (processor, input, options, writeOut, progress, afterBlock);
        else
        {
            // The render measured as it will be written, and kept; then
            // written again at the gain that measurement calls for.
            SampleSpool firstPass (channels, options.blockSize);
            Meter measured (input.getSampleRate(), channels, true);
            rendered.latencies = render (processor, input, options, [&] (const juce::AudioBuffer<double>& audio, int n)
            {
                measured.add (asFloats (audio, n), n);
                firstPass.write (audio, n);
            }, share (0.0, 0.5), afterBlock);

            const auto gain = LoudnessGain::toReach (*options.loudness, measured.result());
            const double factor = juce::Decibels::decibelsToGain (gain.gainDb, -1000.0);
            firstPass.readBack ([&] (juce::AudioBuffer<double>& audio, int n)
            {
                audio.applyGain (0, n, factor);
                writeOut (audio, n);
            }, share (0.5, 0.5));
            rendered.loudness = gain;
        }
        if (ticks != nullptr)
            ticks->atEnd();

        if (const auto problem = writer.close(); ! problem.empty())
            return juce::Result::fail (problem);
        return allWritten ? juce::Result::ok() : juce::Result::fail ("the audio could not all be written");
    });
    return rendered;
}

std::string clippingWarning (const Clipping& clipping, const Encoding& encoding)
{
    if (clipping.samples == 0)
        return {};
    const double lowerBy = std::ceil (200.0 * std::log10 (clipping.peak)) / 10.0;
    if (encoding.isFloatingPoint())
        return formatted ("warning: %lld samples are above full scale; the 32-bit float file keeps them, but a fixed-point copy"
                          " of it would clip them; lower --output-db by %.1f dB to keep them below",
                          clipping.samples, lowerBy);
    if (! encoding.isFixedPoint())
        return formatted ("warning: %lld samples are above full scale; players that decode the %s file to fixed point clip them;"
                          " lower --output-db by %.1f dB to keep them below",
                          clipping.samples, encoding.format->name, lowerBy);
    return formatted ("warning: %lld samples were above full scale and are clipped in the %d-bit file; lower --output-db by %.1f dB"
                      " to keep them",
                      clipping.samples, encoding.bits, lowerBy);
}

void checkCreatable (const OutputFile& file)
{
    const PendingFile trial (file.target);
    if (! platform::createNewFile (trial.getPath()))
        fail ("cannot write '" + file.given + "': cannot create a file there (" + std::strerror (errno) + ")");
}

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

std::optional<double> reportedLoudness (const Measurement& m) { return m.integratedLufs; }
std::optional<double> reportedRange (const Measurement& m) { return m.integratedLufs ? std::optional (m.rangeLu) : std::nullopt; }
std::optional<double> reportedSamplePeak (const Measurement& m)
{
    return m.isDigitalSilence() ? std::nullopt : std::optional (m.samplePeakDbfs);
}
std::optional<double> reportedTruePeak (const Measurement& m) { return m.isDigitalSilence() ? std::nullopt : m.truePeakDbtp; }

namespace
{
    /** A figure with its unit, or why there is none. */
    std::string levelText (std::optional<double> level, const char* unit, const char* otherwise)
    {
        return level ? formatted ("%.1f %s", *level, unit) : otherwise;
    }

    std::string loudnessText (const Measurement& m)
    {
        return levelText (reportedLoudness (m), "LUFS", m.isDigitalSilence() || m.isLongEnoughToGate() ? "silent" : "too short to gate");
    }
}

std::string summaryText (const Summary& summary, bool raw, const std::string& path)
{
    std::string text = "wrote " + path + "\n";
    if (summary.length < 2)
        return text + formatted ("  %lld sample%s: too short to measure\n", summary.length, summary.length == 1 ? "" : "s");

    const auto& in = summary.in;
    const auto& out = summary.out;
    const bool anyLatency = std::any_of (summary.latencies.begin(), summary.latencies.end(), [] (const auto& s) { return s.samples > 0; });
    const char* compensation = ! anyLatency ? "" : raw ? " in the file" : summary.latencies.size() > 1 ? ", each stretch compensated" : ", compensated";

    text += formatted ("  %.2f s, %.0f Hz, %d channel%s, latency %s%s\n", (double) summary.length / summary.sampleRate, summary.sampleRate,
                 summary.numChannels, summary.numChannels == 1 ? "" : "s", latencyText (summary.latencies, summary.sampleRate).c_str(),
                 compensation);
    text += formatted ("  integrated loudness %s in, %s out; loudness range %s in, %s out\n", loudnessText (in).c_str(),
                       loudnessText (out).c_str(), levelText (reportedRange (in), "LU", "none").c_str(),
                       levelText (reportedRange (out), "LU", "none").c_str());
    text += formatted ("  sample peak %s in, %s out; true peak %s out", levelText (reportedSamplePeak (in), "dBFS", "silent").c_str(),
                       levelText (reportedSamplePeak (out), "dBFS", "silent").c_str(),
                       levelText (reportedTruePeak (out), "dBTP", "silent").c_str());
    if (! in.isDigitalSilence() && ! out.isDigitalSilence())
        text += formatted ("; energy %+.1f dB", 10.0 * std::log10 (out.energy / in.energy));
    text += "\n";
    if (summary.target)
        text += "  " + summary.loudness.text (*summary.target) + "\n";
    for (const auto& [measured, side] : { std::pair { &in, "input" }, std::pair { &out, "output" } })
        if (measured->nonFinite > 0)
            text += formatted ("  %lld samples of the %s were not numbers (NaN or infinite); they were measured as silence\n",
                               measured->nonFinite, side);
    return text;
}

} // namespace vantrel::render
