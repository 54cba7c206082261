#pragma once

#include <string>

namespace vantrel::render
{

/** Why a render cannot go on, as a user would want to read it; thrown and
    reported once, with the file it concerns. */
struct Failure
{
    std::string message;
};

[[noreturn]] inline void fail (const std::string& message) { throw Failure { message }; }

/** printf into a string (at most 511 characters). */
std::string formatted (const char* format, ...) __attribute__ ((format (printf, 1, 2)));

} // namespace vantrel::render
