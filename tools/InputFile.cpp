#include "InputFile.h"

#include "AudioFileFormat.h"
#include "HeaderLength.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace vantrel::render
{

namespace
{
    std::string problemOpening (const juce::File& file)
    {
        std::error_code error;
        const auto status = std::filesystem::status (file.getFullPathName().toStdString(), error);
        if (! std::filesystem::exists (status))
            return "no such file";
        if (std::filesystem::is_directory (status))
            return "it is a folder";
        if (! std::filesystem::is_regular_file (status))
            return "not a regular file (a pipe or a device); save the audio to a file first";
        return {};
    }

    /** A file read with its WAV data size, left at 0 by a program that
        wrote it as a stream, read as the size a stream leaves open, so
        that its audio runs to the end of the file as other readers take it. */
    class OpenSizeStream final : public juce::FileInputStream
    {
    public:
        OpenSizeStream (const juce::File& source, juce::int64 sizeAt) : juce::FileInputStream (source), at (sizeAt) {}

        int read (void* destination, int maxBytes) override
        {
            const auto from = getPosition();
            const int got = juce::FileInputStream::read (destination, maxBytes);
            for (juce::int64 i = std::max (from, at); i < std::min (from + got, at + 4); ++i)
                static_cast<std::uint8_t*> (destination)[i - from] = 0xFF;
            return got;
        }

    private:
        const juce::int64 at;
    };

    std::optional<HeaderLength> headerLengthOf (const juce::File& file)
    {
        juce::FileInputStream header (file);
        return header.openedOk() ? headerLength (header) : std::nullopt;
    }

    SoundFile::Opened openSound (const juce::File& file)
    {
        const auto header = headerLengthOf (file);
        auto stream = header && header->unwrittenSizeAt ? std::make_unique<OpenSizeStream> (file, *header->unwrittenSizeAt)
                                                        : std::make_unique<juce::FileInputStream> (file);
        if (! stream->openedOk())
            return { nullptr, stream->getStatus().getErrorMessage().toLowerCase().toStdString(), SF_ERR_SYSTEM };
        return SoundFile::openToRead (std::move (stream));
    }

    /** Whether a decoder delivers sample `position` of a file: it must
        really decode it, since a compressed file's header promises its full
        length, however much of it is left. A seek that fails may leave a
        decoder unable to seek again, so the file is opened anew after one. */
    class SampleProbe
    {
    public:
        explicit SampleProbe (const juce::File& f) : file (f), sound (openSound (file).file) {}

        bool delivers (long long position)
        {
            if (sound == nullptr)
                return false;
            sample.resize ((size_t) sound->info().channels);
            const bool found = sf_seek (sound->handle(), position, SEEK_SET) == position && sf_readf_double (sound->handle(), sample.data(), 1) == 1;
            if (! found)
                sound = openSound (file).file;
            return found;
        }

    private:
        const juce::File file;
        std::unique_ptr<SoundFile> sound;
        std::vector<double> sample;
    };

    /** How many of its promised samples a file delivers: all of them, or
        the length up to which the decoder still finds them. */
    long long deliveredLength (SampleProbe& probe, long long promised)
    {
        if (promised == 0 || probe.delivers (promised - 1))
            return promised;
        long long delivered = 0, missing = promised - 1;   // sample `delivered - 1` is there, `missing` is not
        while (missing - delivered > 1)
        {
            const long long middle = delivered + (missing - delivered) / 2;
            (probe.delivers (middle) ? delivered : missing) = middle;
        }
        return probe.delivers (delivered) ? delivered + 1 : delivered;
    }

    double roundedSeconds (long long samples, double rate) { return std::round ((double) samples / rate * 100.0) / 100.0; }

    std::string secondsText (long long samples, double rate)
    {
        char text[40];
        std::snprintf (text, sizeof (text), "%.2f s", roundedSeconds (samples, rate));
        return text;
    }

    /** How many samples a file gives read from its start to where its
        decoder stops, for a file whose length cannot be read otherwise. */
    long long countedLength (const juce::File& file)
    {
        constexpr int chunk = 4096;
        auto sound = openSound (file).file;
        if (sound == nullptr)
            return 0;
        std::vector<double> samples ((size_t) (chunk * sound->info().channels));
        long long length = 0;
        for (sf_count_t got = chunk; got == chunk; length += got)
            got = sf_readf_double (sound->handle(), samples.data(), chunk);
        return length;
    }

    /** Two lengths as "3.00 s" and "1.50 s", in samples where the two would read the same. */
    std::pair<std::string, std::string> lengthTexts (long long a, long long b, double rate)
    {
        if (roundedSeconds (a, rate) != roundedSeconds (b, rate))
            return { secondsText (a, rate), secondsText (b, rate) };
        return { std::to_string (a) + " samples", std::to_string (b) };
    }

    /** Why the library would not open a file that is there. Its own words
        for a damaged file name what went wrong inside it (a decoder's
        error, a pipe), which would mislead here. */
    std::string unopenedReason (const SoundFile::Opened& opened)
    {
        if (opened.error == SF_ERR_UNRECOGNISED_FORMAT)
        {
            std::string names;
            for (const auto& format : audioFileFormats())
                names += (names.empty() ? "" : ", ") + std::string (format.name);
            return "not an audio file it can read (" + names
                   + "; other formats can come in through a pipe: ffmpeg -i FILE -f wav - | vantrel-render ... - OUTPUT)";
        }
        if (opened.error == SF_ERR_SYSTEM)
            return "it cannot be read: " + opened.problem;
        if (opened.error == SF_ERR_UNSUPPORTED_ENCODING)
            return "its encoding cannot be read: " + opened.problem;
        return "the file is damaged (its headers cannot be read)";
    }

    // A compressed file's length comes from its last pages or frames; where
    // those are damaged it can read as anything. No encoding packs more
    // samples into a byte than FLAC does a silent block, a few bytes for
    // up to 65535 samples.
    constexpr long long mostFramesPerByte = 65536;

    /** The length a file is rendered at, or why it is refused: a file
        whose header gives its exact length (WAV, AIFF, FLAC) and holds less
        is cut short; an MP3's or an Ogg stream's length comes from its
        last frames or pages, an estimate where those are missing, so such
        a file is rendered as long as it is, with a warning. */
    struct Length
    {
        long long frames = 0;
        std::string problem, warning;
    };

    Length lengthOf (const juce::File& file, const SF_INFO& info)
    {
        const auto rate = (double) info.samplerate;
        const auto header = headerLengthOf (file);
        const bool exact = (header && header->frames) || ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC && info.frames > 0);
        if (info.frames / mostFramesPerByte > file.getSize())
        {
            // A stream's header may leave the length open; else it is damaged.
            const long long counted = countedLength (file);
            if (header && header->leftOpen)
                return { counted, {}, {} };
            return { counted, {}, "its length cannot be read (it is cut short or damaged); rendered the " + secondsText (counted, rate) + " it holds" };
        }

        SampleProbe probe (file);
        const long long delivered = deliveredLength (probe, info.frames);
        if (header && header->frames && ! header->couldFit)
            return { 0, "its header is damaged (it promises " + secondsText (*header->frames, rate) + ", more than a file of its kind can hold; it holds "
                            + secondsText (delivered, rate) + ")", {} };
        const long long promised = std::max<long long> (info.frames, header && header->frames ? *header->frames : 0);
        if (delivered == promised)
            return { delivered, {}, {} };
        const auto [promisedText, heldText] = lengthTexts (promised, delivered, rate);
        if (exact)
            return { 0, "the file is cut short (its header promises " + promisedText + ", it holds " + heldText + ")", {} };
        return { delivered, {},
                 "it holds " + heldText + (heldText.ends_with (" s") ? "" : " samples") + " where its header says " + promisedText
                     + " (it is cut short, or its length was only estimated); rendered what it holds" };
    }
}

