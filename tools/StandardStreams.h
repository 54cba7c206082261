#pragma once

#include "PendingFile.h"

#include <filesystem>
#include <memory>

namespace vantrel::render
{

/** `-` as INPUT or OUTPUT: audio through standard input and output, as the
    tools a renderer sits between pass it. Both go through a temporary file,
    since a decoder must probe and measure its input and a WAV writer goes
    back to its header at the end: the memory stays flat however long the
    stream, and a stop removes the files as it removes any pending file. */
namespace standardStreams
{
    inline constexpr const char* name = "-";

    /** Standard input copied into a temporary file, removed when the result
        goes. A WAV written to a pipe cannot know its length when its header
        goes out and gives none (0xFFFFFFFF, or 0): its sound then runs to
        the end of what arrived. Fails (with a message) on a terminal or a
        read error. */
    [[nodiscard]] std::unique_ptr<PendingFile> spoolInput();

    /** Copies a finished file to standard output; a closed output stops the
        renderer as a closed pipe does. */
    void copyToOutput (const std::filesystem::path& file);
}

} // namespace vantrel::render
