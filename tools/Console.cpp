/*
 * Writes text to the two streams and keeps one flag, set while an in-place progress line is on
 * screen, so that other output wipes it first.
 */
#include "Console.h"

#include "SignalStop.h"

#include <cerrno>
#include <cstdio>

namespace vantrel::render
{

namespace
{
    void write (std::FILE* stream, const std::string& text)
    {
        // Flushing at once brings a closed pipe to light here, while errno still tells of it.
        if (std::fputs (text.c_str(), stream) < 0 || std::fflush (stream) != 0)
            if (errno == EPIPE)
                SignalStop::stopForClosedOutput();
    }

    // Back to the first column, then clear to the line's end.
    constexpr const char* wipeLine = "\r\x1b[K";
}

void Console::summary (const std::string& text)
{
    clearProgress();
    write (summaries, text);
}

void Console::message (const std::string& text)
{
    clearProgress();
    write (stderr, "vantrel-render: " + text + "\n");
}

void Console::detail (const std::string& line)
{
    clearProgress();
    write (stderr, line + "\n");
}

void Console::progress (const std::string& text, bool inPlace)
{
    write (stderr, inPlace ? wipeLine + text : text + "\n");
    // Only a line drawn in place lacks its newline and needs wiping.
    progressShown = inPlace;
}

void Console::clearProgress()
{
    if (progressShown)
        write (stderr, wipeLine);
    progressShown = false;
}

} // namespace vantrel::render
