/*
 * Measures a mapped chunk file in one walk, counting its parts and boxing its points, and writes
 * the large scene such a walk can be run on. FloorScene maps the file and hands it to CFloor,
 * which follows the chunk headers down to each mesh, adds to the one result it was given and
 * widens a world box shared by the meshes. WriteLargeScene builds chunks in Buffers, sizes the
 * objects first, then streams them between the materials and the keyframer. Reader and writer
 * share one layout: a two-byte id, a four-byte length that counts its own six-byte header, then
 * the body, low bytes first.
 */
#include "bench/FloorScene.h"

#include "bench/FloorWalk.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace bench {

namespace {

uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t U32(const uint8_t* p)
{
    // Widened before the shift, because a 16-bit value promotes to int and a high half of 0x8000
    // or more would reach the sign bit.
    return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16;
}

float F32(const uint8_t* p)
{
    float f;
    // Copied rather than cast, since a float in the file can start at an odd address. The bytes
    // are taken in the host's order, so this needs a little-endian host.
    std::memcpy(&f, p, 4);
    return f;
}

// The zeros in min and max are placeholders until the first Add replaces them. Without the empty
// flag, a box of points from 300 to 499 would wrongly start at 0.
struct Box {
    float min[3] = {0, 0, 0}, max[3] = {0, 0, 0};
    bool empty = true;
    void Add(const float* p)
    {
        for (int i = 0; i < 3; ++i) {
            if (empty || p[i] < min[i])
                min[i] = p[i];
            if (empty || p[i] > max[i])
                max[i] = p[i];
        }
        empty = false;
    }
};

// The inverse of a matrix of axes (columns) and an origin, to undo a mesh's placement.
bool Invert(const float* m, float* out)
{
    const double a = m[0], b = m[3], c = m[6], d = m[1], e = m[4], f = m[7], g = m[2], h = m[5], k = m[8];
    const double det = a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
    // Axes that lie in one plane have no inverse. out is then left unset, so the caller may read
    // it only after a true return.
    if (det == 0)
        return false;
    const double inv[9] = {(e * k - f * h) / det, (c * h - b * k) / det, (b * f - c * e) / det,
                           (f * g - d * k) / det, (a * k - c * g) / det, (c * d - a * f) / det,
                           (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
    // inv is held row by row, while out takes the layout of m: three columns of axes, then the
    // origin. The new origin is the old one turned by the inverse and negated, so plain axes at
    // (900, 600, 0) give -900, -600, 0.
    for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 3; ++col)
            out[3 * col + r] = static_cast<float>(inv[3 * r + col]);
        out[9 + r] = static_cast<float>(-(inv[3 * r] * m[9] + inv[3 * r + 1] * m[10] + inv[3 * r + 2] * m[11]));
    }
    return true;
}

class CFloor {
public:
    // Keeps the mapping's pointer, not the file, so the MappedFile must outlive this object.
    explicit CFloor(const MappedFile& file) : m_data(file.Data()), m_size(file.Size()) {}

    void Run(FloorSceneResult& result)
    {
        m_result = &result;
        // Too short for a root header: the result keeps its zeros.
        if (m_size < 6)
            return;
        // Starts past the root's header, so its children are the first chunks looked at. A root
        // length greater than the file is cut to the file's size.
        Children(6, std::min<size_t>(U32(m_data + 2), m_size));
        result.worldMin[0] = m_world.min[0];
        for (int i = 0; i < 3; ++i) {
            result.worldMin[i] = m_world.min[i];
            result.worldMax[i] = m_world.max[i];
        }
    }

private:
    // Visits the sibling chunks between two offsets and calls itself for the containers. Ids it
    // doesn't name are stepped over by their length, and fewer than six bytes at the end are
    // ignored because they can't hold a header.
    void Children(size_t at, size_t end)
    {
        while (at + 6 <= end) {
            const uint16_t id = U16(m_data + at);
            const size_t next = at + U32(m_data + at + 2);
            switch (id) {
            case 0x3D3D:
            case 0xB000:
                Children(at + 6, next);
                break;
            case 0x4000: {
                ++m_result->objects;
                const uint8_t* name = m_data + at + 6;
                const size_t length = std::strlen(reinterpret_cast<const char*>(name));
                // An object's children follow its zero-terminated name: for "Object7" they start 6
                // + 7 + 1 = 14 bytes past the chunk's start.
                Children(at + 6 + length + 1, next);
                break;
            }
            case 0x4100:
                Mesh(at + 6, next);
                break;
            case 0xAFFF:
                ++m_result->materials;
                break;
            default:
                if (id >= 0xB001 && id <= 0xB007)
                    ++m_result->nodes;
                break;
            }
            at = next;
        }
    }

