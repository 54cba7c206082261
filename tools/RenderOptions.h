#pragma once

#include "dsp/Curve.h"

#include <optional>
#include <string>
#include <vector>

namespace vantrel::render
{

/** One parameter change: a parameter identifier and its plain value. */
struct ParameterValue
{
    std::string id;
    float value;
};

/** A parameter change at a time in the render, applied at the first block
    boundary at or after it, as host automation would be. */
struct Automation
{
    double seconds;
    ParameterValue change;
};

/** A loudness to deliver at, as podcasts (−16 LUFS) and broadcast (EBU R128,
    −23 LUFS) ask for it, under a true-peak ceiling (−1 dBTP for both). */
struct LoudnessTarget
{
    static constexpr double lowestLufs = -70.0, highestLufs = -5.0;
    static constexpr double lowestCeilingDbtp = -20.0, highestCeilingDbtp = 0.0, defaultCeilingDbtp = -1.0;

    double lufs;
    double truePeakMaxDbtp = defaultCeilingDbtp;
};

/** Everything the command line asks for. */
struct RenderOptions
{
    static constexpr int smallestBlock = 1, largestBlock = 65536, mostJobs = 256;
    static constexpr double smallestSnapshotScale = 0.75, largestSnapshotScale = 2.0;

    std::string input, output;
    bool demo = false, raw = false, help = false, version = false;
    int bits = 32;
    bool dither = true;                       // TPDF dither for fixed-point outputs
    std::optional<double> quality;            // MP3 and Ogg Vorbis VBR quality, 0..10; unset: the format's own
    std::optional<double> bitRate;            // Opus, kbit/s for all channels; unset: the format's own
    std::optional<LoudnessTarget> loudness;   // one gain to it, after a first pass that measures
    int blockSize = 512;
    std::string stateFile, saveStateFile;
    std::string preset;                       // a factory preset's name, applied before the other options
    bool listPresets = false;
    std::string snapshotFile;                 // a picture of the editor at the end, if given
    float snapshotScale = 1.0f;
    std::optional<bool> darkTheme;            // the snapshot's theme; unset: the instance's own
    std::vector<ParameterValue> parameters;   // in the order given
    std::vector<CurvePoint> points;
    std::vector<Automation> automation;

    // Several files: each input into `outDir` under its own name.
    std::vector<std::string> inputs;
    std::string outDir;
    std::string format;                       // a format's word (wav, flac, ...); empty: each input's own
    int jobs = 0;                             // files rendered at once; 0: one per core
    bool overwrite = false;                   // replace outputs in `outDir` that exist
    bool plainProgress = false;               // progress as plain lines, even when not on a terminal
    std::string reportFile;                   // a report of every file, .csv or .json
    bool quiet = false;                       // errors only

    [[nodiscard]] bool isBatch() const noexcept { return ! outDir.empty(); }
};

/** The options, or the one-line error that explains why they are wrong. */
struct ParseResult
{
    std::optional<RenderOptions> options;
    std::string error;
};

ParseResult parseOptions (const std::vector<std::string>& arguments);

/** Each option of the command line as --help lists it: its name, and what
    its value is called (empty for a switch). */
struct OptionName
{
    std::string name, argument;
};

std::vector<OptionName> optionNames();

/** The factory presets' names, a line each, with their descriptions if asked. */
std::string presetList (bool withDescriptions);

/** Usage text for --help. */
std::string usage();

} // namespace vantrel::render
