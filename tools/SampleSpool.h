#pragma once

#include "PendingFile.h"
#include "WritableFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace vantrel::render
{

/** A render's 64-bit output kept between two passes in a temporary file (in
    the temporary folder, removed with this object or at a stop): written a
    block at a time and read back the same way, so memory stays flat however
    long the audio. 768 kB per second of stereo at 48 kHz. */
class SampleSpool
{
public:
    SampleSpool (int numChannels, int blockSize);

    void write (const juce::AudioBuffer<double>& audio, int numSamples);

    /** Once everything is written: the samples in order, a block at a time;
        `progress` receives the share read back. */
    void readBack (const std::function<void (juce::AudioBuffer<double>& audio, int numSamples)>& each,
                   const std::function<void (double share)>& progress);

private:
    PendingFile file;
    std::unique_ptr<WritableFile> out;
    juce::AudioBuffer<double> block;
    std::vector<double> interleaved;
    long long written = 0;
};

} // namespace vantrel::render
