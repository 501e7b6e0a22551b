#include "platform/core/FileStream.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// The first window is large enough for most whole files, so that a small file costs one read
// and its end is known without another fstat. After a jump only the next few headers are
// wanted, so the window read there is SMALLEST_WINDOW bytes from the position. Each window that
// carries on from the last is read twice as long, up to the largest: a walk through many small
// chunks reads the file in large blocks, and a walk that seeks over large bodies reads a few
// hundred bytes per jump. What a read copies out of the page cache costs more than the call
// once it passes a few cache lines: on a scene with a header after each body of some 20 KB,
// 256 bytes after a jump read in 0.90 of the time a kilobyte took, where 128 bytes made more
// reads (the next headers lie further on) and 512 copied more, both slower.
constexpr size_t FIRST_WINDOW = size_t{64} << 10;
constexpr size_t SMALLEST_WINDOW = 256;
constexpr size_t LARGEST_WINDOW = size_t{256} << 10;

// A file that is not in the page cache. The system sees a walk's few bytes after each jump as a
// random read and fetches that page alone: a scene with a header every few dozen kilobytes then
// costs one wait on the disk per header, several thousand in all, where reading the whole file
// through takes a few dozen large reads. Reading more after a jump (a page, two) does not help
// reliably: whether the system then reads ahead depends on where the jumps land. So a jump's
// window is first read from the cache alone (RWF_NOWAIT); when its bytes are not there and the
// jump was short, the stream asks the system to read ahead (POSIX_FADV_WILLNEED), FIRST_AHEAD at
// first, then twice as much each time the walk, having waited for the disk since, reaches the
// second half of what was asked, up to LARGEST_AHEAD. A jump longer than NEAR_JUMP asks for
// nothing: reading the bytes passed over would cost more than the wait (a random read of a page
// took about as long as reading 200 KiB in sequence on the disk measured), so a file of large
// bodies is still read a page per header.
//
// Reading from the cache alone is another call, a little dearer than a plain read: on a warm
// file of many jumps it measured 6 % slower. So until a jump finds the file cold, only one jump
// in JUMPS_PER_LOOK looks; from the first that finds bytes missing, every jump does.
constexpr unsigned JUMPS_PER_LOOK = 64;
constexpr LONGLONG NEAR_JUMP = LONGLONG{128} << 10;
constexpr LONGLONG FIRST_AHEAD = LONGLONG{256} << 10;
constexpr LONGLONG LARGEST_AHEAD = LONGLONG{8} << 20;

// A stream that cannot seek is read into a window of this size; when less than a largest
// window's room is left, what lies more than KEPT_BEHIND before the position is dropped and the
// rest moved to the front. The walk steps back at most to where it stood a little earlier (see
// MoveStream), so what is kept is far more than it needs, and the move happens once every few
// reads.
constexpr size_t STREAM_WINDOW = size_t{1} << 20;
constexpr size_t KEPT_BEHIND = LARGEST_WINDOW;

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
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    // Looking into a file is no use of it that its access time should record, and without the
    // access time each read is cheaper: a walk that jumps over bodies makes a read per jump,
    // each about a sixth dearer with it (measured on the benchmarks' scene). Only the file's
    // owner may ask: for anyone else the file is opened as usual.
    int fd = open(path, flags | O_NOATIME);
    if (fd < 0 && errno == EPERM)
        fd = open(path, flags);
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
    return Adopt(fd, st, 0);
}

bool CFileStream::OpenDescriptor(int fd)
{
    Close();
    // A duplicate at 3 or above, so that closing the stream leaves fd as it was and the
    // duplicate never stands in for a standard descriptor.
    const int own = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    struct stat st;
    if (own < 0) {
        m_error = errno;
    } else if (fstat(own, &st) != 0) {
        m_error = errno;
        close(own);
    } else if (S_ISDIR(st.st_mode)) {
        m_error = EISDIR;
        close(own);
    } else if (S_ISREG(st.st_mode)) {
        // Read from where the descriptor stands, as cat reads it: what an earlier reader took
        // is not read again.
        const off_t offset = lseek(own, 0, SEEK_CUR);
        m_error = Adopt(own, st, offset > 0 ? offset : 0);
    } else {
        // A pipe of a window's size takes a writer's blocks whole: fewer reads, fewer switches
        // between writer and reader. Where the system refuses, the pipe stays as it is.
        if (S_ISFIFO(st.st_mode))
            fcntl(own, F_SETPIPE_SZ, static_cast<int>(STREAM_WINDOW));
        m_sequential = true;
        m_error = Adopt(own, st, 0);
    }
    errno = m_error;
    return m_error == 0;
}

