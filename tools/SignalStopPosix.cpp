#include "SignalStop.h"

#include "PendingFile.h"

#include <csignal>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace vantrel::render
{

namespace
{
    constexpr int stopSignals[] { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE };

    bool ignoredAtStart (int signal)
    {
        // Read before the renderer changes any disposition: it never sets
        // one to "ignore", so this stays the state it was started in.
        struct sigaction current {};
        return sigaction (signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
    }

    sigset_t watchedSignals()
    {
        sigset_t set;
        sigemptyset (&set);
        for (const int signal : stopSignals)
            if (! ignoredAtStart (signal))
                sigaddset (&set, signal);
        return set;
    }
}

SignalStop::SignalStop()
{
    static const sigset_t watched = watchedSignals();
    pthread_sigmask (SIG_BLOCK, &watched, nullptr);

    std::thread ([]
    {
        for (;;)
            if (int signal = 0; sigwait (&watched, &signal) == 0)
                stopBy (signal);
    }).detach();
}

void SignalStop::stopBy (int signal) noexcept
{
    PendingFile::removeAllForStop();

    if (! ignoredAtStart (signal))
    {
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        sigemptyset (&byDefault.sa_mask);
        sigaction (signal, &byDefault, nullptr);

        // SIGQUIT's default also dumps core: a stop asked for is no crash,
        // and leaves no file behind.
        if (signal == SIGQUIT)
        {
            const rlimit noCore { 0, 0 };
            setrlimit (RLIMIT_CORE, &noCore);
        }

        sigset_t just;
        sigemptyset (&just);
        sigaddset (&just, signal);
        pthread_kill (pthread_self(), signal);
        pthread_sigmask (SIG_UNBLOCK, &just, nullptr);
    }
    _exit (128 + signal);   // the signal is ignored here: the status a shell would give
}

void SignalStop::stopForClosedOutput() noexcept { stopBy (SIGPIPE); }

} // namespace vantrel::render
