#pragma once

#include "OutputFiles.h"
#include "WritableFile.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace vantrel::render
{

/** Writes through a temporary file beside the real target, renamed over
    it only when complete, so a failed or interrupted write never leaves
    a half-written file and a symbolic link keeps pointing at the file. */
using StreamWriter = std::function<juce::Result (std::unique_ptr<WritableFile>)>;
void writeSafely (const OutputFile& file, const StreamWriter& write);

/** Creates and removes a file beside the target, as the write will: a
    folder may allow it by its permissions and still refuse it (a
    read-only or virtual file system). */
void checkCreatable (const OutputFile& file);

} // namespace vantrel::render
