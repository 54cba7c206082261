#pragma once

#include "Renderer.h"

#include "SoundFile.h"

#include <memory>
#include <string>
#include <vector>

namespace vantrel::render
{

/** An audio file read a stretch at a time as the render asks for it, in
    any format the file library reads (WAV, AIFF, FLAC, Ogg Vorbis, Opus,
    MP3 and more). */
class InputFile final : public AudioSource
{
public:
    /** The file, or why it cannot be rendered (a folder, a pipe, a format
        or channel count that cannot be read, a file cut short) as a user
        would want to read it. */
    struct Opened
    {
        std::unique_ptr<InputFile> file;
        std::string problem;
        std::string warning;   // rendered, but not as its header says
    };

    static Opened open (const std::string& path);

    int getNumChannels() const override { return sound->info().channels; }
    long long getLength() const override { return length; }
    double getSampleRate() const override { return sound->info().samplerate; }
    void read (juce::AudioBuffer<double>& destination, long long start, int numSamples) override;

private:
    InputFile (std::unique_ptr<SoundFile> sound, long long length);

    std::unique_ptr<SoundFile> sound;
    const long long length;          // what it holds, where its header may say otherwise
    long long position = -1;         // where the next read starts without a seek; -1: unknown
    std::vector<double> interleaved;
};

/** Feeds a meter (without true peak, which only the output reports) with
    every sample of a source the first time it is read, however often the
    render goes back over a stretch. */
class MeteredSource final : public AudioSource
{
public:
    explicit MeteredSource (AudioSource& measured) : source (measured), meter (measured.getSampleRate(), measured.getNumChannels(), false) {}

    int getNumChannels() const override { return source.getNumChannels(); }
    long long getLength() const override { return source.getLength(); }
    double getSampleRate() const override { return source.getSampleRate(); }
    void read (juce::AudioBuffer<double>& destination, long long start, int numSamples) override;

    [[nodiscard]] Measurement result() const noexcept { return meter.result(); }

private:
    AudioSource& source;
    Meter meter;
};

} // namespace vantrel::render
