#pragma once

#include <filesystem>
#include <string>

namespace vantrel::render
{

/** Where a file the renderer writes will go: the path as the user gave it,
    and the real file it names (a symbolic link followed to its target). */
struct OutputFile
{
    std::string given;
    std::filesystem::path target;

    /** `-`: written to stdout once complete (the target is then where the
        file is made first, in the temporary folder). */
    [[nodiscard]] bool isStandardOutput() const { return given == "-"; }
};

/** Checks, before any work, that a file can be written at `path`: nothing
    there or a regular file (a folder, a device or a pipe is refused, never
    replaced), in a folder that exists and can be written. Empty when it can,
    else why not, as a user would want to read it. */
std::string checkWritable (const std::string& path, OutputFile& file);

/** Whether two paths name the same file on disk, by identity rather than
    by name (hard links, symbolic links and other spellings count). */
bool sameFile (const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace vantrel::render
