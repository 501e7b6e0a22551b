// One buffered writer for all of kivrel-dump's output, flushed in large blocks to a file
// descriptor. A quiet buffer drops everything.
#pragma once

#include <string>
#include <string_view>

class COutputBuffer {
public:
    explicit COutputBuffer(int fd, bool quiet = false) : m_fd(fd), m_quiet(quiet) {}
    COutputBuffer(const COutputBuffer&) = delete;
    COutputBuffer& operator=(const COutputBuffer&) = delete;
    ~COutputBuffer() { Flush(); }

    bool IsQuiet() const { return m_quiet; }
    // The text being built; EndLine or Commit hands it over.
    std::string& Line() { return m_buffer; }
    void Append(std::string_view text) { m_buffer.append(text); }
    void EndLine()
    {
        m_buffer.push_back('\n');
        Commit();
    }
    // Lets the buffer go out once it is large, also in the middle of a line.
    void Commit()
    {
        if (m_buffer.size() >= FLUSH_AT)
            Flush();
    }
    // False when the output could not be written (the reader of a pipe went away, a full disk).
    bool Flush();
    bool Failed() const { return m_failed; }

private:
    static constexpr size_t FLUSH_AT = 1 << 16;
    std::string m_buffer;
    int m_fd;
    bool m_quiet;
    bool m_failed = false;
};
