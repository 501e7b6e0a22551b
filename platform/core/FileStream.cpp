#include "platform/core/FileStream.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t MAPPED_WINDOW = size_t{4} << 20;
// Read windows are small: after a long seek only the next few headers are wanted.
constexpr size_t READ_WINDOW = size_t{64} << 10;
constexpr LONGLONG PAGE = 4096;

} // namespace

bool CFileStream::Open(LPCTSTR path)
{
    Close();
    // O_NONBLOCK so that opening a FIFO cannot wait for a writer; it is refused below anyway.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : 0;
        return false;
    }
    m_fd = fd;
    m_size = st.st_size;
    m_position = 0;
    m_eof = false;
    return true;
}

void CFileStream::Close()
{
    DropWindow();
    std::free(m_buffer);
    m_buffer = nullptr;
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_size = 0;
    m_position = 0;
    m_eof = false;
}

void CFileStream::DropWindow()
{
    if (m_windowMapped)
        munmap(const_cast<BYTE*>(m_window), m_windowLength);
    m_window = nullptr;
    m_windowStart = 0;
    m_windowLength = 0;
    m_windowMapped = false;
}

bool CFileStream::MoveWindow(LONGLONG position)
{
    DropWindow();
    if (m_fd < 0 || position >= m_size)
        return false;
    const LONGLONG start = position & ~(PAGE - 1);
    if (m_access == ACCESS_MAPPED) {
        const size_t length = static_cast<size_t>(std::min<LONGLONG>(MAPPED_WINDOW, m_size - start));
        void* map = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, m_fd, start);
        if (map != MAP_FAILED) {
            m_window = static_cast<const BYTE*>(map);
            m_windowStart = start;
            m_windowLength = length;
            m_windowMapped = true;
            return true;
        }
    }
    if (!m_buffer) {
        m_buffer = static_cast<BYTE*>(std::malloc(READ_WINDOW));
        if (!m_buffer)
            throw std::bad_alloc();
    }
    size_t length = 0;
    while (length < READ_WINDOW) {
        ssize_t got = pread(m_fd, m_buffer + length, READ_WINDOW - length, static_cast<off_t>(start) + static_cast<off_t>(length));
        if (got <= 0)
            break;  // the end, or an error: either way there is nothing more to read
        length += static_cast<size_t>(got);
    }
    if (start + static_cast<LONGLONG>(length) <= position)
        return false;
    m_window = m_buffer;
    m_windowStart = start;
    m_windowLength = length;
    return true;
}

size_t CFileStream::ReadSlow(void* buffer, size_t count)
{
    BYTE* out = static_cast<BYTE*>(buffer);
    size_t done = 0;
    while (done < count) {
        const LONGLONG offset = m_position - m_windowStart;
        if (offset < 0 || static_cast<size_t>(offset) >= m_windowLength) {
            if (!MoveWindow(m_position)) {
                m_eof = true;
                break;
            }
            continue;
        }
        const size_t part = std::min(count - done, m_windowLength - static_cast<size_t>(offset));
        std::memcpy(out + done, m_window + offset, part);
        done += part;
        m_position += static_cast<LONGLONG>(part);
    }
    return done;
}
