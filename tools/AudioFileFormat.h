#pragma once

#include <optional>
#include <span>
#include <string>

namespace vantrel::render
{

/** The channels a render has at most: mono and stereo. */
inline constexpr int mostChannels = 2;

/** What a lossy format's encoder is set by. */
enum class EncoderSetting
{
    none,       // lossless: the sample size says it all
    quality,    // VBR quality, 0 (smallest) to 10 (best), as Vorbis counts it; MP3's V2 is 8
    bitRate     // kbit/s
};

/** A format the renderer writes, as the output's name or --format asks
    for it: its container and codec as the file library names them, the
    rates it can hold, and how its encoder is set. */
struct AudioFileFormat
{
    const char* name;                    // as messages name it: "Ogg Vorbis"
    const char* word;                    // as --format names it: "ogg"
    std::span<const char* const> extensions;
    int container;                       // the library's major format
    int codec;                           // its lossy codec; 0 for PCM, by the sample size
    std::span<const int> rates;          // empty: any rate
    EncoderSetting setting;
    double defaultSetting;               // quality, or kbit/s per channel
    double lowestSetting, highestSetting;

    [[nodiscard]] bool isLossy() const noexcept { return codec != 0; }
    [[nodiscard]] bool holds (double sampleRate) const noexcept;
    [[nodiscard]] std::string ratesText() const;
};

/** Every format written, in the order --help lists them. */
std::span<const AudioFileFormat> audioFileFormats();

/** The format of `word` ("wav", "flac", ...), or nullptr. */
const AudioFileFormat* formatNamed (const std::string& word);

/** The format a file name's ending asks for, or nullptr. */
const AudioFileFormat* formatOfFile (const std::string& path);

/** "wav, aiff, flac, mp3, ogg or opus" (", " and " or "), or "wav|aiff|...". */
std::string formatWords (const char* separator, const char* lastSeparator);

/** How one output is written: its format, the library's code for it, and
    the sample size (16 or 24 for fixed point, which is dithered; 32 for
    floating point; 0 where a lossy encoder takes the samples) or the
    encoder's compression level (0 best, 1 smallest). */
struct Encoding
{
    const AudioFileFormat* format = nullptr;
    int libraryFormat = 0;
    int bits = 0;
    std::optional<double> compressionLevel;

    [[nodiscard]] bool isFixedPoint() const noexcept { return bits == 16 || bits == 24; }
    [[nodiscard]] bool isFloatingPoint() const noexcept { return bits == 32; }
};

/** The encoding of `format` for `bits` (WAV as asked, 32 being floating
    point; AIFF and FLAC at most 24) and, for a lossy format, its setting
    (quality or bit rate, or the format's default), for a render of
    `numChannels` channels. */
Encoding encodingOf (const AudioFileFormat& format, int bits, std::optional<double> setting, int numChannels);

} // namespace vantrel::render
