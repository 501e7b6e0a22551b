#include "repair/RepairInput.h"

#include "reader/ChunkBytes.h"
#include "repair/TempFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Reads up to count bytes of standard input, less only at its end; -1 on an error, with errno.
ssize_t ReadUpTo(void* bytes, size_t count)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t got = read(STDIN_FILENO, static_cast<char*>(bytes) + done, count - done);
        if (got == 0)
            break;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A descriptor another program left non-blocking: waited for as a blocking one.
            pollfd ready{STDIN_FILENO, POLLIN, 0};
            poll(&ready, 1, -1);
            continue;
        }
        if (got < 0)
            return -1;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

int WriteAll(int fd, const char* bytes, size_t count)
{
    while (count > 0) {
        const ssize_t wrote = write(fd, bytes, count);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return wrote < 0 ? errno : ENOSPC;
        bytes += wrote;
        count -= static_cast<size_t>(wrote);
    }
    return 0;
}

char g_block[1 << 16];

} // namespace

bool CRepairInput::Fail(const std::string& what, int error)
{
    m_error = what.empty() ? std::string(std::strerror(error)) : what + ": " + std::strerror(error);
    return false;
}

bool CRepairInput::Open(const std::string& file, bool closed)
{
    if (file == "-") {
        if (closed)
            return Fail("", EBADF);
        if (fstat(STDIN_FILENO, &m_status) != 0)
            return Fail("", errno);
        if (S_ISDIR(m_status.st_mode))
            return Fail("", EISDIR);
        if (S_ISREG(m_status.st_mode))
            return Adopt(STDIN_FILENO);
        m_spool = true;
        return true;
    }
    // Both streams read the one file opened here, whatever becomes of its name.
    const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Fail("", errno);
    if (fstat(fd, &m_status) != 0) {
        const int error = errno;
        close(fd);
        return Fail("", error);
    }
    if (!S_ISREG(m_status.st_mode)) {
        // A FIFO or a device named as FILE is not read as a file; - reads a stream.
        close(fd);
        if (S_ISDIR(m_status.st_mode))
            return Fail("", EISDIR);
        m_error = "Not a regular file";
        return false;
    }
    const bool adopted = Adopt(fd);
    close(fd);
    return adopted;
}

CRepairInput::~CRepairInput()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool CRepairInput::Adopt(int fd)
{
    if (!m_walk.OpenDescriptor(fd))
        return Fail("", errno);
    m_base = lseek(fd, 0, SEEK_CUR);
    if (m_base < 0)
        return true;
    // The weighing's second look: without it the repair would be a lesser one, not a failed one.
    m_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (m_fd < 0)
        return Fail("cannot open it again to weigh its lengths", errno);
    return true;
}

mode_t CRepairInput::GetNewMode() const
{
    return S_ISREG(m_status.st_mode) ? m_status.st_mode & 0777 : 0666;
}

bool CRepairInput::Load()
{
    return !m_spool || Spool();
}

bool CRepairInput::Spool()
{
    const std::string folder = temp_files::SpoolFolder();
    int spool = open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (spool < 0)
        spool = temp_files::CreateHidden(folder);
    if (spool < 0)
        return Fail("cannot spool it in " + folder, errno);
    const auto spoolFails = [&](int error) {
        close(spool);
        return Fail("cannot spool it in " + folder, error);
    };
    const auto readFails = [&](int error) {
        close(spool);
        return Fail("read error", error);
    };

    BYTE header[HEADER_SIZE];
    const ssize_t got = ReadUpTo(header, HEADER_SIZE);
    if (got < 0)
        return readFails(errno);
    if (const int error = WriteAll(spool, reinterpret_cast<const char*>(header), static_cast<size_t>(got)))
        return spoolFails(error);
    if (got < HEADER_SIZE) {
        m_whole = true;
    } else if (ReadWord(header) != MAIN3DS) {
        // No root: nothing more is needed to say so.
        m_whole = false;
    } else {
        // The root's bytes, as far as its length says (a length below 6 holds no body).
        const LONG length = ReadLong(header + 2);
        LONGLONG left = length > HEADER_SIZE ? length - HEADER_SIZE : 0;
        bool ended = false;
        while (left > 0 && !ended) {
            const ssize_t part = ReadUpTo(g_block, static_cast<size_t>(std::min<LONGLONG>(left, sizeof g_block)));
            if (part < 0)
                return readFails(errno);
            if (const int error = WriteAll(spool, g_block, static_cast<size_t>(part)))
                return spoolFails(error);
            ended = part < std::min<LONGLONG>(left, sizeof g_block);
            left -= part;
        }
        // After a whole root: what follows, kept up to the stream's size limit, for a second
        // root and for the weighing, which may find the root's length too small for it.
        LONGLONG size = lseek(spool, 0, SEEK_CUR);
        m_whole = true;
        if (!ended) {
            const ssize_t next = ReadUpTo(g_block, HEADER_SIZE);
            if (next < 0)
                return readFails(errno);
            if (const int error = WriteAll(spool, g_block, static_cast<size_t>(next)))
                return spoolFails(error);
            size += next;
            LONGLONG counted = 0;
            bool end = next < HEADER_SIZE;
            while (!end && counted < CFileStream::SIZE_READ_LIMIT) {
                const ssize_t part = ReadUpTo(g_block, sizeof g_block);
                if (part < 0)
                    return readFails(errno);
                if (const int error = WriteAll(spool, g_block, static_cast<size_t>(part)))
                    return spoolFails(error);
                counted += part;
                end = part < static_cast<ssize_t>(sizeof g_block);
            }
            m_whole = end;
            size += counted;
            if (ftruncate(spool, static_cast<off_t>(size)) != 0)
                return spoolFails(errno);
        }
    }
    lseek(spool, 0, SEEK_SET);
    const bool adopted = Adopt(spool);
    close(spool);
    return adopted;
}
