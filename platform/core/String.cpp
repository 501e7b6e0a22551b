/*
 * Formats into a 128-byte stack buffer first; a result of 128 characters or more is formatted
 * again, straight into the string's storage.
 */
#include "platform/core/String.h"

#include <cstdarg>
#include <cstdio>

void CString::Format(LPCTSTR format, ...)
{
    char small[128];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first pass uses up args, so the second needs its own copy.
    va_copy(again, args);
    int needed = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (needed < 0) {
        m_text.clear();
    } else if (static_cast<size_t>(needed) < sizeof small) {
        m_text.assign(small, static_cast<size_t>(needed));
    } else {
        m_text.resize(static_cast<size_t>(needed));
        std::vsnprintf(m_text.data(), m_text.size() + 1, format, again);
    }
    va_end(again);
}
