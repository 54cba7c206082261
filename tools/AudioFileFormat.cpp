/*
 * A fixed table describes the output formats; the functions around it look a format up by word or
 * by file ending, spell out its names and rates for messages, and turn it into an Encoding. The
 * lookups return pointers into that table, which stay valid for the whole run, and null when
 * nothing matches. encodingOf does the arithmetic: a sample size for lossless formats, a
 * compression level for lossy ones.
 */
#include "AudioFileFormat.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace vantrel::render
{

namespace
{
    // Endings are lower case and keep their dot, because formatOfFile compares them with a lowered
    // extension that has one. The table's spans only point at these arrays, so the arrays must
    // live as long as the table.
    constexpr std::array wavNames { ".wav", ".wave" };
    constexpr std::array aiffNames { ".aif", ".aiff" };
    constexpr std::array flacNames { ".flac" };
    constexpr std::array mp3Names { ".mp3" };
    constexpr std::array vorbisNames { ".ogg", ".oga" };
    constexpr std::array opusNames { ".opus" };

    // What MPEG layer III and Opus can carry; the encoders refuse the rest.
    constexpr std::array mp3Rates { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };
    constexpr std::array opusRates { 8000, 12000, 16000, 24000, 48000 };

    constexpr double lowestQuality = 0.0, highestQuality = 10.0;
    constexpr double mp3Quality = 8.0;        // LAME's V2, its "standard" preset
    constexpr double vorbisQuality = 6.0;     // about 190 kbit/s for stereo
    // Opus per channel, in the range the library's encoder uses.
    constexpr double opusKbps = 64.0, lowestOpusKbps = 6.0, highestOpusKbps = 256.0;

    // formatWords follows this order. Vorbis and Opus share the Ogg container and differ by codec.
    const std::array formats {
        AudioFileFormat { "WAV", "wav", wavNames, SF_FORMAT_RF64, 0, {}, EncoderSetting::none, 0, 0, 0 },
        AudioFileFormat { "AIFF", "aiff", aiffNames, SF_FORMAT_AIFF, 0, {}, EncoderSetting::none, 0, 0, 0 },
        AudioFileFormat { "FLAC", "flac", flacNames, SF_FORMAT_FLAC, 0, {}, EncoderSetting::none, 0, 0, 0 },
        AudioFileFormat { "MP3", "mp3", mp3Names, SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III, mp3Rates, EncoderSetting::quality,
                          mp3Quality, lowestQuality, highestQuality },
        AudioFileFormat { "Ogg Vorbis", "ogg", vorbisNames, SF_FORMAT_OGG, SF_FORMAT_VORBIS, {}, EncoderSetting::quality,
                          vorbisQuality, lowestQuality, highestQuality },
        AudioFileFormat { "Opus", "opus", opusNames, SF_FORMAT_OGG, SF_FORMAT_OPUS, opusRates, EncoderSetting::bitRate,
                          opusKbps, lowestOpusKbps, highestOpusKbps },
    };

    std::string lowered (std::string text)
    {
        // Taken as unsigned char, since std::tolower is undefined for the negative values a plain
        // char can have.
        std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
        return text;
    }

    /** The library's code for PCM of a sample size in a lossless format. */
    int pcmCode (int bits)
    {
        // Any size but 16 and 24 comes out as floating point.
        return bits == 16 ? SF_FORMAT_PCM_16 : bits == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT;
    }
}

bool AudioFileFormat::holds (double sampleRate) const noexcept
{
    // The fraction is dropped first, as it is when the writer opens the file, so 44100.5 counts as
    // 44100.
    return rates.empty() || std::find (rates.begin(), rates.end(), (int) sampleRate) != rates.end();
}

std::string AudioFileFormat::ratesText() const
{
    std::string text;
    for (size_t i = 0; i < rates.size(); ++i)
    {
        // The first rate is tested before the last, so a lone rate gets no separator; Opus reads
        // "8, 12, 16, 24 or 48 kHz".
        text += i == 0 ? "" : i + 1 == rates.size() ? " or " : ", ";
        char kilohertz[16];
        // %g leaves out trailing zeros: 44100 gives 44.1 and 48000 gives 48.
        std::snprintf (kilohertz, sizeof (kilohertz), "%g", rates[i] / 1000.0);
        text += kilohertz;
    }
    return text + " kHz";
}

std::span<const AudioFileFormat> audioFileFormats() { return formats; }

const AudioFileFormat* formatNamed (const std::string& word)
{
    for (const auto& format : formats)
        if (lowered (word) == format.word)
            return &format;
    return nullptr;
}

const AudioFileFormat* formatOfFile (const std::string& path)
{
    // extension() starts at the last dot, so "mix.v2.FLAC" gives ".flac"; a name without an ending
    // gives an empty text, which matches no format.
    const auto extension = lowered (std::filesystem::path (path).extension().string());
    for (const auto& format : formats)
        if (std::find (format.extensions.begin(), format.extensions.end(), extension) != format.extensions.end())
            return &format;
    return nullptr;
}

std::string formatWords (const char* separator, const char* lastSeparator)
{
    std::string text;
    for (size_t i = 0; i < formats.size(); ++i)
        text += (i == 0 ? "" : i + 1 == formats.size() ? lastSeparator : separator) + std::string (formats[i].word);
    return text;
}

Encoding encodingOf (const AudioFileFormat& format, int bits, std::optional<double> setting, int numChannels)
{
    constexpr int mostFixedPointBits = 24;
    Encoding encoding;
    encoding.format = &format;
    if (! format.isLossy())
    {
        // WAV alone holds floating point as every reader expects it.
        encoding.bits = format.container == SF_FORMAT_RF64 ? bits : std::min (bits, mostFixedPointBits);
        encoding.libraryFormat = format.container | pcmCode (encoding.bits);
        return encoding;
    }

    // bits stays 0, so the writer neither rounds nor dithers and hands the encoder doubles.
    encoding.libraryFormat = format.container | format.codec;
    if (format.setting == EncoderSetting::quality)
    {
        const double quality = setting.value_or (format.defaultSetting);
        // Turns the scale round: MP3's default of 8 becomes 0.2, and 10 becomes 0. Nothing clamps
        // it here, so the setting must already lie within 0 to 10.
        encoding.compressionLevel = 1.0 - quality / highestQuality;
    }
    else
    {
        // The library spreads the level over its range of kbit/s per channel.
        const double perChannel = setting ? *setting / numChannels : format.defaultSetting;
        // A given setting covers all channels and is divided among them, while the default is per
        // channel already. So 128 for stereo and the default both give 64: 1 - (64 - 6) / 250 =
        // 0.768.
        const double level = 1.0 - (perChannel - format.lowestSetting) / (format.highestSetting - format.lowestSetting);
        // 600 kbit/s for stereo is 300 per channel, whose level of -0.176 is held at 0.
        encoding.compressionLevel = std::clamp (level, 0.0, 1.0);
    }
    return encoding;
}

} // namespace vantrel::render
