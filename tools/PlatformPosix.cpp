/*
 * Carries out the renderer's file requests with plain POSIX calls, which leave their reason in
 * errno for the caller to read before another call changes it. Output goes through a thin wrapper
 * that hands each operation to the framework's file stream.
 */
#include "Platform.h"
#include "WritableFile.h"

#include <fcntl.h>
#include <unistd.h>

namespace vantrel::render::platform
{

bool removeFile (const std::filesystem::path& file) noexcept { return ::unlink (file.c_str()) == 0; }

bool replaceFile (const std::filesystem::path& from, const std::filesystem::path& to) noexcept
{
    // rename replaces the target in one step, but only within one file system; a source elsewhere
    // fails with EXDEV.
    return std::rename (from.c_str(), to.c_str()) == 0;
}

bool mayWrite (const std::filesystem::path& fileOrFolder) noexcept { return ::access (fileOrFolder.c_str(), W_OK) == 0; }

bool createNewFile (const std::filesystem::path& file) noexcept
{
    // O_EXCL makes the check and the creation one step, so of two processes trying the same name
    // only one succeeds. The umask may narrow the 0644.
    const int made = ::open (file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (made < 0)
        return false;
    ::close (made);
    return true;
}

bool isTerminal (std::FILE* stream) noexcept { return ::isatty (::fileno (stream)) != 0; }

// POSIX streams make no difference between text and binary.
void makeBinary (std::FILE*) noexcept {}

} // namespace vantrel::render::platform

namespace vantrel::render
{

namespace
{
    // A file open for writing can be removed here anyway: the framework's
    // stream serves.
    class FrameworkFile final : public WritableFile
    {
    public:
        explicit FrameworkFile (const std::filesystem::path& file) : stream (juce::File (file.string())) {}

        bool openedOk() const { return stream.openedOk(); }

        juce::Result getStatus() const override { return stream.getStatus(); }
        void flush() override { stream.flush(); }
        bool setPosition (juce::int64 position) override { return stream.setPosition (position); }
        juce::int64 getPosition() override { return stream.getPosition(); }
        bool write (const void* data, size_t size) override { return stream.write (data, size); }

    private:
        juce::FileOutputStream stream;
    };
}

std::unique_ptr<WritableFile> WritableFile::create (const std::filesystem::path& file)
{
    auto made = std::make_unique<FrameworkFile> (file);
    // A stream that failed to open is destroyed here, and the caller gets null.
    return made->openedOk() ? std::move (made) : nullptr;
}

} // namespace vantrel::render
