#include "InputFile.h"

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
        return "not a WAV, AIFF or FLAC file";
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

    std::string problemReading (const juce::File& file, const juce::AudioFormatReader& reader)
    {
        if (reader.numChannels < 1 || reader.numChannels > 2)
            return std::to_string (reader.numChannels) + " channels; only mono and stereo are supported";

        // A file cut short still promises its full length in its header;
        // its samples cannot all be there if it is smaller than they are.
        const auto frameBytes = (long long) reader.numChannels * (reader.bitsPerSample / 8);
        if (file.getSize() < reader.lengthInSamples * frameBytes)
        {
            char message[160];
            std::snprintf (message, sizeof (message), "the file is cut short (its header promises %.2f s, it holds less than %.2f s)",
                           (double) reader.lengthInSamples / reader.sampleRate,
                           (double) file.getSize() / (double) frameBytes / reader.sampleRate);
            return message;
        }
        return {};
    }
}

InputFile::Opened InputFile::open (const std::string& path)
{
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    if (auto problem = problemOpening (file); ! problem.empty())
        return { nullptr, problem };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return { nullptr, unreadableReason (file) };
    if (auto problem = problemReading (file, *reader); ! problem.empty())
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