int CFileStream::Adopt(int fd, const struct stat& st, LONGLONG base)
{
    // The window is taken here, so that a stream that is open can always read.
    m_capacity = m_sequential ? STREAM_WINDOW : LARGEST_WINDOW;
    m_window = static_cast<BYTE*>(std::malloc(m_capacity));
    if (!m_window) {
        close(fd);
        m_sequential = false;
        m_capacity = 0;
        return ENOMEM;
    }
    m_fd = fd;
    m_base = base;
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
    if (m_fd < 0 || m_sequential || fstat(m_fd, &st) != 0)
        return false;
    return st.st_dev != m_device || st.st_ino != m_inode || st.st_size != m_openSize ||
           TimeOf(st.st_mtim) != m_modified || TimeOf(st.st_ctim) != m_changed;
}

LONGLONG CFileStream::GetLength()
{
    if (m_fd < 0)
        return -1;
    if (m_sequential) {
        // What a seek passed over has not been read yet: read it, so that the length is the
        // file's as far as the position reaches, as it would be for the same bytes on disk.
        if (m_windowStart + static_cast<LONGLONG>(m_windowLength) < m_position)
            MoveStream(m_position - 1);
        return m_windowStart + static_cast<LONGLONG>(m_windowLength) + m_drained;
    }
    // The end a read met is as good as fstat's answer, and costs no call: a small file, read
    // whole by its first window, takes no second fstat.
    if (m_seenEnd >= 0)
        return m_seenEnd;
    struct stat st;
    if (fstat(m_fd, &st) != 0)
        return -1;
    return std::max<LONGLONG>(0, static_cast<LONGLONG>(st.st_size) - m_base);
}

LONGLONG CFileStream::GetSize()
{
    if (m_fd < 0 || !m_sequential)
        return GetLength();
    if (!m_streamEnd) {
        // What a walk may still read stays: from KEPT_BEHIND before the position to a largest
        // window after it (the reader looks at what follows a root once it knows the size).
        // The rest is read and dropped.
        if (m_windowStart + static_cast<LONGLONG>(m_windowLength) <= m_position)
            MoveStream(m_position);
        DropBehind(m_position);
        const LONGLONG ahead = std::max(m_position, m_windowStart) + static_cast<LONGLONG>(LARGEST_WINDOW);
        const size_t kept = static_cast<size_t>(std::max<LONGLONG>(0, ahead - m_windowStart));
        if (m_windowLength > kept) {
            m_drained += m_windowLength - kept;
            m_windowLength = kept;
        }
        while (!m_streamEnd && m_windowLength < kept)
            m_windowLength += ReadStream(kept - m_windowLength);
        while (!m_streamEnd && m_drained < SIZE_READ_LIMIT)
            m_drained += ReadStream(m_capacity - m_windowLength);
        m_sizeAtLeast = !m_streamEnd;
    }
    return m_windowStart + static_cast<LONGLONG>(m_windowLength) + m_drained;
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
    m_base = 0;
    m_seenEnd = -1;
    m_sequential = false;
    m_streamEnd = false;
    m_drained = 0;
    m_sizeAtLeast = false;
    m_capacity = 0;
    m_readsCached = true;
    m_aheadEnd = 0;
    m_aheadSize = 0;
    m_aheadWaited = false;
    m_readsCold = false;
    m_jumps = 0;
}

bool CFileStream::MoveWindow(LONGLONG position)
{
    if (m_fd < 0)
        return false;
    if (m_sequential)
        return MoveStream(position);
    const LONGLONG end = m_windowStart + static_cast<LONGLONG>(m_windowLength);
    const bool goesOn = m_windowLength != 0 && position >= m_windowStart && position <= end;
    const size_t ahead = m_windowLength == 0 ? FIRST_WINDOW
                       : goesOn ? std::min(LARGEST_WINDOW, std::max(SMALLEST_WINDOW, 2 * m_windowLength))
                                : SMALLEST_WINDOW;
    // The window starts where the reading is: what lies before it has been read already.
    const LONGLONG from = m_base + position;
    const size_t want = ahead;
    // After a jump, what the cache holds first; the rest, if any, as any window is read.
    size_t length = 0;
    if (m_windowLength != 0 && !goesOn && (m_readsCold || m_jumps++ % JUMPS_PER_LOOK == 0))
        length = ReadAfterJump(from, want, position - end);
    bool ended = false;
    while (length < want) {
        ssize_t got = pread(m_fd, m_window + length, want - length, static_cast<off_t>(from) + static_cast<off_t>(length));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && m_error == 0)
            m_error = errno;
        ended = got == 0;
        if (got <= 0)
            break;  // the end, or an error: either way there is nothing more to read
        length += static_cast<size_t>(got);
        // A read that comes short where the file ended when it was opened has met the end:
        // asking again would only hear it again.
        if (length < want && from + static_cast<LONGLONG>(length) >= m_base + m_openSize) {
            ended = true;
            break;
        }
    }
    m_windowStart = from - m_base;
    m_windowLength = length;
    // Where the file ended for this read: known when the read got bytes up to the end, or
    // started at the very start (a read that gets nothing from further on says only that the
    // end lies before it). A read that reaches past a known end forgets it.
    const LONGLONG reached = m_windowStart + static_cast<LONGLONG>(length);
    if (ended && (length > 0 || m_windowStart == 0))
        m_seenEnd = reached;
    else if (reached > m_seenEnd)
        m_seenEnd = -1;
    return reached > position;
}

