#include "repair/CopyWriter.h"

#include "reader/BodyReader.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <unistd.h>

namespace {

void PutLong(unsigned char* at, LONG value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(bits >> (8 * i));
}

// pwrite until all is written; the system's error, or 0.
int WriteAll(int fd, const unsigned char* bytes, size_t count, LONGLONG offset)
{
    while (count > 0) {
        const ssize_t wrote = pwrite(fd, bytes, count, static_cast<off_t>(offset));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return wrote < 0 ? errno : ENOSPC;
        bytes += wrote;
        count -= static_cast<size_t>(wrote);
        offset += wrote;
    }
    return 0;
}

} // namespace

CCopyWriter::CCopyWriter() : m_buffer(static_cast<unsigned char*>(std::malloc(BUFFER_SIZE)))
{
    if (!m_buffer)
        throw std::bad_alloc();
}

CCopyWriter::~CCopyWriter() { std::free(m_buffer); }

void CCopyWriter::WriteSlow(const unsigned char* from, size_t count)
{
    while (count > 0) {
        if (m_used == BUFFER_SIZE && !Flush()) {
            // The copy is lost: go on counting, so that the walk ends as usual.
            m_bufferStart += static_cast<LONGLONG>(count);
            return;
        }
        const size_t n = count < BUFFER_SIZE - m_used ? count : BUFFER_SIZE - m_used;
        std::memcpy(m_buffer + m_used, from, n);
        m_used += n;
        from += n;
        count -= n;
    }
}

void CCopyWriter::WriteWord(WORD value)
{
    const unsigned char bytes[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    Write(bytes, 2);
}

void CCopyWriter::WriteLong(LONG value)
{
    unsigned char bytes[4];
    PutLong(bytes, value);
    Write(bytes, 4);
}

void CCopyWriter::WriteHeaderSlow(WORD id, LONG length)
{
    unsigned char bytes[6] = {static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8)};
    PutLong(bytes + 2, length);
    Write(bytes, 6);
}

LONGLONG CCopyWriter::CopyFrom(CBodyReader& body, LONGLONG count)
{
    LONGLONG done = 0;
    while (done < count) {
        if (m_used == BUFFER_SIZE && !Flush()) {
            // The copy is lost: the bytes are passed over and counted, so that the walk ends as usual.
            const LONGLONG before = body.Tell();
            body.Skip(count - done);
            const LONGLONG skipped = body.Tell() - before;
            m_bufferStart += skipped;
            return done + skipped;
        }
        const size_t room = BUFFER_SIZE - m_used;
        const size_t want = count - done < static_cast<LONGLONG>(room) ? static_cast<size_t>(count - done) : room;
        const size_t got = body.Read(m_buffer + m_used, want);
        m_used += got;
        done += static_cast<LONGLONG>(got);
        if (got < want)
            break;
    }
    return done;
}

void CCopyWriter::Patch(LONGLONG offset, LONG value)
{
    unsigned char bytes[4];
    PutLong(bytes, value);
    if (offset >= m_bufferStart) {
        std::memcpy(m_buffer + (offset - m_bufferStart), bytes, 4);
        return;
    }
    // A field that straddles the buffer's start goes out whole once the buffer is written.
    if (offset + 4 > m_bufferStart && !Flush())
        return;
    if (m_fd >= 0 && m_error == 0)
        m_error = WriteAll(m_fd, bytes, 4, offset);
}

void CCopyWriter::PatchWord(LONGLONG offset, WORD value)
{
    const unsigned char bytes[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    if (offset >= m_bufferStart) {
        std::memcpy(m_buffer + (offset - m_bufferStart), bytes, 2);
        return;
    }
    if (offset + 2 > m_bufferStart && !Flush())
        return;
    if (m_fd >= 0 && m_error == 0)
        m_error = WriteAll(m_fd, bytes, 2, offset);
}

void CCopyWriter::Truncate(LONGLONG offset)
{
    if (offset >= m_bufferStart) {
        m_used = static_cast<size_t>(offset - m_bufferStart);
        return;
    }
    m_used = 0;
    m_bufferStart = offset;
    if (m_fd >= 0 && m_error == 0 && ftruncate(m_fd, static_cast<off_t>(offset)) != 0)
        m_error = errno;
}

bool CCopyWriter::Flush()
{
    if (m_fd >= 0 && m_error == 0 && m_used > 0) {
        m_error = WriteAll(m_fd, m_buffer, m_used, m_bufferStart);
        // The disk starts on what is written while the walk goes on, so that the flush at the
        // end waits for the last blocks only. A hint: where the system cannot, nothing changes.
        if (m_error == 0)
            sync_file_range(m_fd, static_cast<off_t>(m_bufferStart), static_cast<off_t>(m_used), SYNC_FILE_RANGE_WRITE);
    }
    m_bufferStart += static_cast<LONGLONG>(m_used);
    m_used = 0;
    return m_error == 0;
}