    void Mesh(size_t at, size_t end)
    {
        ++m_result->meshes;
        // Offsets of the bodies, found first so that the matrix is known before any point is read,
        // whatever order the chunks come in. Zero can mean absent because a body has at least a
        // header before it. If an id repeats, the last one counts.
        size_t vertices = 0, faces = 0, mapping = 0, matrix = 0;
        for (size_t p = at; p + 6 <= end; p += U32(m_data + p + 2)) {
            switch (U16(m_data + p)) {
            case 0x4110:
                vertices = p + 6;
                break;
            case 0x4120:
                faces = p + 6;
                break;
            case 0x4140:
                mapping = p + 6;
                break;
            case 0x4160:
                matrix = p + 6;
                break;
            default:
                break;
            }
        }
        float m[12], inverse[12];
        bool local = false;
        if (matrix) {
            for (int i = 0; i < 12; ++i)
                m[i] = F32(m_data + matrix + 4 * i);
            // When this fails or there is no matrix, the own box stays empty and adds only zeros
            // to the checksum.
            local = Invert(m, inverse);
        }
        // Axes that only move the mesh move its box whole, as the dump finds too.
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        const bool moveOnly = local && std::equal(inverse, inverse + 9, identity);
        Box world, own, uv;
        if (vertices) {
            const uint16_t count = U16(m_data + vertices);
            m_result->vertices += count;
            const uint8_t* p = m_data + vertices + 2;
            for (uint16_t i = 0; i < count; ++i, p += 12) {
                const float v[3] = {F32(p), F32(p + 4), F32(p + 8)};
                world.Add(v);
                if (local && !moveOnly) {
                    float l[3];
                    for (int r = 0; r < 3; ++r)
                        l[r] = inverse[r] * v[0] + inverse[3 + r] * v[1] + inverse[6 + r] * v[2] + inverse[9 + r];
                    own.Add(l);
                }
            }
        }
        // The inverse's origin is the shift back to the mesh's own axes, so two corners stand in
        // for transforming each point. A world range of 900 to 1099 with the origin at 900 becomes
        // 0 to 199.
        if (moveOnly && !world.empty) {
            for (int i = 0; i < 3; ++i) {
                own.min[i] = world.min[i] + inverse[9 + i];
                own.max[i] = world.max[i] + inverse[9 + i];
            }
        }
        uint32_t groups = 0;
        if (faces) {
            const uint16_t count = U16(m_data + faces);
            m_result->faces += count;
            // The offset kept is the body's, so the header lies 6 bytes before it and the length 4
            // bytes before it. The face list's own sub-chunks follow the count and 8 bytes per
            // face: with 3 faces they begin 26 bytes into the body.
            const size_t end2 = faces - 6 + U32(m_data + faces - 4);
            for (size_t p = faces + 2 + 8 * size_t{count}; p + 6 <= end2; p += U32(m_data + p + 2))
                if (U16(m_data + p) == 0x4150)
                    for (size_t q = p + 6; q + 4 <= p + U32(m_data + p + 2); q += 4)
                        groups |= U32(m_data + q);
        }
        if (mapping) {
            const uint16_t count = U16(m_data + mapping);
            m_result->mapping += count;
            const uint8_t* p = m_data + mapping + 2;
            for (uint16_t i = 0; i < count; ++i, p += 8) {
                const float v[3] = {F32(p), F32(p + 4), 0};
                uv.Add(v);
            }
        }
        // The two corners are enough to widen the world box by the whole mesh. A mesh without
        // points must be left out, or its placeholder zeros would pull the box to the origin.
        if (!world.empty) {
            m_world.Add(world.min);
            m_world.Add(world.max);
        }
        for (int i = 0; i < 3; ++i)
            m_result->checksum += world.min[i] + world.max[i] + own.min[i] + own.max[i] + uv.min[i] + uv.max[i];
        m_result->checksum += groups;
    }

