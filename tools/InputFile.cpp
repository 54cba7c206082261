#include "InputFile.h"

#include <FLAC/stream_decoder.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace vantrel::render
{

namespace
{
    // Why a file no reader takes is refused: a WAV of a sample format the
    // framework cannot read is still a WAV file.
    std::string unreadableReason (const juce::File& file)
    {
        juce::FileInputStream in (file);
        char head[12] {};
        if (in.openedOk() && in.read (head, sizeof (head)) == (int) sizeof (head)
            && std::memcmp (head, "RIFF", 4) == 0 && std::memcmp (head + 8, "WAVE", 4) == 0)
            return "a WAV file in a sample format that cannot be read (use 16-, 24- or 32-bit PCM, or 32-bit float)";
        return "not a WAV, AIFF or FLAC file (other formats can come in through a pipe: ffmpeg -i FILE -f wav - | vantrel-render ... - OUTPUT)";
    }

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

    /** An input stream that notes when it delivers fewer bytes than were
        asked of it, as a file cut short does. */
    class WatchedStream final : public juce::FileInputStream
    {
    public:
        using juce::FileInputStream::FileInputStream;

        int read (void* destination, int maxBytes) override
        {
            const int got = juce::FileInputStream::read (destination, maxBytes);
            if (got < maxBytes)
                shortRead = true;
            return got;
        }

        bool shortRead = false;
    };

    /** Whether a decoder delivers sample `position` of a file: it must
        really decode it, since a reader gives silence for whatever it
        cannot read and a file's header promises its full length, however
        much of it is left. An uncompressed format reads the sample's bytes
        straight from the file; a FLAC decoder must find and decode the
        frame that holds it. */
    class SampleProbe
    {
    public:
        SampleProbe (const juce::File& file, juce::AudioFormat& format, bool isFlac)
        {
            if (isFlac)
            {
                flac = FLAC__stream_decoder_new();
                if (flac != nullptr
                    && FLAC__stream_decoder_init_file (flac, file.getFullPathName().toRawUTF8(), ignoreFrame, nullptr, ignoreError, nullptr)
                           != FLAC__STREAM_DECODER_INIT_STATUS_OK)
                    closeFlac();
            }
            else
            {
                stream = new WatchedStream (file);
                reader.reset (format.createReaderFor (stream, true));
            }
        }

        ~SampleProbe() { closeFlac(); }
        SampleProbe (const SampleProbe&) = delete;
        SampleProbe& operator= (const SampleProbe&) = delete;

        bool delivers (long long position)
        {
            if (flac != nullptr)
            {
                // A failed seek leaves the decoder unusable until it is reset.
                const bool found = FLAC__stream_decoder_seek_absolute (flac, (FLAC__uint64) position);
                if (! found)
                    FLAC__stream_decoder_reset (flac);
                return found;
            }
            if (reader == nullptr)
                return false;
            stream->shortRead = false;
            juce::AudioBuffer<float> sample ((int) reader->numChannels, 1);
            return reader->read (&sample, 0, 1, position, true, true) && ! stream->shortRead;
        }

    private:
        static FLAC__StreamDecoderWriteStatus ignoreFrame (const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void*)
        {
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }

        static void ignoreError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

        void closeFlac()
        {
            if (flac != nullptr)
                FLAC__stream_decoder_delete (flac);   // finishes it first
            flac = nullptr;
        }

        FLAC__StreamDecoder* flac = nullptr;
        WatchedStream* stream = nullptr;   // owned by the reader
        std::unique_ptr<juce::AudioFormatReader> reader;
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

    /** "3.00 s, it holds 1.50 s", in samples where the two would read the same. */
    std::string lengthText (long long promised, long long held, double rate)
    {
        char text[120];
        const auto seconds = [rate] (long long samples) { return std::round ((double) samples / rate * 100.0) / 100.0; };
        if (seconds (promised) != seconds (held))
            std::snprintf (text, sizeof (text), "%.2f s, it holds %.2f s", seconds (promised), seconds (held));
        else
            std::snprintf (text, sizeof (text), "%lld samples, it holds %lld", promised, held);
        return text;
    }

    std::string problemReading (const juce::File& file, juce::AudioFormat& format, const juce::AudioFormatReader& reader)
    {
        if (reader.numChannels < 1 || reader.numChannels > 2)
            return std::to_string (reader.numChannels) + " channels; only mono and stereo are supported";

        // A length past what the header's field holds reads as negative.
        if (reader.lengthInSamples < 0)
            return "its header is damaged (it gives no length the file can have)";

        SampleProbe probe (file, format, dynamic_cast<juce::FlacAudioFormat*> (&format) != nullptr);
        if (const auto delivered = deliveredLength (probe, reader.lengthInSamples); delivered < reader.lengthInSamples)
            return "the file is cut short (its header promises " + lengthText (reader.lengthInSamples, delivered, reader.sampleRate) + ")";
        return {};
    }

    /** The format whose reader takes the file, and that reader. */
    std::pair<juce::AudioFormat*, std::unique_ptr<juce::AudioFormatReader>> readerFor (juce::AudioFormatManager& formats,
                                                                                      const juce::File& file)
    {
        for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        {
            auto* format = formats.getKnownFormat (i);
            if (auto stream = file.createInputStream())
                if (std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (stream.release(), true)); reader != nullptr)
                    return { format, std::move (reader) };
        }
        return { nullptr, nullptr };
    }
}

InputFile::Opened InputFile::open (const std::string& path)
{
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    if (auto problem = problemOpening (file); ! problem.empty())
        return { nullptr, problem };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto [format, reader] = readerFor (formats, file);
    if (reader == nullptr)
        return { nullptr, unreadableReason (file) };
    if (auto problem = problemReading (file, *format, *reader); ! problem.empty())
        return { nullptr, problem };

    return { std::unique_ptr<InputFile> (new InputFile (std::move (reader))), {} };
}

InputFile::InputFile (std::unique_ptr<juce::AudioFormatReader> r) : reader (std::move (r))
{
}

void InputFile::read (juce::AudioBuffer<double>& destination, long long start, int numSamples)
{
    samples.setSize (destination.getNumChannels(), numSamples, false, false, true);
    // The reader gives silence past the file's end.
    reader->read (samples.getArrayOfWritePointers(), samples.getNumChannels(), start, numSamples);
    for (int c = 0; c < destination.getNumChannels(); ++c)
    {
        const float* from = samples.getReadPointer (c);
        double* to = destination.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
            to[i] = from[i];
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
