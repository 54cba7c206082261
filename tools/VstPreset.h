#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace vantrel::render
{

/** The plug-in's own state inside a VST3 preset file (.vstpreset), as a
    VST3 host saves one. The format is public: "VST3", a version, the
    component's class ID in 32 ASCII hex digits and the offset of a chunk
    list, whose "Comp" chunk holds the component's state. The framework's
    VST3 wrapper appends a private-data trailer to that state, which is
    taken off here as the wrapper takes it off. */
struct VstPreset
{
    /** Whether the bytes start as a VST3 preset file does. */
    [[nodiscard]] static bool looksLikeOne (const juce::MemoryBlock& file);

    /** The state, or why there is none: a file for another plug-in, or one
        cut short or damaged, is refused. */
    static VstPreset read (const juce::MemoryBlock& file);

    juce::MemoryBlock state;
    std::string problem;
};

} // namespace vantrel::render
