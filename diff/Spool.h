// A walk's records kept in an unnamed temporary file: appended as the walk goes through a buffer
// of fixed size, a record's head patched in place once its subtree is done, and read back with
// pread into bounded buffers, so that memory stays the same for a file of any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CValueOrigin;

class CSpool {
public:
    CSpool() = default;
    CSpool(const CSpool&) = delete;
    CSpool& operator=(const CSpool&) = delete;
    ~CSpool();

    // Creates the file in $TMPDIR (or /tmp), already unlinked; false with the reason on failure.
    bool Open(std::string& reason);

    uint64_t Size() const { return m_size; }
    void Append(const void* bytes, size_t count);
    // Overwrites bytes already appended.
    void Patch(uint64_t at, const void* bytes, size_t count);
    // Writes out what is buffered; false (with the reason) when the file could not be written.
    bool Finish(std::string& reason);
    // Reads count bytes at at; false past the end or on a read error.
    bool Read(uint64_t at, void* bytes, size_t count) const;
    bool Failed() const { return m_failed; }
    const std::string& FailReason() const { return m_reason; }
    // Empties the spool, to be filled again from its start.
    void Clear();

    // Where the payloads the spool holds only as their digest are read again (ValueOrigin.h);
    // none for a spool that keeps every value.
    void SetOrigin(CValueOrigin* origin) { m_origin = origin; }
    CValueOrigin* Origin() const { return m_origin; }

private:
    static constexpr size_t BUFFER = 1 << 20;
    void FlushBuffer();
    void Fail(int error);

    int m_fd = -1;
    std::unique_ptr<char[]> m_buffer;
    size_t m_used = 0;
    uint64_t m_flushed = 0;  // bytes in the file; the buffer holds what follows
    uint64_t m_size = 0;
    bool m_failed = false;
    std::string m_reason;
    CValueOrigin* m_origin = nullptr;
};

// Sequential reads from a spool through a buffer of its own.
class CSpoolCursor {
public:
    CSpoolCursor(const CSpool& spool, uint64_t at) : m_spool(spool), m_at(at) {}
    uint64_t Tell() const { return m_at; }
    void Seek(uint64_t at) { m_at = at; }
    // False when the spool ends first.
    bool Read(void* bytes, size_t count);
    template <typename T> bool Get(T& value) { return Read(&value, sizeof value); }
    bool Skip(uint64_t count)
    {
        m_at += count;
        return m_at <= m_spool.Size();
    }

private:
    static constexpr size_t BUFFER = 64 * 1024;
    static constexpr size_t BACK_ROOM = 1024;
    const CSpool& m_spool;
    uint64_t m_at;
    char m_buffer[BUFFER];
    uint64_t m_bufferAt = 0;
    size_t m_bufferSize = 0;
};
