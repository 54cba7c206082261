#pragma once

#include "WritableFile.h"

#include <juce_core/juce_core.h>
#include <sndfile.h>

#include <memory>
#include <string>

namespace vantrel::render
{

/** An audio file opened by the file library through the framework's
    streams rather than by name: names in any script open on every
    platform, and a file being written is one a stop can remove
    (WritableFile). Closed when it goes. */
class SoundFile
{
public:
    /** The file, or nullptr and why the library would not open it. */
    struct Opened
    {
        std::unique_ptr<SoundFile> file;
        std::string problem;
        int error = SF_ERR_NO_ERROR;   // the library's code for it: SF_ERR_UNRECOGNISED_FORMAT, ...
    };

    static Opened openToRead (std::unique_ptr<juce::InputStream> stream);

    /** Opens for writing in `info`'s format, rate and channels. */
    static Opened openToWrite (std::unique_ptr<WritableFile> stream, SF_INFO info);

    ~SoundFile();
    SoundFile (const SoundFile&) = delete;
    SoundFile& operator= (const SoundFile&) = delete;

    [[nodiscard]] SNDFILE* handle() const noexcept { return file; }
    [[nodiscard]] const SF_INFO& info() const noexcept { return format; }

    /** Completes the file (an encoder's last frames, a header's lengths)
        and closes it; empty when all of it was written, else why not. */
    std::string close();

private:
    SoundFile (std::unique_ptr<juce::InputStream> in, std::unique_ptr<WritableFile> out);

    std::unique_ptr<juce::InputStream> input;
    std::unique_ptr<WritableFile> output;
    sf_count_t outputLength = 0;   // how far the output reaches, for the library's "file length"
    SF_INFO format {};
    SNDFILE* file = nullptr;

    static Opened open (std::unique_ptr<SoundFile> sound, SF_VIRTUAL_IO io, int mode);
    static SF_VIRTUAL_IO readingIo();
    static SF_VIRTUAL_IO writingIo();
};

} // namespace vantrel::render