InputFile::Opened InputFile::open (const std::string& path)
{
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    if (auto problem = problemOpening (file); ! problem.empty())
        return { nullptr, problem, {} };

    auto opened = openSound (file);
    if (opened.file == nullptr)
        return { nullptr, unopenedReason (opened), {} };
    const auto& info = opened.file->info();
    if (info.channels < 1 || info.channels > mostChannels)
        return { nullptr, std::to_string (info.channels) + " channels; only mono and stereo are supported", {} };
    auto length = lengthOf (file, info);
    if (! length.problem.empty())
        return { nullptr, length.problem, {} };

    return { std::unique_ptr<InputFile> (new InputFile (std::move (opened.file), length.frames)), {}, length.warning };
}

InputFile::InputFile (std::unique_ptr<SoundFile> s, long long frames) : sound (std::move (s)), length (frames)
{
}

void InputFile::read (juce::AudioBuffer<double>& destination, long long start, int numSamples)
{
    const int channels = getNumChannels();
    interleaved.resize ((size_t) (numSamples * channels));
    if (start != position && sf_seek (sound->handle(), start, SEEK_SET) != start)
        position = -1;
    else
        position = start;

    // Silence past the file's end, and wherever a damaged file stops giving.
    const auto wanted = std::clamp<long long> (length - start, 0, numSamples);
    const sf_count_t got = position < 0 ? 0 : sf_readf_double (sound->handle(), interleaved.data(), wanted);
    position = got > 0 ? position + got : -1;
    for (int c = 0; c < destination.getNumChannels(); ++c)
    {
        double* to = destination.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
            to[i] = i < got ? interleaved[(size_t) (i * channels + c)] : 0.0;
    }
}

void MeteredSource::read (juce::AudioBuffer<double>& destination, long long start, int numSamples)
{
    source.read (destination, start, numSamples);

    // Only what the meter has not seen yet, and nothing past the end.
    const long long from = meter.getLength();
    const long long to = std::min (start + numSamples, getLength());
    if (from >= start && from < to)
    {
        const juce::AudioBuffer<double> unseen (destination.getArrayOfWritePointers(), destination.getNumChannels(),
                                                (int) (from - start), (int) (to - from));
        meter.add (unseen, (int) (to - from));
    }
}

} // namespace vantrel::render
