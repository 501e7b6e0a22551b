/*
 * Builds message text in two ways: Quote makes a stored name displayable and Format prints into a
 * fixed buffer.
 */
#include "check/CheckText.h"

#include "text/Escape.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {
constexpr size_t QUOTED_BYTES = 64;
}

std::string Quote(std::string_view ansi)
{
    // Cut before conversion, so the limit counts stored bytes, not displayed ones.
    const bool cut = ansi.size() > QUOTED_BYTES;
    if (cut)
        ansi = ansi.substr(0, QUOTED_BYTES);
    // The 8 spare bytes cover two quotes and three dots.
    std::string out(DisplayRoom(ansi.size()) + 8, '\0');
    char* p = out.data();
    *p++ = '"';
    p = WriteDisplayText(p, ansi);
    if (cut)
        for (int i = 0; i < 3; ++i)
            *p++ = '.';
    *p++ = '"';
    out.resize(static_cast<size_t>(p - out.data()));
    return out;
}

std::string Format(const char* format, ...)
{
    // Longer text is cut to 2047 bytes.
    char text[2048];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return std::string(text, static_cast<size_t>(n < 0 ? 0 : n < static_cast<int>(sizeof text) ? n : sizeof text - 1));
}
