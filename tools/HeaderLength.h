#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vantrel::render
{

/** The length an uncompressed file's header promises. The file library
    takes a WAV or an AIFF to be as long as the audio it holds, whatever its
    header says, so a file cut short would render as a shorter file
    without a word; this is what the header said. */
struct HeaderLength
{
    std::optional<long long> frames;            // none where the header leaves the length open
    bool couldFit = true;                        // whether a file of its kind could hold that many (a 32-bit chunk size)
    std::optional<juce::int64> unwrittenSizeAt;  // a WAV data chunk's size left at 0, which the library would take as empty
    bool leftOpen = false;                       // written as a stream, whose length was not known when the header was
};

/** What a WAV's (or RF64's) data chunk or an AIFF's COMM chunk counts;
    none for other formats. A WAV written to a pipe leaves its lengths
    open (0xFFFFFFFF, or 0 by some programs), and a FLAC its count of
    samples (0): their audio runs to the end. */
std::optional<HeaderLength> headerLength (juce::InputStream& file);

} // namespace vantrel::render
