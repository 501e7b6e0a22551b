/*
 * Keeps a growing run of bytes in a nameless temporary file, with its tail in a memory buffer.
 * Bytes below m_flushed belong to the file, the next m_used to the buffer, and Append and Patch
 * work across that border. A write error is remembered and reported by Finish, which must come
 * before reading, because Read sees the file alone. CSpoolCursor reads through a buffer of its
 * own, forwards or backwards.
 */
#include "diff/Spool.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

CSpool::~CSpool()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool CSpool::Open(std::string& reason)
{
    const char* dir = std::getenv("TMPDIR");
    std::string base = dir && *dir ? dir : "/tmp";
    m_fd = open(base.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        // A file system without unnamed files: a named one, unlinked at once.
        std::string name = base + "/kivrel-diff.XXXXXX";
        // mkostemp writes the chosen name over the X's in place, so the unlink below removes the
        // right file; the open descriptor keeps its storage alive until closed.
        m_fd = mkostemp(name.data(), O_CLOEXEC);
        if (m_fd >= 0)
            unlink(name.c_str());
    }
    if (m_fd < 0) {
        reason = "cannot make a temporary file in " + base + ": " + std::strerror(errno);
        return false;
    }
    m_buffer.reset(new char[BUFFER]);
    return true;
}

// The first error's reason is kept; later ones do not replace it.
void CSpool::Fail(int error)
{
    if (!m_failed)
        m_reason = std::string("cannot write the temporary file: ") + std::strerror(error);
    m_failed = true;
}

void CSpool::FlushBuffer()
{
    size_t done = 0;
    while (done < m_used && !m_failed) {
        const ssize_t n = pwrite(m_fd, m_buffer.get() + done, m_used - done, static_cast<off_t>(m_flushed + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Fail(n < 0 ? errno : ENOSPC);
            break;
        }
        done += static_cast<size_t>(n);
    }
    // Moves on even after a failure: the buffer must come out empty, or Append would find no room
    // and loop forever.
    m_flushed += m_used;
    m_used = 0;
}

void CSpool::Append(const void* bytes, size_t count)
{
    const char* p = static_cast<const char*>(bytes);
    m_size += count;
    while (count) {
        // A full buffer is flushed only when more bytes are waiting. With 10 bytes of room, 30
        // bytes go in as 10, a flush, then 20.
        if (m_used == BUFFER)
            FlushBuffer();
        const size_t n = std::min(count, BUFFER - m_used);
        std::memcpy(m_buffer.get() + m_used, p, n);
        m_used += n;
        p += n;
        count -= n;
    }
}

// Overwrites bytes already appended; the range must lie within m_size, which does not change. With
// m_flushed at 100, 8 bytes at 96 put 4 in the file and 4 at the buffer's start.
void CSpool::Patch(uint64_t at, const void* bytes, size_t count)
{
    const char* p = static_cast<const char*>(bytes);
    if (at < m_flushed) {
        const size_t inFile = static_cast<size_t>(std::min<uint64_t>(count, m_flushed - at));
        if (pwrite(m_fd, p, inFile, static_cast<off_t>(at)) != static_cast<ssize_t>(inFile))
            Fail(errno ? errno : ENOSPC);
        p += inFile;
        at += inFile;
        count -= inFile;
    }
    if (count)
        std::memcpy(m_buffer.get() + (at - m_flushed), p, count);
}

// Offsets start again from 0, but an earlier failure stays, so Finish still returns false.
void CSpool::Clear()
{
    if (ftruncate(m_fd, 0) != 0)
        Fail(errno);
    m_used = 0;
    m_flushed = 0;
    m_size = 0;
}

bool CSpool::Finish(std::string& reason)
{
    FlushBuffer();
    if (m_failed)
        reason = m_reason;
    return !m_failed;
}

bool CSpool::Read(uint64_t at, void* bytes, size_t count) const
{
    if (at + count > m_size)
        return false;
    char* p = static_cast<char*>(bytes);
    while (count) {
        const ssize_t n = pread(m_fd, p, count, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ends before the range does; it counts as failure, since retrying
        // would never end.
        if (n <= 0)
            return false;
        p += n;
        at += static_cast<uint64_t>(n);
        count -= static_cast<size_t>(n);
    }
    return true;
}

// On false, bytes before the failure may already be copied and m_at moved past them.
bool CSpoolCursor::Read(void* bytes, size_t count)
{
    char* p = static_cast<char*>(bytes);
    while (count) {
        if (m_at < m_bufferAt || m_at >= m_bufferAt + m_bufferSize) {
            if (m_at >= m_spool.Size())
                return false;
            // Going back (a level read from its end), the buffer ends just past the read, so that
            // the records before it come from the same buffer.
            const bool back = m_bufferSize && m_at < m_bufferAt;
            // Going back, the window ends BACK_ROOM past m_at, or starts at 0 when that lies
            // within the first BUFFER bytes; otherwise it starts at m_at.
            m_bufferAt = back && m_at + BACK_ROOM > BUFFER ? m_at + BACK_ROOM - BUFFER : back ? 0 : m_at;
            m_bufferSize = static_cast<size_t>(std::min<uint64_t>(BUFFER, m_spool.Size() - m_bufferAt));
            if (!m_spool.Read(m_bufferAt, m_buffer, m_bufferSize)) {
                // Marks the buffer as empty, so that a later call reads again and does not use its
                // contents.
                m_bufferSize = 0;
                return false;
            }
        }
        const size_t offset = static_cast<size_t>(m_at - m_bufferAt);
        const size_t n = std::min(count, m_bufferSize - offset);
        std::memcpy(p, m_buffer + offset, n);
        p += n;
        m_at += n;
        count -= n;
    }
    return true;
}
