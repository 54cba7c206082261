/*
 * Carries out the same file requests through the wide-character C library and the Win32 API. The C
 * calls set errno themselves; the rename goes through Win32, so its error is translated. Output is
 * written through a raw handle, whose wrapper tracks the position itself and remembers the first
 * failure as its status.
 */
#include "Platform.h"
#include "WritableFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <system_error>
#include <windows.h>

namespace vantrel::render::platform
{

namespace
{
    // The C library's codes for the failures a user can do something about.
    void setErrnoFromLastError() noexcept
    {
        // Read straight after the failed call, since a later Win32 call may overwrite the code.
        // Failures not listed here become a general EIO.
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
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails rather than turning into a
    // copy, which could leave a target half written.
    if (MoveFileExW (from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0)
        return true;
    setErrnoFromLastError();
    return false;
}

bool mayWrite (const std::filesystem::path& fileOrFolder) noexcept
{
    // For a file this tests the read-only attribute, not its access list; for a folder it tells
    // only that the folder exists. Opening the file can still be refused.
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

void makeBinary (std::FILE* stream) noexcept { ::_setmode (::_fileno (stream), _O_BINARY); }

} // namespace vantrel::render::platform

namespace vantrel::render
{

namespace
{
    juce::String lastErrorText() { return std::system_category().message ((int) GetLastError()); }

    // Opened so that DeleteFile may remove it while it is open: the name
    // goes at once, the file when its handle closes, as the process ends.
    class SharedFile final : public WritableFile
    {
    public:
        // Takes over an open, valid handle and closes it on destruction.
        explicit SharedFile (HANDLE openHandle) : handle (openHandle) {}
        ~SharedFile() override { CloseHandle (handle); }

        juce::Result getStatus() const override { return status; }

        // Nothing is returned here, so a failed flush shows only in getStatus().
        void flush() override { check (FlushFileBuffers (handle)); }

        bool setPosition (juce::int64 newPosition) override
        {
            LARGE_INTEGER to;
            to.QuadPart = newPosition;
            if (! check (SetFilePointerEx (handle, to, nullptr, FILE_BEGIN)))
                return false;
            // Moved only once the system has moved, so after a failed seek both still agree.
            position = newPosition;
            return true;
        }

        juce::int64 getPosition() override { return position; }

        bool write (const void* data, size_t size) override
        {
            // Advances by what was really written, so a short write goes on from where it stopped.
            // 5 GiB takes at least three calls: two of 2147483647 bytes and one of 1073741826. A
            // size of 0 writes nothing and succeeds.
            for (auto* bytes = static_cast<const char*> (data); size > 0;)
            {
                // WriteFile takes at most 4 GiB less one at a time.
                const auto chunk = (DWORD) std::min (size, (size_t) 0x7fffffff);
                DWORD written = 0;
                if (! check (WriteFile (handle, bytes, chunk, &written, nullptr)))
                    return false;
                bytes += written;
                size -= written;
                position += written;
            }
            return true;
        }

    private:
        HANDLE handle;
        juce::int64 position = 0;
        juce::Result status = juce::Result::ok();

        // Keeps the first failure, usually the cause of those after it; a later success does not
        // clear it. Call it directly on a Win32 result, while the last error still belongs to that
        // call.
        bool check (BOOL succeeded)
        {
            if (! succeeded && status.wasOk())
                status = juce::Result::fail (lastErrorText());
            return succeeded != 0;
        }
    };
}

std::unique_ptr<WritableFile> WritableFile::create (const std::filesystem::path& file)
{
    // CREATE_ALWAYS empties a file already there. Others may read or delete the file while it is
    // open, but leaving out FILE_SHARE_WRITE keeps them from opening it to write.
    const HANDLE handle = CreateFileW (file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle != INVALID_HANDLE_VALUE ? std::make_unique<SharedFile> (handle) : nullptr;
}

} // namespace vantrel::render
