#pragma once

#include "AudioFileFormat.h"
#include "Dither.h"
#include "SoundFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::render
{

/** Writes the render's 64-bit blocks in an output's encoding: rounded
    (dithered, unless asked not to) to a fixed-point sample size, or as
    they are to floating point and to a lossy encoder, which rounds in its
    own way. */
class AudioFileWriter
{
public:
    /** The writer, or nullptr and why the file library refused it. */
    struct Opened
    {
        std::unique_ptr<AudioFileWriter> writer;
        std::string problem;
    };

    static Opened open (std::unique_ptr<WritableFile> stream, const Encoding& encoding, double sampleRate, int numChannels,
                        int maxBlock, bool dither);

    /** The first `n` samples of `audio` (at most the block length given);
        false if they could not all be written. */
    bool write (const juce::AudioBuffer<double>& audio, int n);

    /** Completes the file; empty when all of it was written, else why not. */
    std::string close();

private:
    AudioFileWriter (std::unique_ptr<SoundFile> sound, const Encoding& encoding, int numChannels, int maxBlock, bool dither);

    std::unique_ptr<SoundFile> sound;
    std::optional<Dither> fixedPoint;
    std::vector<double> samples;   // interleaved, as the library takes them
    std::vector<int> rounded;
};

} // namespace vantrel::render
