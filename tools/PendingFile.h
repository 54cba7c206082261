#pragma once

#include <filesystem>

namespace vantrel::render
{

/** A file being written under a temporary name beside its target
    ("NAME_tempXXXXXXXX.EXT"), renamed over the target only once complete,
    so that a target is never left half written.

    Every pending file of the process is listed in one place, so that a stop
    (a signal, a closed output) can remove them all: once a stop has begun,
    no pending file is made or renamed any more, and a thread that tries
    waits until the process ends. A pending file that is never committed,
    because its writer failed or threw, is removed when it goes. */
class PendingFile
{
public:
    explicit PendingFile (const std::filesystem::path& target);
    ~PendingFile();
    PendingFile (const PendingFile&) = delete;
    PendingFile& operator= (const PendingFile&) = delete;

    /** Where to write; nothing is made there yet. */
    [[nodiscard]] const std::filesystem::path& getPath() const noexcept { return path; }

    /** Renames the written file over the target. False, with errno set, if
        it could not; the temporary file is then removed with this object. */
    bool commit();

    /** Removes every pending file and keeps any more from being made or
        committed, for the rest of the process's life: the first step of a
        stop. */
    static void removeAllForStop() noexcept;

private:
    std::filesystem::path target, path;
    bool committed = false;
};

} // namespace vantrel::render
