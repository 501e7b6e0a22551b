// A read-only binary file stream with the C library's rules for the end-of-file indicator and
// relative seeks, over a memory map of the file so that a seek costs no system call and bodies
// that are seeked over are never touched.
//
// The rules callers rely on:
// - Read asks for n bytes and returns how many it got; asking for more than are left before the
//   end sets the end-of-file indicator, a read that ends exactly on the last byte leaves it clear.
// - ReadByte returns the byte, or EOF (and sets the indicator) at or past the end.
// - Seek moves relative to the current position and clears the indicator. It may go past the
//   end (reads from there get nothing and set the indicator); a later seek counts from there.
//   A seek to before the start fails and changes nothing.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstddef>

class CFileStream {
public:
    CFileStream() = default;
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;
    ~CFileStream() { Close(); }

    // Opens a regular file for binary reading. Anything else (a directory, a device, a pipe)
    // fails, like a missing file: none of them can be read front to back as a file.
    bool Open(LPCTSTR path);
    void Close();
    bool IsOpen() const { return m_open; }

    size_t Read(void* buffer, size_t count);
    int ReadByte()
    {
        if (m_position < m_size)
            return m_data[m_position++];
        m_eof = true;
        return EOF_BYTE;
    }
    LONGLONG Tell() const { return m_position; }
    bool Seek(LONGLONG distance);
    bool IsEof() const { return m_eof; }

    static constexpr int EOF_BYTE = -1;

private:
    const BYTE* m_data = nullptr;
    LONGLONG m_size = 0;
    LONGLONG m_position = 0;
    bool m_eof = false;
    bool m_open = false;
    bool m_mapped = false;  // otherwise m_data is a heap copy (for file systems that cannot map)
};