size_t CFileStream::ReadAfterJump(LONGLONG from, size_t want, LONGLONG jump)
{
    if (!m_readsCached)
        return 0;
    iovec window{m_window, want};
    const ssize_t got = preadv2(m_fd, &window, 1, static_cast<off_t>(from), RWF_NOWAIT);
    if (got < 0 && errno != EAGAIN) {
        // A file system that cannot tell is read as before, without asking again; any other
        // error is the plain read's to meet and keep.
        if (errno == EOPNOTSUPP || errno == EINVAL)
            m_readsCached = false;
        return 0;
    }
    const size_t length = got > 0 ? static_cast<size_t>(got) : 0;
    const bool missed = length < want && from + static_cast<LONGLONG>(length) < m_base + m_openSize;
    m_readsCold = m_readsCold || missed;
    m_aheadWaited = m_aheadWaited || missed;
    if (missed && from >= m_aheadEnd) {
        if (jump > NEAR_JUMP)
            return length;
        // Carrying on from what was asked before, or a new run of nearby headers.
        const bool carriesOn = m_aheadEnd != 0 && from - m_aheadEnd <= NEAR_JUMP;
        m_aheadSize = carriesOn ? std::min(2 * m_aheadSize, LARGEST_AHEAD) : FIRST_AHEAD;
        m_aheadEnd = from;
    } else if (m_aheadWaited && m_aheadEnd != 0 && from < m_aheadEnd &&
               from + static_cast<LONGLONG>(want) > m_aheadEnd - m_aheadSize / 2) {
        // Into the second half of what was asked, having waited for the disk since: the next
        // part, before the walk waits for it. A walk that has not waited finds the file in the
        // cache (a warm file with a page gone, say), and asking on would cost a pass over cached
        // pages for nothing; should it wait past the end of what was asked, it carries on there.
        m_aheadSize = std::min(2 * m_aheadSize, LARGEST_AHEAD);
    } else {
        return length;
    }
    m_aheadWaited = false;
    posix_fadvise(m_fd, static_cast<off_t>(m_aheadEnd), static_cast<off_t>(m_aheadSize), POSIX_FADV_WILLNEED);
    m_aheadEnd += m_aheadSize;
    return length;
}

// Drops what lies more than KEPT_BEHIND before position from a stream's window.
void CFileStream::DropBehind(LONGLONG position)
{
    const LONGLONG end = m_windowStart + static_cast<LONGLONG>(m_windowLength);
    const LONGLONG keep = std::clamp(position - static_cast<LONGLONG>(KEPT_BEHIND), m_windowStart, end);
    const size_t drop = static_cast<size_t>(keep - m_windowStart);
    std::memmove(m_window, m_window + drop, m_windowLength - drop);
    m_windowStart = keep;
    m_windowLength -= drop;
}

bool CFileStream::MoveStream(LONGLONG position)
{
    // Bytes before the window were dropped and cannot be read again. The walk never asks for
    // them: it steps back only a few bytes (from a header that reached past its parent's body
    // to that body's end) or, once the size is known, to the root's end, where it stood when
    // it asked; KEPT_BEHIND is far more than either. Should a caller ask all the same, the
    // read gets nothing and sets the indicator, as at the end of the file; a later seek
    // forward reads on. Past the window, once GetSize has read the stream to its end or to
    // its limit, the bytes were dropped too, and read as the end.
    if (position < m_windowStart)
        return false;
    while (position >= m_windowStart + static_cast<LONGLONG>(m_windowLength)) {
        if (m_streamEnd || m_sizeAtLeast)
            return false;
        if (m_capacity - m_windowLength < LARGEST_WINDOW) {
            // Keep what lies up to KEPT_BEHIND before the position, nothing of what a seek
            // passed over.
            DropBehind(position);
        }
        m_windowLength += ReadStream(m_capacity - m_windowLength);
    }
    return true;
}

size_t CFileStream::ReadStream(size_t room)
{
    if (m_streamEnd)
        return 0;
    pollfd ready{m_fd, POLLIN, 0};
    if (m_onWait && poll(&ready, 1, 0) == 0)
        m_onWait(m_waitContext);
    for (;;) {
        const ssize_t got = read(m_fd, m_window + m_windowLength, room);
        if (got > 0)
            return static_cast<size_t>(got);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A descriptor another program left non-blocking: wait for it as a blocking one.
            ready.revents = 0;
            poll(&ready, 1, -1);
            continue;
        }
        if (got < 0 && m_error == 0)
            m_error = errno;
        m_streamEnd = true;
        return 0;
    }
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
