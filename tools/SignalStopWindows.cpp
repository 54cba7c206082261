#include "SignalStop.h"

#include "PendingFile.h"

#include <windows.h>

namespace vantrel::render
{

namespace
{
    // What Windows reports for a console program that Ctrl-C ended.
    constexpr UINT stoppedStatus = 0xC000013A;
    // A closed pipe: the status the system's own tools end with.
    constexpr UINT closedOutputStatus = ERROR_NO_DATA;

    // Runs on a thread the system starts for the event, where a lock may be
    // taken. Returning would let the system end the process without the
    // clean-up; ending it here does it first.
    BOOL WINAPI onConsoleEvent (DWORD event)
    {
        switch (event)
        {
            case CTRL_C_EVENT:
            case CTRL_BREAK_EVENT:
            case CTRL_CLOSE_EVENT:
            case CTRL_LOGOFF_EVENT:
            case CTRL_SHUTDOWN_EVENT:
                PendingFile::removeAllForStop();
                ExitProcess (stoppedStatus);
            default:
                return FALSE;
        }
    }
}

SignalStop::SignalStop()
{
    SetConsoleCtrlHandler (onConsoleEvent, TRUE);
}

void SignalStop::stopBy (int) noexcept
{
    PendingFile::removeAllForStop();
    ExitProcess (stoppedStatus);
}

void SignalStop::stopForClosedOutput() noexcept
{
    PendingFile::removeAllForStop();
    ExitProcess (closedOutputStatus);
}

} // namespace vantrel::render
