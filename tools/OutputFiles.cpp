/*
 * Settles which real file an output path names and whether it can be written, before anything is
 * rendered. The checks run on the resolved target, while messages quote the path as given. File
 * system calls take an error code instead of throwing, so a failed lookup shows up as a missing
 * file or folder.
 */
#include "OutputFiles.h"

#include "Platform.h"

#include <cerrno>
#include <cstring>

namespace vantrel::render
{

namespace fs = std::filesystem;

namespace
{
    std::string why (const std::string& path, const std::string& reason)
    {
        return "cannot write '" + path + "': " + reason;
    }
}

std::string checkWritable (const std::string& path, OutputFile& file)
{
    std::error_code error;
    file.given = path;
    file.target = fs::absolute (path, error);

    // Follow symbolic links to the file they name, even one not made yet.
    constexpr int mostLinks = 40;
    // The bound ends a loop of links that point at each other.
    for (int i = 0; i < mostLinks && fs::is_symlink (fs::symlink_status (file.target, error)); ++i)
    {
        const auto next = fs::read_symlink (file.target, error);
        // A relative link counts from the folder that holds it: /a/out.wav linking to ../b/x.wav
        // becomes /a/../b/x.wav, which the next step tidies to /b/x.wav.
        file.target = next.is_absolute() ? next : file.target.parent_path() / next;
    }
    file.target = fs::weakly_canonical (file.target, error);

    const auto status = fs::status (file.target, error);
    if (fs::exists (status))
    {
        if (fs::is_directory (status))
            return why (path, "it is a folder");
        if (fs::is_fifo (status))
            return why (path, "it is a pipe");
        if (! fs::is_regular_file (status))
            return why (path, "it is a device or other special file");
        // Replacing it would work through the folder's permission; a file
        // its owner made read-only is left alone, as other tools leave it.
        if (! platform::mayWrite (file.target))
            return why (path, std::strerror (errno));
    }

    const auto folder = file.target.parent_path();
    if (! fs::is_directory (folder, error))
        return why (path, "no such folder '" + folder.string() + "'");
    if (! platform::mayWrite (folder))
        return why (path, std::strerror (errno));
    return {};
}

bool sameFile (const fs::path& a, const fs::path& b)
{
    std::error_code error;
    if (fs::exists (a, error) && fs::exists (b, error))
        return fs::equivalent (a, b, error);
    // A file not made yet has no identity to compare, so the resolved names decide.
    return fs::weakly_canonical (a, error) == fs::weakly_canonical (b, error);
}

} // namespace vantrel::render
