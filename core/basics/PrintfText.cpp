/*
 * Formats printf-style arguments into a string in two passes, one that measures the text and one
 * that writes it; a failed or empty format gives "".
 */
#include "core/basics/PrintfText.h"

#include <cstdarg>
#include <cstdio>

std::string PrintfText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the writing pass needs its own copy, taken beforehand.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        // vsnprintf also writes a terminator; the extra byte holds it and is cut off afterwards.
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<size_t>(length));
    }
    va_end(again);
    return text;
}
