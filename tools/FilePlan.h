#pragma once

#include "AudioFileFormat.h"
#include "OutputFiles.h"
#include "RenderOptions.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::render
{

/** The demo material's rate. */
inline constexpr double demoRate = 48000.0;

/** One input and where it goes, or why it cannot be rendered. */
struct FilePlan
{
    std::string input;              // as given; empty: the demo material
    std::string source;             // the file read: the input, or where `-` was saved
    OutputFile output, state, snapshot;
    std::string problem;
    double seconds = 0.0;           // of audio, once the input could be opened
    double sampleRate = demoRate;
    int numChannels = 2;
    Encoding encoding;              // once the output's format is known
};

/** A path as the input reader takes names: UTF-8. */
std::string utf8 (const std::filesystem::path& path);

/** The one render of INPUT OUTPUT (or --demo OUTPUT), its input read from
    `source` (the input, or where `-` was saved). */
FilePlan planSingle (const RenderOptions& options, const std::string& source);

/** Every input's output in the folder. */
std::vector<FilePlan> planFolder (const RenderOptions& options);

} // namespace vantrel::render
