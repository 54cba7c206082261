#pragma once

// The renderer's test fixture: a fresh folder for each test, the built
// vantrel-render run in it as a process, and small files written and read.
#include "tests/common/Seed.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <sys/wait.h>

namespace vantrel::test
{
struct Result
{
    int exitCode;
    std::string output;
};

/** A fresh folder for each test, removed afterwards. */
class RenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("vantrel-render-test");
        folder.createDirectory();
    }

    void TearDown() override { folder.deleteRecursively(); }

    std::string path (const char* name) const { return folder.getChildFile (name).getFullPathName().toStdString(); }

    Result render (const std::string& arguments) const { return run (std::string (VANTREL_RENDER) + " " + arguments); }

    /** A shell command, its output and errors together. */
    static Result run (const std::string& shellCommand)
    {
        const auto command = shellCommand + " 2>&1";
        Result result { -1, {} };
        if (FILE* pipe = popen (command.c_str(), "r"))
        {
            char chunk[512];
            while (fgets (chunk, sizeof (chunk), pipe) != nullptr)
                result.output += chunk;
            const int status = pclose (pipe);
            result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        }
        return result;
    }

    void writeWav (const char* name, const juce::AudioBuffer<float>& audio, double rate, int bits = 32) const
    {
        const auto file = folder.getChildFile (name);
        file.deleteFile();   // a file stream appends to what is there
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), rate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    /** 16-bit stereo noise at 48 kHz, written a second at a time, so
        the test itself stays small however long the file. */
    void writeNoise (const char* name, int seconds) const
    {
        constexpr int rate = 48000;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (folder.getChildFile (name).createOutputStream().release(), rate, 2, 16, {}, 0));
        juce::AudioBuffer<float> second (2, rate);
        juce::Random random (seed());
        for (int s = 0; s < seconds; ++s)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < rate; ++i)
                    second.setSample (c, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
            writer->writeFromAudioSampleBuffer (second, 0, rate);
        }
    }

    juce::AudioBuffer<float> readAudio (const char* name, int* bits = nullptr) const
    {
        auto stream = folder.getChildFile (name).createInputStream();
        if (stream == nullptr)
            return {};
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
        if (reader == nullptr)
            return {};
        if (bits != nullptr)
            *bits = (int) reader->bitsPerSample;
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    juce::File folder;
};

} // namespace vantrel::test
