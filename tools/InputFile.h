#pragma once

#include "Renderer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <string>

namespace vantrel::render
{

/** An audio file read a stretch at a time as the render asks for it. */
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
    };

    static Opened open (const std::string& path);

    int getNumChannels() const override { return (int) reader->numChannels; }
    long long getLength() const override { return reader->lengthInSamples; }
    double getSampleRate() const override { return reader->sampleRate; }
    void read (juce::AudioBuffer<double>& destination, long long start, int numSamples) override;

private:
    explicit InputFile (std::unique_ptr<juce::AudioFormatReader> reader);

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> samples;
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
