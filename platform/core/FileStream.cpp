#include "platform/core/FileStream.h"

#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the whole file into memory, for the rare file system that cannot map it.
BYTE* ReadWhole(int fd, size_t size)
{
    BYTE* data = static_cast<BYTE*>(std::malloc(size));
    if (!data)
        return nullptr;
    size_t done = 0;
    while (done < size) {
        ssize_t got = pread(fd, data + done, size - done, static_cast<off_t>(done));
        if (got <= 0) {
            std::free(data);
            return nullptr;
        }
        done += static_cast<size_t>(got);
    }
    return data;
}

} // namespace

bool CFileStream::Open(LPCTSTR path)
{
    Close();
    // O_NONBLOCK so that opening a FIFO cannot wait for a writer; it is refused below anyway.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        close(fd);
        return false;
    }
    m_size = st.st_size;
    if (m_size > 0) {
        void* map = mmap(nullptr, static_cast<size_t>(m_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            m_data = static_cast<const BYTE*>(map);
            m_mapped = true;
        } else {
            m_data = ReadWhole(fd, static_cast<size_t>(m_size));
            if (!m_data) {
                close(fd);
                m_size = 0;
                return false;
            }
        }
    }
    close(fd);
    m_position = 0;
    m_eof = false;
    m_open = true;
    return true;
}

void CFileStream::Close()
{
    if (m_mapped)
        munmap(const_cast<BYTE*>(m_data), static_cast<size_t>(m_size));
    else
        std::free(const_cast<BYTE*>(m_data));
    m_data = nullptr;
    m_size = 0;
    m_position = 0;
    m_eof = false;
    m_open = false;
    m_mapped = false;
}

size_t CFileStream::Read(void* buffer, size_t count)
{
    const LONGLONG left = m_position < m_size ? m_size - m_position : 0;
    size_t got = count;
    if (count > static_cast<size_t>(left)) {
        got = static_cast<size_t>(left);
        m_eof = true;
    }
    if (got) {
        std::memcpy(buffer, m_data + m_position, got);
        m_position += static_cast<LONGLONG>(got);
    }
    return got;
}

bool CFileStream::Seek(LONGLONG distance)
{
    LONGLONG target;
    if (__builtin_add_overflow(m_position, distance, &target) || target < 0)
        return false;
    m_position = target;
    m_eof = false;
    return true;
}
