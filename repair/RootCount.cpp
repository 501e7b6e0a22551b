#include "repair/RootCount.h"

#include "platform/core/FileStream.h"
#include "reader/ChunkReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class CObjectCount final : public CChunkSink {
public:
    void AddChunk(int, std::string_view, const ChunkFacts& chunk) override
    {
        if (chunk.id == ChunkId::EDIT_OBJECT)
            ++m_objects;
    }
    void AddDetail(int, std::string_view, const PayloadFacts&) override {}
    void AddDiagnostic(int, std::string_view, const DiagnosticFacts&) override {}
    bool WantsLabels() const override { return false; }

    LONGLONG m_objects = 0;
};

} // namespace

bool CountRootObjects(const std::string& path, LONGLONG offset, LONGLONG& objects)
{
    objects = -1;
    if (path == "-")
        return true;
    // Not blocking on a FIFO, whose bytes were the walk's alone.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        // No longer the file that was repaired: there is nothing to count.
        close(fd);
        return true;
    }
    CFileStream stream;
    // The stream takes the descriptor's offset as its 0: the second root's header.
    const bool open = lseek(fd, offset, SEEK_SET) == offset && stream.OpenDescriptor(fd);
    const int error = errno;
    close(fd);
    if (!open) {
        errno = error;
        return false;
    }
    CObjectCount count;
    CChunkReader().Load(stream, count);
    objects = count.m_objects;
    return true;
}
