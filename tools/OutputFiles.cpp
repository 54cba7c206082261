#include "OutputFiles.h"

#include <atomic>
#include <csignal>
#include <mutex>
#include <cstring>
#include <limits.h>
#include <unistd.h>

namespace vantrel::render
{

namespace fs = std::filesystem;

namespace
{
    std::string why (const std::string& path, const std::string& reason)
    {
        return "cannot write '" + path + "': " + reason;
    }

    // The files the signal handler removes, one slot for each file being
    // written at once: fixed buffers, since a handler may only touch what
    // needs no allocation. A slot is claimed, written, then marked ready;
    // the handler reads only ready ones, never a path half written.
    enum SlotState : int { freeSlot, claimedSlot, readySlot };
    constexpr int mostPending = 256;
    char pendingRemoval[mostPending][PATH_MAX] {};
    std::atomic<int> slotState[mostPending] {};

    extern "C" void removeAndEnd (int signal)
    {
        for (int slot = 0; slot < mostPending; ++slot)
            if (slotState[slot].load() == readySlot)
                ::unlink (pendingRemoval[slot]);
        std::signal (signal, SIG_DFL);
        std::raise (signal);
    }
}

std::string checkWritable (const std::string& path, OutputFile& file)
{
    std::error_code error;
    file.given = path;
    file.target = fs::absolute (path, error);

    // Follow symbolic links to the file they name, even one not made yet.
    constexpr int mostLinks = 40;
    for (int i = 0; i < mostLinks && fs::is_symlink (fs::symlink_status (file.target, error)); ++i)
    {
        const auto next = fs::read_symlink (file.target, error);
        file.target = next.is_absolute() ? next : file.target.parent_path() / next;
    }
    file.target = fs::weakly_canonical (file.target, error);

    const auto status = fs::status (file.target, error);
    if (fs::exists (status))
    {
        if (fs::is_directory (status))
            return why (path, "it is a folder");
        if (fs::is_fifo (status))
            return why (path, "it is a pipe");
        if (! fs::is_regular_file (status))
            return why (path, "it is a device or other special file");
        // Replacing it would work through the folder's permission; a file
        // its owner made read-only is left alone, as other tools leave it.
        if (::access (file.target.c_str(), W_OK) != 0)
            return why (path, std::strerror (errno));
    }

    const auto folder = file.target.parent_path();
    if (! fs::is_directory (folder, error))
        return why (path, "no such folder '" + folder.string() + "'");
    if (::access (folder.c_str(), W_OK) != 0)
        return why (path, std::strerror (errno));
    return {};
}

bool sameFile (const fs::path& a, const fs::path& b)
{
    std::error_code error;
    if (fs::exists (a, error) && fs::exists (b, error))
        return fs::equivalent (a, b, error);
    return fs::weakly_canonical (a, error) == fs::weakly_canonical (b, error);
}

RemovedOnInterrupt::RemovedOnInterrupt (const fs::path& path)
{
    for (int candidate = 0; candidate < mostPending && slot < 0; ++candidate)
        if (int expected = freeSlot; slotState[candidate].compare_exchange_strong (expected, claimedSlot))
            slot = candidate;
    if (slot < 0)
        return;   // more files at once than slots: this one is not removed

    std::strncpy (pendingRemoval[slot], path.c_str(), PATH_MAX - 1);
    pendingRemoval[slot][PATH_MAX - 1] = '\0';
    slotState[slot] = readySlot;

    // Once set, the handler stays: with no file pending it only ends the
    // process by the signal, as it would have ended anyway.
    static std::once_flag handlersSet;
    std::call_once (handlersSet, []
    {
        std::signal (SIGINT, removeAndEnd);
        std::signal (SIGTERM, removeAndEnd);
    });
}

RemovedOnInterrupt::~RemovedOnInterrupt()
{
    if (slot < 0)
        return;
    slotState[slot] = claimedSlot;
    pendingRemoval[slot][0] = '\0';
    slotState[slot] = freeSlot;
}

} // namespace vantrel::render
