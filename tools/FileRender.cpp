/*
 * Takes one planned file from opened input to summary. renderFile wraps the input in a metered
 * source, sets up a processor and passes both to renderToFile, where one lambda counts clipping,
 * meters and writes the finished blocks. With a loudness target the blocks go to a spool first and
 * reach that lambda scaled, on a second pass. The figures are put together only after the render
 * has returned, and whatever is thrown on the way becomes the result's reason.
 */
#include "FileRender.h"

#include "AudioFileWriter.h"
#include "DemoMaterial.h"
#include "InputFile.h"
#include "SavedState.h"
#include "SafeWrite.h"
#include "SampleSpool.h"

#include <cmath>
#include <span>

namespace vantrel::render
{

// Adds to the totals of earlier blocks. Channels count separately, so a frame that is over in both
// adds 2, and a sample at exactly 1.0 or -1.0 is not counted.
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

Rendered renderToFile (const OutputFile& file, VantrelProcessor& processor, AudioSource& input, const RenderOptions& options,
                       const Encoding& encoding, const std::function<void (double)>& progress, AnalyserTicks* ticks)
{
    const int channels = input.getNumChannels();
    Rendered rendered { Meter (input.getSampleRate(), channels, true), {}, {}, {} };
    juce::AudioBuffer<float> samples (channels, options.blockSize);
    // The meters take floats, the render gives doubles. Both meters share this one scratch buffer,
    // so the result holds only until the next call, and `n` must not exceed the block size.
    const auto asFloats = [&samples] (const juce::AudioBuffer<double>& audio, int n) -> const juce::AudioBuffer<float>&
    {
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < n; ++i)
                samples.setSample (c, i, (float) audio.getSample (c, i));
        return samples;
    };
    // Maps a pass's own 0..1 onto its part of the whole: with from 0.5 and part 0.5, 0.4 done is
    // reported as 0.7. Without a progress function the result is empty too, as a wrapper would
    // call an empty function and throw.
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
        // The last stop of both routes: the clipping and the output's figures are taken here from
        // the audio as it goes to the writer, after any loudness gain.
        const auto writeOut = [&] (const juce::AudioBuffer<double>& audio, int n)
        {
            rendered.clipping.count (audio, n);
            rendered.output.add (asFloats (audio, n), n);
            // The write stands left of `&&`, so later blocks are still written after one has
            // failed, while the flag stays false.
            allWritten = writer.write (audio, n) && allWritten;
        };

