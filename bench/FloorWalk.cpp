/*
 * Counts chunks by moving from header to header in the mapping. A header is a two-byte id and a
 * four-byte length that includes the header's own six bytes. A stack of end offsets, innermost
 * container last, takes the place of recursion, and one position moves through all levels.
 */
#include "bench/FloorWalk.h"

#include "reader/ChunkVocabulary.h"

#include <array>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {

namespace {

// What the walk needs to know of an id, looked up in one step.
struct IdTable {
    std::array<uint8_t, 65536> container{};
    IdTable()
    {
        for (const WORD* id = g_containerChunks; *id; ++id)
            container[*id] = 1;
    }
};

} // namespace

MappedFile::MappedFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    struct stat st;
    // An empty file ends here too, since mmap refuses a length of zero; data stays null and size
    // 0.
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size == 0) {
        if (fd >= 0)
            close(fd);
        return;
    }
    void* map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (map == MAP_FAILED)
        return;
    m_data = static_cast<const uint8_t*>(map);
    m_size = static_cast<size_t>(st.st_size);
}

MappedFile::~MappedFile()
{
    if (m_data)
        munmap(const_cast<uint8_t*>(m_data), m_size);
}

uint64_t FloorWalk(const std::string& path)
{
    static const IdTable ids;
    const MappedFile file(path);
    const uint8_t* data = file.Data();
    const size_t size = file.Size();

    auto length = [&](size_t at) {
        int32_t l;
        std::memcpy(&l, data + at + 2, 4);
        return static_cast<int64_t>(l);
    };
    uint64_t chunks = 1;
    // A negative root length turns huge as size_t, so the file's size caps it as well.
    std::vector<size_t> ends{std::min<size_t>(size, static_cast<size_t>(length(0)))};
    size_t pos = 6;
    while (!ends.empty()) {
        if (pos + 6 > ends.back()) {
            pos = ends.back();
            ends.pop_back();
            continue;
        }
        const uint16_t id = static_cast<uint16_t>(data[pos] | data[pos + 1] << 8);
        const int64_t len = length(pos);
        // A length under 6 would not get past its own header; that, or an overrun of the parent,
        // gives up the rest of the parent uncounted.
        if (len < 6 || pos + static_cast<size_t>(len) > ends.back()) {
            pos = ends.back();
            ends.pop_back();
            continue;
        }
        ++chunks;
        const size_t end = pos + static_cast<size_t>(len);
        pos += 6;
        if (!ids.container[id]) {
            pos = end;
            continue;
        }
        // Children start after these leading bytes: a count of 12 under 0x4120 skips 2 + 8 * 12 =
        // 98. If a skip passes end, the next pass sets pos back to it.
        if (id == 0x4000)
            while (pos < end && data[pos++]) {}
        else if (id == 0x4120)
            pos += 2 + 8 * static_cast<size_t>(data[pos] | data[pos + 1] << 8);
        else if (id == 0x4600)
            pos += 12;
        ends.push_back(end);
    }
    return chunks;
}

} // namespace bench