    const uint8_t* m_data;
    size_t m_size;
    FloorSceneResult* m_result = nullptr;
    Box m_world;
};

// Chunks built in memory one object at a time.
class Buffer {
public:
    void U8(uint8_t v) { m_bytes.push_back(static_cast<char>(v)); }
    void U16(uint16_t v) { U8(static_cast<uint8_t>(v)); U8(static_cast<uint8_t>(v >> 8)); }
    void U32(uint32_t v) { U16(static_cast<uint16_t>(v)); U16(static_cast<uint16_t>(v >> 16)); }
    void F32(float v) { uint32_t bits; std::memcpy(&bits, &v, 4); U32(bits); }
    void Name(const std::string& s) { m_bytes.append(s); U8(0); }
    // Writes the header with a zero length and returns its offset for Close. An offset stays valid
    // when the string reallocates, where a pointer would not.
    size_t Open(uint16_t id) { const size_t at = m_bytes.size(); U16(id); U32(0); return at; }
    // Fills in the length from the chunk's start to the buffer's present end, so call it once the
    // children are written and closed, and before any sibling is opened. A chunk with no body gets
    // 6.
    void Close(size_t at)
    {
        const uint32_t length = static_cast<uint32_t>(m_bytes.size() - at);
        for (int i = 0; i < 4; ++i)
            m_bytes[at + 2 + static_cast<size_t>(i)] = static_cast<char>(length >> (8 * i));
    }
    std::string& Bytes() { return m_bytes; }

private:
    std::string m_bytes;
};

// Must give the same bytes for the same arguments, because WriteLargeScene calls it once to
// measure and again to write.
void LargeObject(Buffer& b, uint32_t n, uint16_t vertices, int materials)
{
    // Objects stand on a grid 20 wide and 300 apart: number 43 goes to column 3, row 2, so dx is
    // 900 and dy is 600.
    const float dx = static_cast<float>(n % 20) * 300.0f, dy = static_cast<float>(n / 20) * 300.0f;
    const size_t object = b.Open(0x4000);
    b.Name("Object" + std::to_string(n));
    const size_t mesh = b.Open(0x4100);
    const size_t list = b.Open(0x4110);
    b.U16(vertices);
    for (uint32_t i = 0; i < vertices; ++i) {
        b.F32(dx + static_cast<float>(i % 200));
        b.F32(dy + static_cast<float>(i / 200));
        b.F32(static_cast<float>(i % 7));
    }
    b.Close(list);
    const size_t mapping = b.Open(0x4140);
    b.U16(vertices);
    for (uint32_t i = 0; i < vertices; ++i) {
        b.F32(static_cast<float>(i % 200) / 100.0f);
        b.F32(static_cast<float>(i / 200) / 100.0f);
    }
    b.Close(mapping);
    const size_t faceList = b.Open(0x4120);
    b.U16(vertices);
    for (uint32_t i = 0; i < vertices; ++i) {
        b.U16(static_cast<uint16_t>(i));
        // The remainder keeps corners within the vertex list: with 1,000 vertices, face 900 names
        // 900, 901 and 100.
        b.U16(static_cast<uint16_t>((i + 1) % vertices));
        b.U16(static_cast<uint16_t>((i + 200) % vertices));
        b.U16(7);
    }
    // The groups split the faces into consecutive halves: with 1,000 faces, the first names 0 to
    // 499 and the second 500 to 999. Taking the material number modulo the count keeps to names
    // that the head defines.
    for (uint32_t group = 0; group < 2; ++group) {
        const size_t g = b.Open(0x4130);
        b.Name("Material" + std::to_string((n + group) % static_cast<uint32_t>(materials)));
        b.U16(static_cast<uint16_t>(vertices / 2));
        for (uint32_t i = 0; i < vertices / 2u; ++i)
            b.U16(static_cast<uint16_t>(group * (vertices / 2u) + i));
        b.Close(g);
    }
    const size_t smoothing = b.Open(0x4150);
    for (uint32_t i = 0; i < vertices; ++i)
        b.U32(1u << (i % 4));
    b.Close(smoothing);
    b.Close(faceList);
    // Unturned axes with the origin at the object's grid place, so the points above, stored with
    // dx and dy already added, come back to the same own box for each object. This leads CFloor
    // into its move-only case.
    const size_t axes = b.Open(0x4160);
    for (float f : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, dx, dy, 0.0f})
        b.F32(f);
    b.Close(axes);
    b.Close(mesh);
    b.Close(object);
}

} // namespace

