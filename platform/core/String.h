// CString: a narrow 8-bit string. Its bytes are kept as they are (Windows-1252 text in practice);
// turning them into something a screen shows is AnsiText's job.
#pragma once

#include "platform/core/WinTypes.h"

#include <string>
#include <string_view>

class CString {
public:
    CString() = default;
    CString(LPCTSTR text) : m_text(text ? text : "") {}
    CString(std::string_view text) : m_text(text) {}

    // printf-style, with the C library's conversions (%x, %X, %d, %s ...).
    void Format(LPCTSTR format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    // Replaces the text with length bytes from text (which need not end in a NUL).
    void SetString(LPCTSTR text, int length) { m_text.assign(text, static_cast<size_t>(length)); }

    CString& operator+=(char c) { m_text.push_back(c); return *this; }
    CString& operator+=(LPCTSTR text) { m_text.append(text); return *this; }
    CString& operator+=(const CString& text) { m_text.append(text.m_text); return *this; }

    int GetLength() const { return static_cast<int>(m_text.size()); }
    BOOL IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }

    operator LPCTSTR() const { return m_text.c_str(); }
    std::string_view View() const { return m_text; }

    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const CString& a, LPCTSTR b) { return a.m_text == b; }

private:
    std::string m_text;
};
