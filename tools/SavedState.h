#pragma once

#include "OutputFiles.h"
#include "plugin/VantrelProcessor.h"

#include <string>

namespace vantrel::render
{

/** A saved plug-in state read from a file (the plug-in's own, or a VST3
    preset file holding one), refused unless it is one. */
juce::MemoryBlock readState (const std::string& path);

/** Writes the processor's saved state. */
void writeState (const OutputFile& file, VantrelProcessor& processor);

} // namespace vantrel::render
