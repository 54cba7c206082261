// Thousands of randomly damaged audio files of every format read, opened
// and read through as a render reads them: each ends quickly, refused or
// read to the length it was opened with, and none crashes.
#include "tests/common/Seed.h"
#include "tools/AudioFileWriter.h"
#include "tools/InputFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <random>

using namespace vantrel::render;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int channels = 2, frames = 96000, block = 4096;

    /** Two seconds (an Ogg stream's pages are a second long) of a stereo tone in `format`, written as the renderer writes it. */
    juce::MemoryBlock toneIn (const AudioFileFormat& format, const juce::File& folder)
    {
        const auto file = folder.getChildFile (juce::String ("seed") + format.extensions.front());
        juce::AudioBuffer<double> tone (channels, frames);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                tone.setSample (c, i, 0.5 * std::sin (2.0 * std::numbers::pi * 440.0 * (c + 1) * i / rate));
        auto opened = AudioFileWriter::open (WritableFile::create (file.getFullPathName().toStdString()), encodingOf (format, 16, {}, channels),
                                             rate, channels, frames, true);
        EXPECT_NE (opened.writer, nullptr) << format.name << ": " << opened.problem;
        juce::MemoryBlock bytes;
        if (opened.writer != nullptr)
        {
            EXPECT_TRUE (opened.writer->write (tone, frames));
            EXPECT_EQ (opened.writer->close(), "");
            file.loadFileAsData (bytes);
        }
        return bytes;
    }

    /** Changes a few bytes (mostly in the headers, where lengths and sizes
        are), overwrites four anywhere, or cuts the file short, or two of these. */
    void damage (juce::MemoryBlock& bytes, std::mt19937& random)
    {
        auto* data = static_cast<std::uint8_t*> (bytes.getData());
        const auto anywhere = [&random] (size_t size) { return std::uniform_int_distribution<size_t> (0, size - 1) (random); };
        const int changes = 1 + (int) (random() % 2);
        for (int change = 0; change < changes && bytes.getSize() > 4; ++change)
        {
            switch (random() % 3)
            {
                case 0:
                    for (int n = 1 + (int) (random() % 4); n > 0; --n)
                        data[anywhere (std::min<size_t> (bytes.getSize(), 256))] = (std::uint8_t) random();
                    break;
                case 1:
                {
                    const size_t at = anywhere (bytes.getSize() - 4);
                    for (size_t i = 0; i < 4; ++i)
                        data[at + i] = (std::uint8_t) random();
                    break;
                }
                default:
                    bytes.setSize (anywhere (bytes.getSize()));
                    break;
            }
        }
    }
}

TEST (DamagedInput, ThousandsOfRandomlyDamagedFilesEndQuicklyAndNoneCrashes)
{
    constexpr int perFormat = 600;
    constexpr double slowestSeconds = 10.0;   // reading a file this small takes milliseconds: only a hang comes near
    const auto folder = juce::File::createTempFile ("vantrel-damaged-inputs");
    ASSERT_TRUE (folder.createDirectory());
    struct Removed { juce::File f; ~Removed() { f.deleteRecursively(); } } removed { folder };
    std::mt19937 random (vantrel::test::seed());

    for (const auto& format : audioFileFormats())
    {
        const auto original = toneIn (format, folder);
        ASSERT_GT (original.getSize(), 0u) << format.name;
        {
            const auto whole = folder.getChildFile (juce::String ("seed") + format.extensions.front()).getFullPathName().toStdString();
            const auto intact = InputFile::open (whole);
            ASSERT_NE (intact.file, nullptr) << format.name << ": " << intact.problem;
            EXPECT_EQ (intact.file->getLength(), frames) << format.name;
        }
        const auto damaged = folder.getChildFile (juce::String ("damaged") + format.extensions.front());
        int opened = 0;
        juce::AudioBuffer<double> samples (channels, block);
        for (int i = 0; i < perFormat; ++i)
        {
            auto bytes = original;
            damage (bytes, random);
            ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize()));

            const auto started = std::chrono::steady_clock::now();
            auto input = InputFile::open (damaged.getFullPathName().toStdString());
            if (input.file != nullptr)
            {
                ++opened;
                EXPECT_FALSE (input.file->getNumChannels() < 1 || input.file->getNumChannels() > mostChannels);
                samples.setSize (input.file->getNumChannels(), block);
                for (long long at = 0; at < input.file->getLength(); at += block)
                    input.file->read (samples, at, block);
            }
            else
                EXPECT_FALSE (input.problem.empty());
            const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
            ASSERT_LT (seconds, slowestSeconds) << format.name << ", damage " << i << ": "
                                                << (input.file ? "opened, " + std::to_string (input.file->getLength()) + " samples" : input.problem);
        }
        // Most damage leaves a file that opens: the test reads through real decoding.
        EXPECT_GT (opened, perFormat / 10) << format.name;
    }
}
