/*
 * Formats into a fixed stack buffer; vsnprintf cuts longer text short and still ends it properly.
 */
#include "Messages.h"

#include <cstdarg>
#include <cstdio>

namespace vantrel::render
{

std::string formatted (const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start (arguments, format);
    std::vsnprintf (text, sizeof (text), format, arguments);
    va_end (arguments);
    return text;
}

} // namespace vantrel::render
