/*
 * Counts allocations, mutex locks and a few system calls made by the current thread while a
 * RealtimeProbe exists. It defines functions with the C library's own names, so calls made through
 * them land here, are counted and are then forwarded to the real implementation. The probe object
 * only switches and reads one set of thread-local counters. Separately, recording collects the
 * addresses of the mutexes a thread locks, and such a set can be given to ignoreLocksOf so that a
 * later probe leaves them out.
 */
#include "RealtimeProbe.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <poll.h>

// glibc's own entry points, which the interposed functions forward to.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);

namespace
{
    struct Counts
    {
        bool probing = false, recording = false;
        long allocations = 0, locks = 0, systemCalls = 0;
        const std::set<const void*>* ignored = nullptr;
        std::set<const void*>* recorded = nullptr;
    };

    // Per thread, so other threads' work never counts. Plain data with
    // static initialisation: safe to touch from inside malloc.
    thread_local Counts counts;

    // The next definition of an interposed function, looked up on first use
    // (no function-local statics: their guards may lock).
    template <typename Function>
    Function next (Function& cache, const char* name)
    {
        // Forwarding by name through RTLD_NEXT skips this definition; calling the function
        // directly would come straight back here without end.
        if (cache == nullptr)
            cache = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
        return cache;
    }

    int (*nextMutexLock) (pthread_mutex_t*) = nullptr;
    ssize_t (*nextWrite) (int, const void*, std::size_t) = nullptr;
    ssize_t (*nextSend) (int, const void*, std::size_t, int) = nullptr;
    ssize_t (*nextSendmsg) (int, const struct msghdr*, int) = nullptr;
    int (*nextPoll) (struct pollfd*, nfds_t, int) = nullptr;
    int (*nextPosixMemalign) (void**, std::size_t, std::size_t) = nullptr;
    void* (*nextAlignedAlloc) (std::size_t, std::size_t) = nullptr;

    void countAllocation() noexcept
    {
        if (counts.probing)
            ++counts.allocations;
    }

    void countSystemCall() noexcept
    {
        if (counts.probing)
            ++counts.systemCalls;
    }
}

extern "C"
{
    // These three forward to glibc's internal names and not through next, because dlsym may
    // allocate and would call back into malloc before the lookup had finished.
    void* malloc (std::size_t size) { countAllocation(); return __libc_malloc (size); }
    void* calloc (std::size_t n, std::size_t size) { countAllocation(); return __libc_calloc (n, size); }
    // Each call counts once, even if the block shrinks or stays where it is.
    void* realloc (void* p, std::size_t size) { countAllocation(); return __libc_realloc (p, size); }

    int posix_memalign (void** p, std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return next (nextPosixMemalign, "posix_memalign") (p, alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return next (nextAlignedAlloc, "aligned_alloc") (alignment, size);
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {        if (counts.recording)
        {
            // A lock taken during the insertion would re-enter this function and change the set
            // halfway through, so recording is off until the insertion is done.
            counts.recording = false;   // the set itself allocates
            counts.recorded->insert (mutex);
            counts.recording = true;
        }
        // With no ignored set each lock counts. Looking up an address in the set neither allocates
        // nor locks, so the check does not disturb the counts.
        if (counts.probing && (counts.ignored == nullptr || counts.ignored->count (mutex) == 0))
            ++counts.locks;
        return next (nextMutexLock, "pthread_mutex_lock") (mutex);
    }

    ssize_t write (int fd, const void* data, std::size_t size)
    {
        countSystemCall();
        return next (nextWrite, "write") (fd, data, size);
    }

    ssize_t send (int fd, const void* data, std::size_t size, int flags)
    {
        countSystemCall();
        return next (nextSend, "send") (fd, data, size, flags);
    }

    ssize_t sendmsg (int fd, const struct msghdr* message, int flags)
    {
        countSystemCall();
        return next (nextSendmsg, "sendmsg") (fd, message, flags);
    }

    int poll (struct pollfd* fds, nfds_t n, int timeout)
    {
        countSystemCall();
        return next (nextPoll, "poll") (fds, n, timeout);
    }
}

namespace vantrel::test
{

RealtimeProbe::RealtimeProbe()
{
    // The counters belong to the thread and not to the object, so probes on one thread must not
    // overlap: a second would clear the first one's counts and, on leaving, stop its counting.
    // Probing is switched on last, after the reset.
    counts.allocations = counts.locks = counts.systemCalls = 0;
    counts.ignored = nullptr;
    counts.probing = true;
}

RealtimeProbe::~RealtimeProbe()
{
    counts.probing = false;
    counts.ignored = nullptr;
}

long RealtimeProbe::allocations() const noexcept { return counts.allocations; }
long RealtimeProbe::locks() const noexcept { return counts.locks; }
long RealtimeProbe::systemCalls() const noexcept { return counts.systemCalls; }

// Keeps a pointer and not a copy, so the set must outlive the probe's use of it. The constructor
// clears the pointer, so this has to be called after the probe is built.
void RealtimeProbe::ignoreLocksOf (const std::set<const void*>& mutexes) { counts.ignored = &mutexes; }

void RealtimeProbe::startRecording()
{
    // The set must exist before recording starts, since the next lock on this thread writes to it.
    counts.recorded = new std::set<const void*>();
    counts.recording = true;
}

std::set<const void*> RealtimeProbe::stopRecording()
{
    // Recording stops before the set is moved out and deleted, so no lock can reach it any more.
    // The pointer is dereferenced unchecked: startRecording must have run first, on this same
    // thread.
    counts.recording = false;
    std::set<const void*> result (std::move (*counts.recorded));
    delete counts.recorded;
    counts.recorded = nullptr;
    return result;
}

} // namespace vantrel::test
