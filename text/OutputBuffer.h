// One buffered writer for a command's output, flushed in large blocks to a file
// descriptor. Lines are written in place: Reserve gives room at the end of the buffer, Commit
// takes what was written there. Once a write fails, nothing more is written.
#pragma once

#include <cstring>
#include <memory>
#include <string_view>

class COutputBuffer {
public:
    explicit COutputBuffer(int fd) : m_data(new char[INITIAL_CAPACITY]), m_capacity(INITIAL_CAPACITY), m_fd(fd) {}
    COutputBuffer(const COutputBuffer&) = delete;
    COutputBuffer& operator=(const COutputBuffer&) = delete;
    ~COutputBuffer() { Flush(); }

    // Room for n more bytes; valid until the next Reserve or Commit.
    char* Reserve(size_t n)
    {
        if (m_capacity - m_size < n)
            MakeRoom(n);
        return m_data.get() + m_size;
    }
    // Takes the bytes written from Reserve's answer up to end, and lets the buffer go out once it
    // is large, also in the middle of a line.
    void Commit(char* end)
    {
        m_size = static_cast<size_t>(end - m_data.get());
        if (m_size >= FLUSH_AT)
            Flush();
    }
    void Append(std::string_view text)
    {
        char* p = Reserve(text.size());
        std::memcpy(p, text.data(), text.size());
        Commit(p + text.size());
    }
    void EndLine()
    {
        char* p = Reserve(1);
        *p = '\n';
        Commit(p + 1);
    }
    // False when the output could not be written (the reader of a pipe went away, a full disk).
    bool Flush();
    // Whether a write has failed already, so that nothing more need be made.
    bool HasFailed() const { return m_failed; }

private:
    static constexpr size_t FLUSH_AT = 1 << 16;
    // A block and room for the longest ordinary line after it; a longer line grows the buffer.
    static constexpr size_t INITIAL_CAPACITY = FLUSH_AT + 8192;

    void MakeRoom(size_t n);

    std::unique_ptr<char[]> m_data;
    size_t m_capacity;
    size_t m_size = 0;
    int m_fd;
    bool m_failed = false;
};
