/*
 * Loads and stores the processor's state as a file. Reading accepts bare state data or a preset
 * that wraps it, and both end in the same check before the block is returned.
 */
#include "SavedState.h"

#include "Messages.h"
#include "SafeWrite.h"
#include "VstPreset.h"

namespace vantrel::render
{

juce::MemoryBlock readState (const std::string& path)
{
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    juce::MemoryBlock block;
    if (! file.existsAsFile() || ! file.loadFileAsData (block))
        fail ("cannot read state '" + path + "'");
    // A preset is unwrapped first, so that the check below sees only the state inside it.
    if (VstPreset::looksLikeOne (block))
    {
        auto preset = VstPreset::read (block);
        if (! preset.problem.empty())
            fail ("cannot read state '" + path + "': " + preset.problem);
        block = std::move (preset.state);
    }
    // The plug-in ignores what it cannot read, as hosts expect; a user
    // who names a file wants to know.
    if (! VantrelProcessor::isSavedState (block.getData(), (int) block.getSize()))
        fail ("cannot read state '" + path + "': not a Vantrel state file");
    return block;
}

void writeState (const OutputFile& file, VantrelProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // The state is captured in memory before the file is opened, and the status is read after the
    // flush to include buffered bytes.
    writeSafely (file, [&] (std::unique_ptr<WritableFile> stream)
    {
        stream->write (state.getData(), state.getSize());
        stream->flush();
        return stream->getStatus();
    });
}

} // namespace vantrel::render
