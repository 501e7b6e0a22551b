// Where the repaired copy goes: a buffered writer over a regular file that can go back and set
// a length field once a container's end is known. A writer with no file only counts, for a dry
// run. Memory is the buffer alone, whatever the size of the copy.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class CBodyReader;

class CCopyWriter {
public:
    CCopyWriter();
    CCopyWriter(const CCopyWriter&) = delete;
    CCopyWriter& operator=(const CCopyWriter&) = delete;
    ~CCopyWriter();

    // The file to write, empty and at its start; -1 to count only. The writer does not own it.
    void Attach(int fd) { m_fd = fd; }

    void Write(const void* bytes, size_t count)
    {
        // A header or a short leaf goes straight into the buffer.
        if (count <= BUFFER_SIZE - m_used) {
            std::memcpy(m_buffer + m_used, bytes, count);
            m_used += count;
            return;
        }
        WriteSlow(static_cast<const unsigned char*>(bytes), count);
    }
    void WriteWord(WORD value);
    void WriteLong(LONG value);
    // A chunk header: its id and length, little-endian as the file holds them.
    void WriteHeader(WORD id, LONG length)
    {
        if (BUFFER_SIZE - m_used >= 6) {
            unsigned char* at = m_buffer + m_used;
            const uint32_t bits = static_cast<uint32_t>(length);
            at[0] = static_cast<unsigned char>(id);
            at[1] = static_cast<unsigned char>(id >> 8);
            at[2] = static_cast<unsigned char>(bits);
            at[3] = static_cast<unsigned char>(bits >> 8);
            at[4] = static_cast<unsigned char>(bits >> 16);
            at[5] = static_cast<unsigned char>(bits >> 24);
            m_used += 6;
            return;
        }
        WriteHeaderSlow(id, length);
    }
    // Copies up to count bytes of body, read straight into the buffer; how many there were (fewer
    // where the body or the file ends first, or a read fails).
    LONGLONG CopyFrom(CBodyReader& body, LONGLONG count);
    // Sets the 4 bytes at offset in the copy, which are already written.
    void Patch(LONGLONG offset, LONG value);
    // Sets the 2 bytes at offset, a count written before what it counts.
    void PatchWord(LONGLONG offset, WORD value);
    // Takes back everything written from offset on, so that the next byte goes there.
    void Truncate(LONGLONG offset);
    // Where the next byte goes in the copy.
    LONGLONG Tell() const { return m_bufferStart + static_cast<LONGLONG>(m_used); }
    // Writes what is buffered; false, with GetError set, when the system refused it.
    bool Flush();
    // The system's error of the first write that failed, 0 while none has.
    int GetError() const { return m_error; }

private:
    static constexpr size_t BUFFER_SIZE = size_t{1} << 20;

    void WriteSlow(const unsigned char* bytes, size_t count);
    // Out of line, so that the header's fast path stays a few instructions wherever the
    // link-time optimiser takes it.
    [[gnu::noinline]] void WriteHeaderSlow(WORD id, LONG length);

    int m_fd = -1;
    int m_error = 0;
    unsigned char* m_buffer;
    size_t m_used = 0;
    LONGLONG m_bufferStart = 0;  // where the buffer's first byte goes in the copy
};
