/*
 * Drains the buffered text to the descriptor; once a write fails, later text is dropped and Flush
 * keeps returning false.
 */
#include "dump/OutputBuffer.h"

#include <cerrno>

#include <unistd.h>

bool COutputBuffer::Flush()
{
    if (m_quiet || m_failed) {
        m_buffer.clear();
        return !m_failed;
    }
    size_t done = 0;
    while (done < m_buffer.size()) {
        ssize_t wrote = write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            m_failed = true;
            break;
        }
        // write may take only part of the block.
        done += static_cast<size_t>(wrote);
    }
    m_buffer.clear();
    return !m_failed;
}