        if (! options.loudness)
            rendered.latencies = render (processor, input, options, writeOut, progress, afterBlock);
        else
        {
            // The render measured as it will be written, and kept; then
            // written again at the gain that measurement calls for.
            SampleSpool firstPass (channels, options.blockSize);
            // Apart from `rendered.output`, which must measure only the audio after the gain.
            Meter measured (input.getSampleRate(), channels, true);
            // `afterBlock` goes to this pass alone, so the ticks follow the processor as it runs
            // and not the reading back.
            rendered.latencies = render (processor, input, options, [&] (const juce::AudioBuffer<double>& audio, int n)
            {
                measured.add (asFloats (audio, n), n);
                firstPass.write (audio, n);
            }, share (0.0, 0.5), afterBlock);

            const auto gain = LoudnessGain::toReach (*options.loudness, measured.result());
            // The floor of -1000 dB replaces JUCE's default of -100 dB, at or below which the
            // factor would be 0: a gain of -120 dB gives 0.000001 here, not silence.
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

        // Closed even after a failed write, and a problem in closing is the one reported.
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
    // In tenths of a dB, rounded up so that the peak really comes down to full scale: a peak of
    // 1.5 is 3.52 dB over, 35.2 tenths, and gives 3.6 dB.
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

namespace
{
    /** The input file, or the demo material in memory. */
    struct Input
    {
        juce::AudioBuffer<double> demo;
        std::unique_ptr<AudioSource> source;
        std::vector<std::string> warnings;   // about the input, before the render
    };

    Input openInput (const FilePlan& plan)
    {
        Input input;
        if (plan.input.empty())
        {
            input.demo = demoMaterial (demoRate);
            input.source = std::make_unique<BufferSource> (input.demo, demoRate);
            return input;
        }
        // Opens `source` but names `input` in the message, so that a user who gave `-` doesn't
        // read the name of a file they never typed.
        auto opened = InputFile::open (plan.source);
        if (opened.file == nullptr)
            fail ("cannot read '" + plan.input + "': " + opened.problem);
        input.source = std::move (opened.file);
        if (! opened.warning.empty())
            input.warnings.push_back ("warning: " + opened.warning);
        return input;
    }

    /** What the options ask for that the input makes pointless. */
    void warnAboutTheOptions (Input& input, const RenderOptions& options)
    {
        const double seconds = (double) input.source->getLength() / input.source->getSampleRate();
        // An event at exactly the end counts as after it, since the last sample lies just before
        // that time.
        for (const auto& event : options.automation)
            if (event.seconds >= seconds)
                input.warnings.push_back (formatted ("--automate at %g s is after the input's end (%.2f s); it has no effect",
                                                     event.seconds, seconds));
    }

    /** A processor of the file's own, set up by the state and the options,
        and its state saved where asked for. */
    std::unique_ptr<VantrelProcessor> setUpProcessor (const FilePlan& plan, const RenderOptions& options, int numChannels,
                                                      const juce::MemoryBlock* state)
    {
        auto processor = std::make_unique<VantrelProcessor>();
        configure (*processor, options, numChannels, state);
        // Saved after the options are applied and before any audio is processed.
        if (! plan.state.given.empty())
            writeState (plan.state, *processor);
        return processor;
    }

    /** The figures of the render for its summary and the report. */
    void report (FileResult& result, const MeteredSource& source, const Rendered& rendered, const FilePlan& plan, const RenderOptions& options)
    {
        if (auto warning = clippingWarning (rendered.clipping, plan.encoding); ! warning.empty())
            result.warnings.push_back (std::move (warning));
        // Needs the finished render: the source's result covers the input read by then. Without a
        // loudness target, the gain is a default one.
        result.figures = Summary { source.result(), rendered.output.result(), source.getLength(), source.getSampleRate(),
                                   source.getNumChannels(), rendered.latencies, options.loudness, rendered.loudness.value_or (LoudnessGain {}) };
        result.summary = summaryText (*result.figures, options.raw, plan.output.given);
        // Set last, so that anything thrown before leaves the result marked as failed.
        result.ok = true;
    }
}

Finished renderFile (const FilePlan& plan, const RenderOptions& options, const juce::MemoryBlock* state, std::atomic<double>& done)
{
    Finished finished;
    auto& result = finished.result;
    result.input = plan.input;
    result.output = plan.output.given;
    result.reason = plan.problem;
    if (! plan.problem.empty())
        return finished;

    try
    {
        auto input = openInput (plan);
        warnAboutTheOptions (input, options);
        // Copied before the render starts, so that warnings about the input survive a render that
        // fails.
        result.warnings = input.warnings;
        MeteredSource source (*input.source);
        auto processor = setUpProcessor (plan, options, source.getNumChannels(), state);

        const double seconds = (double) source.getLength() / source.getSampleRate();
        // Holds a plain pointer to the processor, which must outlive the ticks' last call; handing
        // over its ownership below comes after that and does not move the object itself.
        AnalyserTicks ticks (source.getSampleRate(), [p = processor.get()] (double s) { p->getAnalyser().refresh (s); });
        // The share becomes seconds of this file: half of a 10 s input is 5. With a loudness
        // target, that is the end of the first pass.
        const auto rendered = renderToFile (plan.output, *processor, source, options, plan.encoding,
                                            [&done, seconds] (double share) { done = share * seconds; },
                                            plan.snapshot.given.empty() ? nullptr : &ticks);
        report (result, source, rendered, plan, options);
        if (! plan.snapshot.given.empty())
            finished.processor = std::move (processor);   // its picture is painted on the message thread
    }
    catch (const Failure& failure)
    {
        result.reason = failure.message;
    }
    catch (const std::exception& unexpected)
    {
        result.reason = std::string ("unexpected error: ") + unexpected.what();
    }
    catch (...)
    {
        result.reason = "unexpected error";
    }
    // Reached after a failure too, so a file that stopped midway still counts with its planned
    // length.
    done = plan.seconds;
    return finished;
}

} // namespace vantrel::render
