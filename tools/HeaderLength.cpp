#include "HeaderLength.h"

#include <cstring>

namespace vantrel::render
{

namespace
{
    constexpr std::uint32_t largestChunk = 0xFFFFFFFFu;   // also what a WAV written to a pipe gives
    constexpr int mostChunks = 1000;                      // past any real file's, so a loop of them ends

    /** Chunk by chunk, as both formats lay out their chunks: a four-letter
        name, a 32-bit size, the body, padded to an even length. */
    class Chunks
    {
    public:
        Chunks (juce::InputStream& in, bool littleEndian) : file (in), little (littleEndian) {}

        /** The body of the next chunk named `name`, positioned at its start,
            or false once no such chunk is left. */
        bool find (const char* name, std::uint32_t& size)
        {
            for (int i = 0; i < mostChunks && next + 8 <= file.getTotalLength(); ++i)
            {
                char id[4];
                file.setPosition (next);
                if (file.read (id, 4) != 4)
                    return false;
                size = little ? (std::uint32_t) file.readInt() : (std::uint32_t) file.readIntBigEndian();
                next += 8 + (juce::int64) size + (size & 1);
                if (std::memcmp (id, name, 4) == 0)
                    return true;
            }
            return false;
        }

        juce::InputStream& file;

    private:
        const bool little;
        juce::int64 next = 12;   // after the container's name, size and form
    };

    std::optional<HeaderLength> wavLength (juce::InputStream& in, bool rf64)
    {
        Chunks chunks (in, true);
        std::uint32_t size = 0;
        std::uint64_t dataSize = 0;
        if (rf64)
        {
            if (! chunks.find ("ds64", size) || size < 16)
                return std::nullopt;
            in.readInt64();   // the RIFF size
            dataSize = (std::uint64_t) in.readInt64();
        }
        if (! chunks.find ("fmt ", size) || size < 14)
            return std::nullopt;
        in.skipNextBytes (12);
        const int bytesPerFrame = (std::uint16_t) in.readShort();
        if (bytesPerFrame == 0 || ! chunks.find ("data", size))
            return std::nullopt;
        if (! rf64)
        {
            if (size == largestChunk)
                return HeaderLength { std::nullopt, true, std::nullopt, true };
            if (size == 0)
                return HeaderLength { std::nullopt, true, in.getPosition() - 4, true };
            dataSize = size;
        }
        return HeaderLength { (long long) (dataSize / (std::uint64_t) bytesPerFrame), true, std::nullopt, false };
    }

    std::optional<HeaderLength> aiffLength (juce::InputStream& in)
    {
        Chunks chunks (in, false);
        std::uint32_t size = 0;
        if (! chunks.find ("COMM", size) || size < 8)
            return std::nullopt;
        const int channels = (std::uint16_t) in.readShortBigEndian();
        const auto frames = (std::uint32_t) in.readIntBigEndian();
        const int bytesPerSample = ((std::uint16_t) in.readShortBigEndian() + 7) / 8;
        const auto bytes = (std::uint64_t) frames * (std::uint64_t) channels * (std::uint64_t) bytesPerSample;
        return HeaderLength { (long long) frames, bytes <= largestChunk, std::nullopt, false };
    }
}

namespace
{
    /** A FLAC's STREAMINFO, the first block after "fLaC": its count of
        samples, in the low 36 bits of bytes 13 to 17 of the block, 0 for
        a stream whose length was not known. */
    std::optional<HeaderLength> flacLength (juce::InputStream& in)
    {
        constexpr int streamInfoCountAt = 8 + 13;
        std::uint8_t count[5] {};
        in.setPosition (streamInfoCountAt);
        if (in.read (count, sizeof (count)) != (int) sizeof (count))
            return std::nullopt;
        std::uint64_t samples = count[0] & 0x0Fu;
        for (int i = 1; i < 5; ++i)
            samples = samples << 8 | count[i];
        if (samples != 0)
            return std::nullopt;   // the library reads this length itself
        return HeaderLength { std::nullopt, true, std::nullopt, true };
    }
}

std::optional<HeaderLength> headerLength (juce::InputStream& in)
{
    char head[12] {};
    in.setPosition (0);
    if (in.read (head, sizeof (head)) != (int) sizeof (head))
        return std::nullopt;
    const auto is = [&head] (int at, const char* name) { return std::memcmp (head + at, name, 4) == 0; };
    if ((is (0, "RIFF") || is (0, "RF64")) && is (8, "WAVE"))
        return wavLength (in, is (0, "RF64"));
    if (is (0, "FORM") && (is (8, "AIFF") || is (8, "AIFC")))
        return aiffLength (in);
    if (is (0, "fLaC"))
        return flacLength (in);
    return std::nullopt;
}

} // namespace vantrel::render
