#pragma once

#include <juce_events/juce_events.h>

/** While it lasts, the calls the framework makes into the host are made at
    once, on the thread that made the scope.

    The framework's VST3 wrapper calls the host at once when it runs on the
    framework's message thread and otherwise posts the call to that thread.
    On Linux that thread is one of the plug-in's own until a host attaches
    its run loop to an open editor: a posted call would reach the host from a
    thread the host does not know, late (a preset's values after a restore
    that followed it), perhaps after the host has begun to destroy the
    instance. So where the host calls the plug-in on another thread than the
    framework's message thread, the scope holds that thread at a message of
    its own, makes the calling thread the message thread, and gives the role
    back as it ends. On the message thread itself it does nothing.

    If the message thread does not take the message within `mostWaitMs`
    (busy, or waiting for the caller), the scope gives up and the framework
    posts its calls as before. */
class HostCallScope
{
public:
    explicit HostCallScope (bool needed = true);
    ~HostCallScope();

    HostCallScope (const HostCallScope&) = delete;
    HostCallScope& operator= (const HostCallScope&) = delete;

    /** Whether this scope holds the message thread's role. */
    [[nodiscard]] bool holdsMessageThread() const noexcept { return hold != nullptr; }

    static constexpr int mostWaitMs = 500;

private:
    struct Hold;
    juce::ReferenceCountedObjectPtr<Hold> hold;
};
