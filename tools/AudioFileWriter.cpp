#include "AudioFileWriter.h"

namespace vantrel::render
{

namespace
{
    /** Sets an encoder before its first sample: MP3 to VBR at the quality
        (the library's encoder would otherwise make 128 kbit/s CBR), Vorbis
        and Opus to the quality or bit rate its compression level gives. */
    bool configure (SNDFILE* file, const Encoding& encoding)
    {
        if ((encoding.libraryFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64)
            sf_command (file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);   // a plain WAV unless it outgrows 4 GB
        if (! encoding.compressionLevel)
            return true;
        double level = *encoding.compressionLevel;
        if (sf_command (file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof (level)) != SF_TRUE)
            return false;
        // After the level, which a change of mode reads again as a VBR quality.
        int variable = SF_BITRATE_MODE_VARIABLE;
        return (encoding.libraryFormat & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG
            || sf_command (file, SFC_SET_BITRATE_MODE, &variable, sizeof (variable)) == SF_TRUE;
    }
}

AudioFileWriter::Opened AudioFileWriter::open (std::unique_ptr<WritableFile> stream, const Encoding& encoding, double sampleRate,
                                               int numChannels, int maxBlock, bool dither)
{
    SF_INFO info {};
    info.samplerate = (int) sampleRate;
    info.channels = numChannels;
    info.format = encoding.libraryFormat;
    auto opened = SoundFile::openToWrite (std::move (stream), info);
    if (opened.file == nullptr)
        return { nullptr, "the " + std::string (encoding.format->name) + " writer refused it: " + opened.problem };
    if (! configure (opened.file->handle(), encoding))
        return { nullptr, "the " + std::string (encoding.format->name) + " encoder refused its setting" };
    return { std::unique_ptr<AudioFileWriter> (new AudioFileWriter (std::move (opened.file), encoding, numChannels, maxBlock, dither)), {} };
}

AudioFileWriter::AudioFileWriter (std::unique_ptr<SoundFile> s, const Encoding& encoding, int numChannels, int maxBlock, bool dither)
    : sound (std::move (s))
{
    if (encoding.isFixedPoint())
    {
        fixedPoint.emplace (encoding.bits, dither, numChannels, maxBlock);
        rounded.resize ((size_t) (numChannels * maxBlock));
    }
    else
        samples.resize ((size_t) (numChannels * maxBlock));
}

bool AudioFileWriter::write (const juce::AudioBuffer<double>& audio, int n)
{
    const int channels = audio.getNumChannels();
    if (fixedPoint)
    {
        // In the top bits of 32, which the library shifts down to the size.
        fixedPoint->round (audio, n);
        const int** rows = fixedPoint->channels();
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                rounded[(size_t) (i * channels + c)] = rows[c][i];
        return sf_writef_int (sound->handle(), rounded.data(), n) == n;
    }
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            samples[(size_t) (i * channels + c)] = audio.getSample (c, i);
    return sf_writef_double (sound->handle(), samples.data(), n) == n;
}

std::string AudioFileWriter::close()
{
    return sound->close();
}

} // namespace vantrel::render
