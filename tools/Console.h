#pragma once

#include <cstdio>
#include <string>

namespace vantrel::render
{

/** The renderer's two streams, used as the Unix tools beside it use them:
    summaries on stdout (on stderr when stdout carries the audio); progress, warnings and errors on stderr. A progress
    line drawn in place is wiped before anything else is printed, so that no
    message lands on it. An output found closed (EPIPE) stops the renderer
    as SIGPIPE would. Used from one thread. */
class Console
{
public:
    /** Text as it is, on stdout (or stderr, once stdout carries audio), flushed. */
    void summary (const std::string& text);

    /** From now on summaries go to stderr: stdout carries the audio. */
    void keepStandardOutputForAudio() noexcept { summaries = stderr; }

    /** "vantrel-render: " and the message, a line on stderr. */
    void message (const std::string& text);

    /** A line of its own on stderr, such as one of a list under a message. */
    void detail (const std::string& line);

    /** A progress line: drawn in place when `inPlace`, else written as a
        line of its own. */
    void progress (const std::string& text, bool inPlace);

    /** Wipes a progress line drawn in place, if one is shown. */
    void clearProgress();

private:
    bool progressShown = false;
    std::FILE* summaries = stdout;
};

} // namespace vantrel::render
