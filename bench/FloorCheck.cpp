/*
 * Walks a mapped file's chunk tree in one pass, counting chunks and irregularities in the mesh
 * data. A stack of end offsets takes the place of recursion, so deep nesting grows a vector and
 * not the call stack. Vertex and face counts read from one chunk are kept for checking later ones,
 * so the results depend on the order of chunks in the file.
 */
#include "bench/FloorCheck.h"

#include "bench/FloorWalk.h"
#include "reader/ChunkVocabulary.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace bench {

namespace {

// One byte for each 16-bit id, so a lookup needs neither search nor range check; the list it is
// filled from ends at a zero id.
struct IdTable {
    std::array<uint8_t, 65536> container{};
    IdTable()
    {
        for (const WORD* id = g_containerChunks; *id; ++id)
            container[*id] = 1;
    }
};

uint32_t U16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }

uint64_t NonFinite(const uint8_t* p, size_t floats)
{
    uint64_t n = 0;
    for (size_t i = 0; i < floats; ++i) {
        uint32_t bits;
        std::memcpy(&bits, p + 4 * i, 4);
        // All eight exponent bits set means infinity or NaN: 0x7F800000 counts, the largest finite
        // value 0x7F7FFFFF does not.
        n += (bits & 0x7F800000u) == 0x7F800000u;
    }
    return n;
}

} // namespace

FloorCheckCounts FloorCheck(const std::string& path)
{
    static const IdTable ids;
    const MappedFile file(path);
    const uint8_t* data = file.Data();
    const size_t size = file.Size();
    FloorCheckCounts counts;
    if (size < 6)
        return counts;

    auto length = [&](size_t at) {
        int32_t l;
        std::memcpy(&l, data + at + 2, 4);
        return static_cast<int64_t>(l);
    };
    int64_t vertices = -1, faces = -1;
    counts.chunks = 1;
    std::vector<size_t> ends{std::min<size_t>(size, static_cast<size_t>(length(0)))};
    size_t pos = 6;
    while (!ends.empty()) {
        // Too few bytes for another header close this container; its end is where the parent's
        // next child starts.
        if (pos + 6 > ends.back()) {
            pos = ends.back();
            ends.pop_back();
            continue;
        }
        const uint16_t id = static_cast<uint16_t>(data[pos] | data[pos + 1] << 8);
        const int64_t len = length(pos);
        // Without a usable length the next sibling cannot be found, so the rest of this container
        // is given up and the parent goes on.
        if (len < 6 || pos + static_cast<size_t>(len) > ends.back()) {
            pos = ends.back();
            ends.pop_back();
            continue;
        }
        ++counts.chunks;
        const size_t end = pos + static_cast<size_t>(len);
        const uint8_t* body = data + pos + 6;
        const size_t bodyLength = static_cast<size_t>(len) - 6;
        pos += 6;
        switch (id) {
        case 0x4100:
            vertices = -1;
            break;
        case 0x4110:
            vertices = U16(body);
            counts.nonFinite += NonFinite(body + 2, 3 * static_cast<size_t>(vertices));
            break;
        case 0x4140:
            counts.nonFinite += NonFinite(body + 2, 2 * static_cast<size_t>(U16(body)));
            break;
        case 0x4120: {
            faces = U16(body);
            for (int64_t i = 0; i < faces; ++i) {
                const uint8_t* f = body + 2 + 8 * i;
                const uint32_t a = U16(f), b = U16(f + 2), c = U16(f + 4);
                // Indices start at 0: with 8 vertices, 7 passes and 8 counts. A face counts once
                // however many corners are out, and not at all while vertices is -1.
                counts.facePastVertices += vertices >= 0 && std::max(a, std::max(b, c)) >= vertices;
                counts.degenerateFaces += a == b || b == c || a == c;
            }
            break;
        }
        case 0x4130: {
            const uint8_t* p = body;
            while (*p++) {}
            const uint32_t n = U16(p);
            for (uint32_t i = 0; i < n; ++i)
                counts.groupPastFaces += U16(p + 2 + 2 * i) >= faces;
            break;
        }
        case 0x4150:
            // Four bytes a face: 12 faces need a body of 48.
            counts.smoothingLists += static_cast<int64_t>(bodyLength) != 4 * faces;
            break;
        default:
            break;
        }
        if (!ids.container[id]) {
            pos = end;
            continue;
        }
        // Children begin after the container's own data, such as 2 + 8 * 12 = 98 bytes for 12
        // faces.
        if (id == 0x4000)
            while (pos < end && data[pos++]) {}
        else if (id == 0x4120)
            pos += 2 + 8 * static_cast<size_t>(faces);
        else if (id == 0x4600)
            pos += 12;
        ends.push_back(end);
    }
    return counts;
}

} // namespace bench
