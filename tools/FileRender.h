#pragma once

#include "AudioFileFormat.h"
#include "FilePlan.h"
#include "LoudnessGain.h"
#include "Messages.h"
#include "OutputFiles.h"
#include "RenderOptions.h"
#include "Renderer.h"
#include "Snapshot.h"
#include "Summary.h"
#include "plugin/VantrelProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::render
{

/** Samples beyond full scale, which integer formats cannot hold: how many,
    and the largest of them. */
struct Clipping
{
    long long samples = 0;
    double peak = 0.0;

    void count (const juce::AudioBuffer<double>& audio, int numSamples) noexcept;
};

/** What a render to a file measured of its output. */
struct Rendered
{
    Meter output;
    Clipping clipping;
    std::vector<LatencyStretch> latencies;
    std::optional<LoudnessGain> loudness;   // with a loudness target: the gain the output got
};

/** Renders straight into the audio file, so that no more than a block of
    the audio is ever held, however long the input; with a loudness target,
    in two passes: the render measured and kept in a temporary file, then
    written at the one gain that meets the target. `progress` receives the
    share done of both, 0..1; `ticks`, if given, follows the render. */
Rendered renderToFile (const OutputFile& file, VantrelProcessor& processor, AudioSource& input, const RenderOptions& options,
                       const Encoding& encoding, const std::function<void (double)>& progress, AnalyserTicks* ticks);

/** Says how many samples passed full scale, what became of them, and by
    how much to lower the output to keep them below it; empty if none did. */
std::string clippingWarning (const Clipping& clipping, const Encoding& encoding);

/** What became of one file: its figures for the summary and the report,
    or why it failed. */
struct FileResult
{
    std::string input, output;           // as given; the demo's input is empty
    bool ok = false;
    std::string reason;                  // why it failed
    std::optional<Summary> figures;
    std::vector<std::string> warnings;
    std::string summary;                 // the lines printed when it finished
};

/** A file's render, and the processor it ran in while the picture of
    its editor is still to be painted (on the message thread). */
struct Finished
{
    FileResult result;
    std::unique_ptr<VantrelProcessor> processor;
};

/** One planned file's way, each stage once and in order: its input opened,
    a processor of its own set up (its state saved if asked for), the render
    in the passes it needs straight into the output file, metered as it
    goes, and its summary. `done` follows the seconds of audio rendered.
    Whatever goes wrong fails this file only, and its temporary files go
    with it. */
Finished renderFile (const FilePlan& plan, const RenderOptions& options, const juce::MemoryBlock* state, std::atomic<double>& done);

} // namespace vantrel::render
