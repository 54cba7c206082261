#pragma once

#include <cstdio>
#include <filesystem>

namespace vantrel::render::platform
{

/** What the renderer asks of the system that POSIX and Windows spell
    differently (paths of wide characters on Windows, no file modes, a rename
    that does not replace). Each is written once for each system, in
    PlatformPosix.cpp and PlatformWindows.cpp. On failure, errno says why. */

/** Removes a file; false if it could not. */
bool removeFile (const std::filesystem::path& file) noexcept;

/** Renames `from` over `to`, replacing a file there in one step. */
bool replaceFile (const std::filesystem::path& from, const std::filesystem::path& to) noexcept;

/** Whether this process may write to an existing file or into a folder. */
bool mayWrite (const std::filesystem::path& fileOrFolder) noexcept;

/** Makes a new, empty file where none is, and closes it; false if there is
    one already or it cannot be made. */
bool createNewFile (const std::filesystem::path& file) noexcept;

/** Whether a stream goes to a terminal (a console on Windows). */
bool isTerminal (std::FILE* stream) noexcept;

/** Makes stdin or stdout pass bytes as they are (Windows otherwise turns
    line ends into two bytes and stops at a Ctrl-Z). */
void makeBinary (std::FILE* stream) noexcept;

} // namespace vantrel::render::platform
