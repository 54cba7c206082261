#pragma once

#include "AudioFileFormat.h"
#include "LoudnessGain.h"
#include "OutputFiles.h"
#include "RenderOptions.h"
#include "Renderer.h"
#include "WritableFile.h"
#include "plugin/VantrelProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::render
{

/** Why a render cannot go on, as a user would want to read it; thrown and
    reported once, with the file it concerns. */
struct Failure
{
    std::string message;
};

[[noreturn]] inline void fail (const std::string& message) { throw Failure { message }; }

/** printf into a string (at most 511 characters). */
std::string formatted (const char* format, ...) __attribute__ ((format (printf, 1, 2)));

/** A saved plug-in state read from a file (the plug-in's own, or a VST3
    preset file holding one), refused unless it is one. */
juce::MemoryBlock readState (const std::string& path);

/** Writes through a temporary file beside the real target, renamed over
    it only when complete, so a failed or interrupted write never leaves
    a half-written file and a symbolic link keeps pointing at the file. */
using StreamWriter = std::function<juce::Result (std::unique_ptr<WritableFile>)>;
void writeSafely (const OutputFile& file, const StreamWriter& write);

/** Creates and removes a file beside the target, as the write will: a
    folder may allow it by its permissions and still refuse it (a
    read-only or virtual file system). */
void checkCreatable (const OutputFile& file);

/** Samples beyond full scale, which integer formats cannot hold: how many,
    and the largest of them. */
struct Clipping
{
    long long samples = 0;
    double peak = 0.0;

    void count (const juce::AudioBuffer<double>& audio, int numSamples) noexcept;
};

/** Lets the display analyser follow the render as the editor's timer
    would, 60 times per second of audio: at the end of the first host block
    that reaches each sixtieth of a second, counted from the render's start
    so that the ticks never drift, and once more at the render's end, so
    that the picture shows the spectra of the render's last moments. */
class AnalyserTicks
{
public:
    /** `refresh` receives the seconds of audio since the last tick. */
    AnalyserTicks (double sampleRate, std::function<void (double seconds)> refresh);

    /** After each host block, with the samples processed so far. */
    void afterBlock (long long processed);
    void atEnd();

private:
    static constexpr int ticksPerSecond = 60;

    void tick();

    double sampleRate;
    std::function<void (double)> refresh;
    long long processed = 0, shown = 0, nextTick = 1;
};

/** Writes the editor's picture as it looks now, as a PNG file. */
void writeSnapshot (const OutputFile& file, VantrelProcessor& processor, const RenderOptions& options);

/** Writes the processor's saved state. */
void writeState (const OutputFile& file, VantrelProcessor& processor);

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

/** "4096 samples (85.3 ms)", or with a quality switch, each latency and
    where it starts. */
std::string latencyText (const std::vector<LatencyStretch>& latencies, double sampleRate);

/** What a finished render measured, for its summary and its report. */
struct Summary
{
    Measurement in, out;
    long long length;
    double sampleRate;
    int numChannels;
    std::vector<LatencyStretch> latencies;
    std::optional<LoudnessTarget> target;
    LoudnessGain loudness;                  // the gain that target gave
};

/** The figures of a measurement as the report gives them; none where the
    summary says "silent" or "too short to gate". */
std::optional<double> reportedLoudness (const Measurement& m);
std::optional<double> reportedRange (const Measurement& m);
std::optional<double> reportedSamplePeak (const Measurement& m);
std::optional<double> reportedTruePeak (const Measurement& m);

/** The lines printed after a render: the file, its length, rate, channels
    and latency, integrated loudness and loudness range, sample peak in and
    out, true peak out, and the change of energy. */
std::string summaryText (const Summary& summary, bool raw, const std::string& path);

} // namespace vantrel::render
