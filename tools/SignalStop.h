#pragma once

namespace vantrel::render
{

/** How the renderer ends when it is asked to from outside: SIGINT, SIGTERM,
    SIGHUP, SIGQUIT and SIGPIPE, and a stdout or stderr found closed. Every
    pending file is removed, finished outputs stay, and the process ends by
    the signal itself, so its parent sees why (a shell says 128 + the
    signal's number).

    The signals are blocked in every thread and taken by one thread of their
    own, which may then do what a signal handler may not (take a lock, walk
    a list). A signal that was ignored when the renderer started stays
    ignored, so that `nohup vantrel-render ...` goes on when the terminal
    closes. Made once, first in main, before any other thread starts: the
    threads started later inherit the blocked signals.

    On Windows the console's events take the signals' place: Ctrl-C,
    Ctrl-Break, a closed console window, a logoff or a shutdown remove every
    pending file and end the process with the status Windows gives a process
    that Ctrl-C ended. One source for each system: SignalStopPosix.cpp and
    SignalStopWindows.cpp. */
class SignalStop
{
public:
    SignalStop();

    /** Ends the process as `signal` would, after removing every pending
        file. */
    [[noreturn]] static void stopBy (int signal) noexcept;

    /** The same for a closed stdout or stderr (EPIPE): on Linux as SIGPIPE
        would end it. */
    [[noreturn]] static void stopForClosedOutput() noexcept;
};

} // namespace vantrel::render
