#include "platform/core/FileStream.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// After a jump only the next few headers are wanted, so the window read there is a kilobyte;
// each window that carries on from the last is read twice as long, up to the largest. A walk
// through many small chunks thus reads the file in large blocks, and a walk that seeks over
// large bodies reads a kilobyte per jump: copying more costs more than the call.
constexpr size_t SMALLEST_WINDOW = size_t{1} << 10;
constexpr size_t LARGEST_WINDOW = size_t{256} << 10;

LONGLONG TimeOf(const struct timespec& time)
{
    return static_cast<LONGLONG>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

bool CFileStream::Open(LPCTSTR path)
{
    Close();
    m_error = OpenFile(path);
    errno = m_error == NOT_A_FILE ? 0 : m_error;
    return m_error == 0;
}

// 0 when open, else why not.
int CFileStream::OpenFile(LPCTSTR path)
{
    // O_NONBLOCK so that opening a FIFO cannot wait for a writer; it is refused below anyway.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        return error;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return S_ISDIR(st.st_mode) ? EISDIR : NOT_A_FILE;
    }
    // The window is taken here, so that a stream that is open can always read.
    m_window = static_cast<BYTE*>(std::malloc(LARGEST_WINDOW));
    if (!m_window) {
        close(fd);
        return ENOMEM;
    }
    m_fd = fd;
    m_position = 0;
    m_eof = false;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    m_openSize = st.st_size;
    m_modified = TimeOf(st.st_mtim);
    m_changed = TimeOf(st.st_ctim);
    return 0;
}

bool CFileStream::HasChanged() const
{
    struct stat st;
    if (m_fd < 0 || fstat(m_fd, &st) != 0)
        return false;
    return st.st_dev != m_device || st.st_ino != m_inode || st.st_size != m_openSize ||
           TimeOf(st.st_mtim) != m_modified || TimeOf(st.st_ctim) != m_changed;
}

LONGLONG CFileStream::GetLength() const
{
    struct stat st;
    return m_fd >= 0 && fstat(m_fd, &st) == 0 ? static_cast<LONGLONG>(st.st_size) : -1;
}

void CFileStream::Close()
{
    std::free(m_window);
    m_window = nullptr;
    m_windowStart = 0;
    m_windowLength = 0;
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_position = 0;
    m_eof = false;
    m_error = 0;
}

bool CFileStream::MoveWindow(LONGLONG position)
{
    if (m_fd < 0)
        return false;
    // The window starts where the reading is: what lies before it has been read already.
    const LONGLONG start = position;
    const LONGLONG end = m_windowStart + static_cast<LONGLONG>(m_windowLength);
    const bool goesOn = m_windowLength != 0 && start >= m_windowStart && start <= end;
    const size_t want = goesOn ? std::min(LARGEST_WINDOW, std::max(SMALLEST_WINDOW, 2 * m_windowLength)) : SMALLEST_WINDOW;
    size_t length = 0;
    while (length < want) {
        ssize_t got = pread(m_fd, m_window + length, want - length, static_cast<off_t>(start) + static_cast<off_t>(length));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && m_error == 0)
            m_error = errno;
        if (got <= 0)
            break;  // the end, or an error: either way there is nothing more to read
        length += static_cast<size_t>(got);
    }
    m_windowStart = start;
    m_windowLength = length;
    return start + static_cast<LONGLONG>(length) > position;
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
