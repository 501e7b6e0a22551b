/*
 * Empties the buffer through write, and grows it when a reservation does not fit.
 */
#include "text/OutputBuffer.h"

#include <cerrno>

#include <unistd.h>

bool COutputBuffer::Flush()
{
    if (m_failed) {
        // Dropped, so that Reserve finds room again after a failure.
        m_size = 0;
        return !m_failed;
    }
    size_t done = 0;
    while (done < m_size) {
        ssize_t wrote = write(m_fd, m_data.get() + done, m_size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            m_failed = true;
            break;
        }
        done += static_cast<size_t>(wrote);
    }
    m_size = 0;
    return !m_failed;
}

void COutputBuffer::MakeRoom(size_t n)
{
    Flush();
    if (n > m_capacity) {
        // Nothing is copied over: Flush has left the buffer empty.
        m_data.reset(new char[n]);
        m_capacity = n;
    }
}
