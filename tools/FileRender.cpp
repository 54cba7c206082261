#include "FileRender.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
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
    // The plug-in ignores what it cannot read, as hosts expect; a user
    // who names a file wants to know.
    if (! VantrelProcessor::isSavedState (block.getData(), (int) block.getSize()))
        fail ("cannot read state '" + path + "': not a Vantrel state file");
    return block;
}

void writeSafely (const OutputFile& file, const StreamWriter& write)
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

void AnalyserTicks::afterBlock (double seconds)
{
    processed = seconds;
    if (processed - shown >= tick)
        refresh();
}

void AnalyserTicks::atEnd()
{
    if (processed > shown)
        refresh();
}

void AnalyserTicks::refresh()
{
    processor.getAnalyser().refresh (processed - shown);
    shown = processed;
}

Rendered renderToFile (const OutputFile& file, VantrelProcessor& processor, AudioSource& input, const RenderOptions& options,
                       const AudioFormatChoice& choice, const std::function<void (double)>& progress, AnalyserTicks* ticks)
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
        }, progress,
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

std::string clippingWarning (const Clipping& clipping, const AudioFormatChoice& choice)
{
    if (clipping.samples == 0)
        return {};
    const double lowerBy = std::ceil (200.0 * std::log10 (clipping.peak)) / 10.0;
    if (choice.floatingPoint)
        return formatted ("warning: %lld samples are above full scale; the 32-bit float file keeps them, but a fixed-point copy"
                          " of it would clip them; lower --output-db by %.1f dB to keep them below",
                          clipping.samples, lowerBy);
    return formatted ("warning: %lld samples were above full scale and are clipped in the %d-bit file; lower --output-db by %.1f dB"
                      " to keep them",
                      clipping.samples, choice.bits, lowerBy);
}

void checkCreatable (const OutputFile& file)
{
    juce::TemporaryFile trial { juce::File (file.target.string()) };
    if (! trial.getFile().create())
        fail ("cannot write '" + file.given + "': cannot create a file there");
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

std::string levelText (const Measurement& measured, double level, const char* unit)
{
    if (measured.energy <= 0.0)
        return "silent";
    char text[32];
    std::snprintf (text, sizeof (text), "%.1f %s", level, unit);
    return text;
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
    text += formatted ("  loudness %s in, %s out (K-weighted, ungated)\n", levelText (in, in.loudnessLufs, "LUFS").c_str(),
                 levelText (out, out.loudnessLufs, "LUFS").c_str());
    text += formatted ("  peak %s in, %s out", levelText (in, in.peakDb, "dBFS").c_str(), levelText (out, out.peakDb, "dBFS").c_str());
    if (in.energy > 0.0 && out.energy > 0.0)
        text += formatted ("; energy %+.1f dB", 10.0 * std::log10 (out.energy / in.energy));
    text += "\n";
    for (const auto& [measured, side] : { std::pair { &in, "input" }, std::pair { &out, "output" } })
        if (measured->nonFinite > 0)
            text += formatted ("  %lld samples of the %s were not numbers (NaN or infinite); the figures leave them out\n",
                               measured->nonFinite, side);
    return text;
}

} // namespace vantrel::render
