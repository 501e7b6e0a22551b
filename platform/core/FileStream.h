// A read-only binary file stream with the C library's rules for the end-of-file indicator and
// relative seeks. It reads the file with pread into a window of at most a few hundred
// kilobytes: a seek costs no system call, bodies that are seeked over are never read, and what
// is resident stays small however large the file.
//
// The rules callers rely on:
// - Read asks for n bytes and returns how many it got; asking for more than are left before the
//   end sets the end-of-file indicator, a read that ends exactly on the last byte leaves it clear.
// - ReadByte returns the byte, or EOF_BYTE (and sets the indicator) at or past the end.
// - Seek moves relative to the current position and clears the indicator. It may go past the
//   end (reads from there get nothing and set the indicator); a later seek counts from there.
//   A seek to before the start fails and changes nothing.
//
// The end is where the file ends when the bytes are read, not when it was opened: another
// program may cut the file short or add to it while it is read. Bytes are read a window at a
// time, as the C library's buffered streams read them, so a read sees the file as it was when
// its window was filled; a read past the window reads the file again, and where the file now
// ends there, the read comes short and sets the indicator. Nothing is mapped, so a file that
// shrinks can never fault. Where the file is not in the page cache and the walk jumps over
// bodies a short way apart, the stream asks the system to read ahead of it, so that a cold file
// is read from the disk in large pieces rather than a page per header.
//
// A descriptor that cannot seek (a pipe, a terminal) is read as its bytes arrive, in bounded
// memory: a seek forward costs nothing until the next read, which reads on and drops what lies
// between; behind the position the stream keeps only the last window's worth of bytes, enough
// for the few bytes a walk steps back. Nothing is spooled.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class CFileStream {
public:
    CFileStream() = default;
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;
    ~CFileStream() { Close(); }

    // Opens a regular file for binary reading. Anything else (a directory, a device, a pipe)
    // fails, like a missing file: none of them can be read front to back as a file. On failure
    // errno and GetError tell why: the system's reason, EISDIR for a directory, 0 for another
    // kind of file.
    bool Open(LPCTSTR path);
    // Reads what an open descriptor (standard input) holds from its current offset on; fd itself
    // stays open, the stream reads a duplicate. A regular file is read as Open reads one, its
    // current offset counting as 0; a directory fails with EISDIR; anything else is read as a
    // stream that cannot seek. On failure errno and GetError tell why.
    bool OpenDescriptor(int fd);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // Whether the stream reads a descriptor that cannot seek.
    bool IsSequential() const { return m_sequential; }
    // The file's size now, as it was last seen: where a read last met its end, else what fstat
    // says; -1 when the system cannot tell. For a stream that cannot seek, the bytes read so
    // far, up to the position at least (what a seek passed over is read first) or its end.
    LONGLONG GetLength();
    // The whole size of what is read; unlike GetLength, for a stream that cannot seek this reads
    // (and drops) what is left of it first, keeping only the bytes near the position. An
    // endless stream (/dev/zero, `yes`) must not keep it reading: past SIZE_READ_LIMIT bytes
    // beyond the position it stops, and IsSizeAtLeast says that the stream goes on.
    LONGLONG GetSize();
    // Whether GetSize stopped before the stream's end: what it answers is a lower bound.
    bool IsSizeAtLeast() const { return m_sizeAtLeast; }
    static constexpr LONGLONG SIZE_READ_LIMIT = LONGLONG{16} << 20;
    // Called when a stream that cannot seek has no bytes ready and its next read would wait
    // for the writer: kivrel-dump hands on the lines it holds, so that a pipeline sees them
    // while its input is still coming.
    void SetWaitHandler(void (*handler)(void*), void* context)
    {
        m_onWait = handler;
        m_waitContext = context;
    }
    // The system's error (EIO ...) of the first read that failed, 0 while none has. A read that
    // fails gets nothing, as at the end of the file; this tells the two apart. After a failed
    // Open, why it failed.
    int GetError() const { return m_error; }
    // Whether the file is no longer as it was opened: its device, inode, size, modification or
    // change time differ from what fstat said then (another program wrote to it, cut it short
    // or added to it). Always false for a stream that cannot seek: it is read once, as it comes.
    bool HasChanged() const;

    size_t Read(void* buffer, size_t count)
    {
        const LONGLONG offset = m_position - m_windowStart;
        if (offset >= 0 && static_cast<size_t>(offset) < m_windowLength &&
            count <= m_windowLength - static_cast<size_t>(offset)) {
            std::memcpy(buffer, m_window + offset, count);  // a few bytes, inlined where count is known
            m_position += static_cast<LONGLONG>(count);
            return count;
        }
        return ReadSlow(buffer, count);
    }
    // Reads count bytes as Read does, but instead of copying them hands back where they are:
    // in the file's window when they lie there, else copied into spare. nullptr when fewer than
    // count could be read (which sets the indicator, as Read does).
    const BYTE* ReadInPlace(size_t count, BYTE* spare)
    {
        const LONGLONG offset = m_position - m_windowStart;
        if (offset >= 0 && static_cast<size_t>(offset) < m_windowLength &&
            count <= m_windowLength - static_cast<size_t>(offset)) {
            m_position += static_cast<LONGLONG>(count);
            return m_window + offset;
        }
        return ReadSlow(spare, count) == count ? spare : nullptr;
    }
    // The bytes of the window from the position on, and how many there are (none when the
    // position lies outside it), read where they lie: a walk reads header after header there
    // while they are in the window, then moves the position with Seek. Nothing is read.
    const BYTE* Ahead(size_t& count) const
    {
        const LONGLONG offset = m_position - m_windowStart;
        if (offset < 0 || static_cast<size_t>(offset) >= m_windowLength) {
            count = 0;
            return nullptr;
        }
        count = m_windowLength - static_cast<size_t>(offset);
        return m_window + offset;
    }
    int ReadByte()
    {
        BYTE byte;
        return Read(&byte, 1) ? byte : EOF_BYTE;
    }
    LONGLONG Tell() const { return m_position; }
    bool Seek(LONGLONG distance)
    {
        LONGLONG target;
        if (__builtin_add_overflow(m_position, distance, &target) || target < 0)
            return false;
        m_position = target;
        m_eof = false;
        return true;
    }
    bool IsEof() const { return m_eof; }

    static constexpr int EOF_BYTE = -1;
    // GetError's answer after an Open refused something that is not a regular file (a FIFO, a
    // device), for which the system has no error of its own.
    static constexpr int NOT_A_FILE = -1;

