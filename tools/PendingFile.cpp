#include "PendingFile.h"

#include "Platform.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>

namespace vantrel::render
{

namespace
{
    /** The pending files of the process. A stop takes the lock and never
        gives it back: whoever wants to add, commit or drop a file after
        that waits for the process to end. */
    struct Registry
    {
        std::mutex lock;
        std::set<std::filesystem::path> paths;
    };

    Registry& registry()
    {
        static Registry instance;   // never destroyed: a stop may come while the process ends
        return instance;
    }

    std::filesystem::path temporaryNameFor (const std::filesystem::path& target)
    {
        const juce::File file (target.string());
        const auto hex = juce::String::toHexString (juce::Random::getSystemRandom().nextInt());
        return file.getParentDirectory()
            .getNonexistentChildFile (file.getFileNameWithoutExtension() + "_temp" + hex, file.getFileExtension(), false)
            .getFullPathName()
            .toStdString();
    }
}

PendingFile::PendingFile (const std::filesystem::path& targetFile) : target (targetFile)
{
    auto& r = registry();
    const std::lock_guard hold (r.lock);
    // Named under the lock, so that two writers beside one target never
    // pick one name.
    path = temporaryNameFor (target);
    r.paths.insert (path);
}

PendingFile::~PendingFile()
{
    auto& r = registry();
    const std::lock_guard hold (r.lock);
    if (! committed)
        platform::removeFile (path);
    r.paths.erase (path);
}

bool PendingFile::commit()
{
    const std::lock_guard hold (registry().lock);
    committed = platform::replaceFile (path, target);
    return committed;
}

void PendingFile::removeAllForStop() noexcept
{
    auto& r = registry();
    r.lock.lock();   // for good
    for (const auto& pending : r.paths)
        platform::removeFile (pending);
}

} // namespace vantrel::render
