#include "Platform.h"

#include <fcntl.h>
#include <unistd.h>

namespace vantrel::render::platform
{

bool removeFile (const std::filesystem::path& file) noexcept { return ::unlink (file.c_str()) == 0; }

bool replaceFile (const std::filesystem::path& from, const std::filesystem::path& to) noexcept
{
    return std::rename (from.c_str(), to.c_str()) == 0;
}

bool mayWrite (const std::filesystem::path& fileOrFolder) noexcept { return ::access (fileOrFolder.c_str(), W_OK) == 0; }

bool createNewFile (const std::filesystem::path& file) noexcept
{
    const int made = ::open (file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (made < 0)
        return false;
    ::close (made);
    return true;
}

bool isTerminal (std::FILE* stream) noexcept { return ::isatty (::fileno (stream)) != 0; }

} // namespace vantrel::render::platform