private:
    int OpenFile(LPCTSTR path);
    // Takes over fd, open on what st describes, from offset base on; 0 when open, else why not.
    int Adopt(int fd, const struct stat& st, LONGLONG base);
    size_t ReadSlow(void* buffer, size_t count);
    // Reads the window again so that it starts at or before position and reaches past it;
    // false where the file now ends at or before position.
    bool MoveWindow(LONGLONG position);
    // Reads what the page cache holds of a window after a jump of jump bytes into m_window,
    // and asks the system to read ahead where the file is being read from the disk; what it
    // got, which may be nothing.
    size_t ReadAfterJump(LONGLONG from, size_t want, LONGLONG jump);
    // The same for a stream that cannot seek: reads on until the window reaches past position.
    void DropBehind(LONGLONG position);
    bool MoveStream(LONGLONG position);
    // One read of the stream into the window's free room; what it got, 0 at the end or on error.
    size_t ReadStream(size_t room);

    int m_fd = -1;
    LONGLONG m_position = 0;
    bool m_eof = false;
    int m_error = 0;
    LONGLONG m_base = 0;        // the file offset that counts as position 0
    LONGLONG m_seenEnd = -1;    // where a read last met the end of the file, -1 when none has
    bool m_sequential = false;  // a stream that cannot seek
    bool m_streamEnd = false;   // that stream has said it ends (or failed)
    LONGLONG m_drained = 0;     // bytes of it GetSize read past the window and dropped
    bool m_sizeAtLeast = false; // GetSize stopped at SIZE_READ_LIMIT
    size_t m_capacity = 0;      // the window's bytes
    void (*m_onWait)(void*) = nullptr;
    void* m_waitContext = nullptr;
    // What fstat said at the open.
    uint64_t m_device = 0, m_inode = 0;
    LONGLONG m_openSize = 0, m_modified = 0, m_changed = 0;

    BYTE* m_window = nullptr;  // the bytes of the file from m_windowStart on, as last read
    LONGLONG m_windowStart = 0;
    size_t m_windowLength = 0;

    // Reading after a jump (ReadAfterJump): whether the file system tells what its cache holds;
    // whether a jump found the file out of the cache, and the jumps so far while none has; the
    // file offset up to which the system was asked to read ahead, 0 while it was not, and the
    // size last asked; whether a read has waited for the disk since.
    bool m_readsCached = true;
    bool m_readsCold = false;
    unsigned m_jumps = 0;
    LONGLONG m_aheadEnd = 0;
    LONGLONG m_aheadSize = 0;
    bool m_aheadWaited = false;
};
