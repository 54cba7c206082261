/*
 * Keeps audio on disk between two passes as raw interleaved doubles. The calls go in one order:
 * write() for each block, then readBack() once, which closes the output stream before it reads the
 * file from the start.
 */
#include "SampleSpool.h"

#include "Messages.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace vantrel::render
{

namespace
{
    std::filesystem::path spoolTarget()
    {
        std::error_code error;
        return std::filesystem::temp_directory_path (error) / "vantrel-render-pass.raw";
    }
}

// `file` is declared before `out`, so the path exists when the stream opens, and the stream closes
// before the file is removed.
SampleSpool::SampleSpool (int numChannels, int blockSize)
    : file (spoolTarget()), out (WritableFile::create (file.getPath())), block (numChannels, blockSize),
      interleaved ((size_t) (numChannels * blockSize))
{
    if (out == nullptr)
        fail ("cannot make a temporary file for the first pass (" + std::string (std::strerror (errno)) + ")");
}

// The interleaving buffer holds one block, so `numSamples` must not exceed the constructor's block
// size. In stereo, sample 3 of channel 1 lands at 3 * 2 + 1 = 7.
void SampleSpool::write (const juce::AudioBuffer<double>& audio, int numSamples)
{
    const int channels = block.getNumChannels();
    for (int i = 0; i < numSamples; ++i)
        for (int c = 0; c < channels; ++c)
            interleaved[(size_t) (i * channels + c)] = audio.getSample (c, i);
    out->write (interleaved.data(), sizeof (double) * (size_t) (numSamples * channels));
    written += numSamples;
}

void SampleSpool::readBack (const std::function<void (juce::AudioBuffer<double>&, int)>& each,
                            const std::function<void (double)>& progress)
{
    // Failed writes surface here, before any sample is handed on.
    out->flush();
    if (const auto status = out->getStatus(); status.failed())
        fail ("cannot keep the first pass in its temporary file: " + status.getErrorMessage().toLowerCase().toStdString());
    out.reset();

    std::ifstream in (file.getPath(), std::ios::binary);
    const int channels = block.getNumChannels();
    for (long long done = 0; done < written;)
    {
        // The last block may be short: 1200 samples in blocks of 512 come back as 512, 512 and
        // 176.
        const int n = (int) std::min<long long> (block.getNumSamples(), written - done);
        if (! in.read (reinterpret_cast<char*> (interleaved.data()), (std::streamsize) (sizeof (double) * (size_t) (n * channels))))
            fail ("cannot read the first pass back from its temporary file");
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                block.setSample (c, i, interleaved[(size_t) (i * channels + c)]);
        each (block, n);
        done += n;
        if (progress)
            progress ((double) done / (double) written);
    }
}

} // namespace vantrel::render
