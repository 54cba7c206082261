/*
 * Moves audio between the standard streams and files on disk. Input is copied whole into a
 * temporary file, whose WAV lengths are then corrected in place from the number of bytes that
 * arrived. Output goes the other way, from a file already finished to stdout. Both copy through a
 * fixed 64 KiB buffer, and both look for stream errors after their loop rather than inside it.
 */
#include "StandardStreams.h"

#include "Messages.h"
#include "Platform.h"
#include "SignalStop.h"
#include "WritableFile.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace vantrel::render::standardStreams
{

namespace
{
    constexpr std::uint32_t unknownSize = 0xFFFFFFFF;
    constexpr size_t chunkHeader = 8;

    // Builds the value from the highest byte down: 2C 01 00 00 gives 300. The cast to an unsigned
    // byte keeps a char above 0x7F from filling the higher bits with ones.
    std::uint32_t littleEndian (const char* bytes)
    {
        std::uint32_t value = 0;
        for (int b = 3; b >= 0; --b)
            value = (value << 8) | (std::uint8_t) bytes[b];
        return value;
    }

    void writeLittleEndian (std::fstream& file, std::streamoff at, std::uint32_t value)
    {
        const char bytes[] { (char) value, (char) (value >> 8), (char) (value >> 16), (char) (value >> 24) };
        file.seekp (at);
        file.write (bytes, sizeof (bytes));
    }

    /** Gives a WAV written to a pipe the lengths it could not give: the RIFF
        size and a data chunk's size that say unknown, or promise more than
        arrived, become what the file holds. Anything else is left alone. */
    void completeStreamedWav (const std::filesystem::path& path)
    {
        std::error_code error;
        const auto fileSize = std::filesystem::file_size (path, error);
        std::fstream file (path, std::ios::in | std::ios::out | std::ios::binary);
        char riff[12] {};
        if (error || ! file.read (riff, sizeof (riff)) || std::memcmp (riff, "RIFF", 4) != 0 || std::memcmp (riff + 8, "WAVE", 4) != 0)
            return;
        // The RIFF size leaves out its own 8-byte header: a file of 1044 bytes gets 1036. The
        // limit stays one below the unknown marker, so a huge file is not marked unknown again.
        if (littleEndian (riff + 4) == unknownSize)
            writeLittleEndian (file, 4, (std::uint32_t) std::min<std::uintmax_t> (fileSize - chunkHeader, unknownSize - 1));

        for (std::uintmax_t at = sizeof (riff); at + chunkHeader <= fileSize;)
        {
            char header[chunkHeader] {};
            file.seekg ((std::streamoff) at);
            if (! file.read (header, sizeof (header)))
                return;
            const auto size = littleEndian (header + 4);
            const auto held = fileSize - at - chunkHeader;
            if (std::memcmp (header, "data", 4) == 0)
            {
                // With 1044 bytes in the file and this chunk at 36, 1000 bytes are held. A smaller
                // size that is not 0 stays, since other chunks may follow the sound.
                if (size == unknownSize || size == 0 || size > held)
                    writeLittleEndian (file, (std::streamoff) at + 4, (std::uint32_t) std::min<std::uintmax_t> (held, unknownSize - 1));
                return;
            }
            // Chunks are padded to an even length: one of 5 bytes moves on by 8 + 5 + 1 = 14.
            at += chunkHeader + size + (size & 1);
        }
    }
}

std::unique_ptr<PendingFile> spoolInput()
{
    if (platform::isTerminal (stdin))
        fail ("cannot read '-': standard input is a terminal; give a file, or pipe audio in");
    platform::makeBinary (stdin);

    std::error_code error;
    auto spooled = std::make_unique<PendingFile> (std::filesystem::temp_directory_path (error) / "vantrel-render-input.wav");
    {
        auto out = WritableFile::create (spooled->getPath());
        if (out == nullptr)
            fail ("cannot read '-': no temporary file can be made for it (" + std::string (std::strerror (errno)) + ")");
        std::array<char, 1 << 16> buffer;
        for (size_t got; (got = std::fread (buffer.data(), 1, buffer.size(), stdin)) > 0;)
            out->write (buffer.data(), got);
        out->flush();
        // fread gives 0 at the end of the input and on an error alike; only ferror tells them
        // apart.
        if (std::ferror (stdin))
            fail ("cannot read '-': " + std::string (std::strerror (errno)));
        if (const auto status = out->getStatus(); status.failed())
            fail ("cannot read '-': its temporary file could not be written: " + status.getErrorMessage().toLowerCase().toStdString());
    }
    // Runs after the block above has closed the writing stream, with everything flushed to the
    // file it now edits.
    completeStreamedWav (spooled->getPath());
    return spooled;
}

void copyToOutput (const std::filesystem::path& file)
{
    platform::makeBinary (stdout);
    std::ifstream in (file, std::ios::binary);
    std::array<char, 1 << 16> buffer;
    // The last read usually comes up short and fails, yet gcount still holds its bytes: 150000
    // bytes go out as 65536, 65536 and 18928.
    while (in.read (buffer.data(), buffer.size()) || in.gcount() > 0)
        if (std::fwrite (buffer.data(), 1, (size_t) in.gcount(), stdout) != (size_t) in.gcount())
            break;
    // Output still in the buffer may fail only at this flush, so a loop that ran to its end proves
    // nothing yet.
    if (std::fflush (stdout) != 0 || std::ferror (stdout))
    {
        if (errno == EPIPE)
            SignalStop::stopForClosedOutput();
        fail ("cannot write '-': " + std::string (std::strerror (errno)));
    }
}

} // namespace vantrel::render::standardStreams
