/*
 * Writes an output to a temporary file first and puts it in place only if the caller's writer
 * succeeded; checkCreatable tries the same creation ahead of time.
 */
#include "SafeWrite.h"

#include "Messages.h"
#include "PendingFile.h"
#include "Platform.h"
#include "StandardStreams.h"

#include <cerrno>
#include <cstring>

namespace vantrel::render
{

void writeSafely (const OutputFile& file, const StreamWriter& write)
{
    PendingFile pending (file.target);

    juce::String problem;
    {
        // The writer takes over the stream, so it is closed before the file is copied or renamed
        // below.
        auto stream = WritableFile::create (pending.getPath());
        if (stream == nullptr)
            problem = "cannot create a file there";
        else if (const auto result = write (std::move (stream)); result.failed())
            problem = result.getErrorMessage();
    }
    if (problem.isEmpty() && file.isStandardOutput())
        standardStreams::copyToOutput (pending.getPath());   // and removed with `pending`
    else if (problem.isEmpty() && ! pending.commit())
        problem = "it could not replace the file there: " + juce::String (std::strerror (errno));
    // The message continues a sentence, so its first letter is lowered: "Disk full" becomes "disk
    // full".
    if (problem.isNotEmpty())
        fail ("cannot write '" + file.given + "': " + (problem.substring (0, 1).toLowerCase() + problem.substring (1)).toStdString());
}

void checkCreatable (const OutputFile& file)
{
    // Removed again when `trial` goes out of scope.
    const PendingFile trial (file.target);
    if (! platform::createNewFile (trial.getPath()))
        fail ("cannot write '" + file.given + "': cannot create a file there (" + std::strerror (errno) + ")");
}

} // namespace vantrel::render
