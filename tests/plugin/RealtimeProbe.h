#pragma once

#include <set>

namespace vantrel::test
{

/** Counts what the audio thread must never do, on the thread that creates
    it, while it is in scope: heap allocations (malloc, calloc, realloc and
    everything built on them), mutex locks, and the system calls that post
    messages or wait (write, send, sendmsg, poll).
    The executable that uses it interposes those functions. */
class RealtimeProbe
{
public:
    RealtimeProbe();
    ~RealtimeProbe();
    RealtimeProbe (const RealtimeProbe&) = delete;
    RealtimeProbe& operator= (const RealtimeProbe&) = delete;

    [[nodiscard]] long allocations() const noexcept;
    [[nodiscard]] long locks() const noexcept;
    [[nodiscard]] long systemCalls() const noexcept;

    /** Locks of these mutexes are not counted: for the framework's own
        per-parameter listener locks, which every host call to a parameter
        takes whatever the plug-in does. */
    void ignoreLocksOf (const std::set<const void*>& mutexes);

    /** The mutexes locked by `what` on this thread. */
    template <typename Function>
    static std::set<const void*> mutexesLockedBy (Function&& what)
    {
        startRecording();
        what();
        return stopRecording();
    }

private:
    static void startRecording();
    static std::set<const void*> stopRecording();
};

} // namespace vantrel::test