FloorSceneResult FloorScene(const std::string& path)
{
    const MappedFile file(path);
    FloorSceneResult result;
    CFloor(file).Run(result);
    return result;
}

void WriteLargeScene(const std::string& path, uint32_t objects, uint16_t vertices)
{
    constexpr int materials = 30;
    Buffer head;
    for (int m = 0; m < materials; ++m) {
        const size_t block = head.Open(0xAFFF);
        const size_t name = head.Open(0xA000);
        head.Name("Material" + std::to_string(m));
        head.Close(name);
        const size_t diffuse = head.Open(0xA020);
        const size_t rgb = head.Open(0x0011);
        head.U8(200);
        head.U8(static_cast<uint8_t>(m));
        head.U8(40);
        head.Close(rgb);
        head.Close(diffuse);
        const size_t map = head.Open(0xA200);
        const size_t file = head.Open(0xA300);
        head.Name("texture" + std::to_string(m) + ".png");
        head.Close(file);
        head.Close(map);
        head.Close(block);
    }
    Buffer keyframer;
    const size_t kf = keyframer.Open(0xB000);
    for (uint32_t n = 0; n < objects; ++n) {
        const size_t node = keyframer.Open(0xB002);
        const size_t header = keyframer.Open(0xB010);
        keyframer.Name("Object" + std::to_string(n));
        keyframer.U16(0);
        keyframer.U16(0);
        keyframer.U16(0xFFFF);
        keyframer.Close(header);
        const size_t position = keyframer.Open(0xB020);
        keyframer.U16(0);
        for (int i = 0; i < 8; ++i)
            keyframer.U8(0);
        keyframer.U32(1);
        keyframer.U32(0);
        keyframer.U16(0);
        // The same grid formula as in LargeObject; change both together, or nodes and meshes will
        // disagree on where an object stands.
        keyframer.F32(static_cast<float>(n % 20) * 300.0f);
        keyframer.F32(static_cast<float>(n / 20) * 300.0f);
        keyframer.F32(0);
        keyframer.Close(position);
        keyframer.Close(node);
    }
    keyframer.Close(kf);

    // Counts the bytes inside the 0x3D3D chunk: the materials now, then each object as it is
    // measured. Objects are built and dropped one by one, so memory doesn't grow with the geometry
    // of the whole scene.
    uint64_t editor = head.Bytes().size();
    // The sizes first, so that the headers can be written before the objects are streamed.
    for (uint32_t n = 0; n < objects; ++n) {
        Buffer one;
        LargeObject(one, n, vertices, materials);
        editor += one.Bytes().size();
    }
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        throw std::runtime_error("cannot write " + path);
    // These two headers are written by hand because Close can only patch bytes still in its
    // buffer. The root's length covers both headers, the editor's content and the keyframer; the
    // inner one stops before the keyframer, which is its sibling.
    Buffer top;
    top.U16(0x4D4D);
    top.U32(static_cast<uint32_t>(6 + 6 + editor + keyframer.Bytes().size()));
    top.U16(0x3D3D);
    top.U32(static_cast<uint32_t>(6 + editor));
    std::fwrite(top.Bytes().data(), 1, top.Bytes().size(), out);
    std::fwrite(head.Bytes().data(), 1, head.Bytes().size(), out);
    for (uint32_t n = 0; n < objects; ++n) {
        Buffer o;
        LargeObject(o, n, vertices, materials);
        std::fwrite(o.Bytes().data(), 1, o.Bytes().size(), out);
    }
    std::fwrite(keyframer.Bytes().data(), 1, keyframer.Bytes().size(), out);
    // Closing flushes what is still buffered, so a write error may first show here.
    if (std::fclose(out) != 0)
        throw std::runtime_error("cannot write " + path);
}

} // namespace bench
