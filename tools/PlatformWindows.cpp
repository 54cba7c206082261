#include "Platform.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace vantrel::render::platform
{

namespace
{
    // The C library's codes for the failures a user can do something about.
    void setErrnoFromLastError() noexcept
    {
        switch (GetLastError())
        {
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
            case ERROR_ACCESS_DENIED:
            case ERROR_SHARING_VIOLATION: errno = EACCES; break;
            case ERROR_DISK_FULL: errno = ENOSPC; break;
            default: errno = EIO; break;
        }
    }
}

bool removeFile (const std::filesystem::path& file) noexcept { return ::_wunlink (file.c_str()) == 0; }

bool replaceFile (const std::filesystem::path& from, const std::filesystem::path& to) noexcept
{
    if (MoveFileExW (from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0)
        return true;
    setErrnoFromLastError();
    return false;
}

bool mayWrite (const std::filesystem::path& fileOrFolder) noexcept
{
    constexpr int writeAccess = 2;
    return ::_waccess (fileOrFolder.c_str(), writeAccess) == 0;
}

bool createNewFile (const std::filesystem::path& file) noexcept
{
    const int made = ::_wopen (file.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (made < 0)
        return false;
    ::_close (made);
    return true;
}

bool isTerminal (std::FILE* stream) noexcept { return ::_isatty (::_fileno (stream)) != 0; }

} // namespace vantrel::render::platform
