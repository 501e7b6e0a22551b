/*
 * Builds the text of messages: one function quotes a stored name, the other formats values by
 * printf's rules.
 */
#include "check/CheckText.h"

#include "text/Escape.h"
#include "text/NameCut.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

std::string Quote(std::string_view ansi)
{
    const std::string shown = CutName(ansi);
    std::string out(DisplayRoom(shown.size()) + 2, '\0');
    char* p = out.data();
    *p++ = '"';
    p = WriteDisplayText(p, shown);
    *p++ = '"';
    out.resize(static_cast<size_t>(p - out.data()));
    return out;
}

std::string Format(const char* format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // vsnprintf returns the length before truncation, so 3000 gives the 2047 bytes that fit; an
    // error gives an empty string.
    return std::string(text, static_cast<size_t>(n < 0 ? 0 : n < static_cast<int>(sizeof text) ? n : sizeof text - 1));
}
