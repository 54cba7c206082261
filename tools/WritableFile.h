#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <memory>

namespace vantrel::render
{

/** A new file opened for writing, which a stop may remove while it is still
    open. Windows removes an open file only if every handle on it allows
    that, which the framework's own file stream does not; the stream here
    does, so that Ctrl-C leaves no half-written file there either. Made in
    PlatformPosix.cpp and PlatformWindows.cpp. */
class WritableFile : public juce::OutputStream
{
public:
    /** The file, made empty (or made), or nullptr where it cannot be. */
    static std::unique_ptr<WritableFile> create (const std::filesystem::path& file);

    /** The first write, seek or flush that failed, if any did. */
    [[nodiscard]] virtual juce::Result getStatus() const = 0;
};

} // namespace vantrel::render
