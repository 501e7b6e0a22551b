/*
 * Draws chunk files from seeded random numbers by two routes. File nests random chunks, Body and
 * One calling each other down to a depth limit, and may then spoil the whole; SceneFile lays out
 * materials, meshes and sometimes a keyframer in a fixed order. Each draw moves its generator on,
 * so adding, dropping or reordering one changes what the same seed gives after it, and a second
 * call on the same object continues where the first stopped. Keyframer and Track draw from m_keys
 * and leave m_random alone.
 */
#include "tests/support/DamagedFiles.h"

#include <cmath>
#include <iterator>
#include <limits>
#include <string>

namespace fixture {

// The zero that ends the list is never compared, so id 0 is not found in any list.
bool InList(const WORD* list, WORD id)
{
    for (; *list; ++list)
        if (*list == id)
            return true;
    return false;
}

const ChunkPayloadKind* PayloadOf(WORD id)
{
    for (const ChunkPayloadKind* row = g_payloadChunks; row->id; ++row)
        if (row->id == id)
            return row;
    return nullptr;
}

// Going through uint32_t keeps the low 32 bits: 0x80000000 becomes -2147483648, and -1 stays -1.
LONG Wrap(int64_t value) { return static_cast<LONG>(static_cast<uint32_t>(value)); }

Bytes CDamagedFiles::File()
{
    Bytes body = Body(0);
    Bytes file = Chunk(0x4D4D, body);
    // Offset 2 is the outermost chunk's length field, just past its 2-byte id. The shift may be 0,
    // which leaves the length right.
    if (Chance(4))
        file.replace(2, 4, I32(Wrap(static_cast<int64_t>(file.size()) + Pick(-12, 12))));
    // A file is either cut, anywhere from empty to its full size, or followed by more bytes, not
    // both.
    if (Chance(4))
        file.resize(static_cast<size_t>(Pick(0, static_cast<int>(file.size()))));
    else if (Chance(8))
        file += Chance(2) ? Bytes(static_cast<size_t>(Pick(1, 9)), '\0') : Chunk(0x4D4D, Body(3));
    return file;
}

bool CDamagedFiles::Chance(int oneIn) { return Pick(1, oneIn) == 1; }

// Both ends are included, and low must not exceed high: callers with a possibly empty range have
// to test for it first.
int CDamagedFiles::Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

Bytes CDamagedFiles::Body(int depth)
{
    Bytes body;
    // From depth 4 on there is at most one child, so that the tree thins out before One stops it.
    for (int n = Pick(0, depth < 4 ? 4 : 1); n > 0; --n)
        body += One(depth);
    return body;
}

Bytes CDamagedFiles::One(int depth)
{
    static const WORD ids[] = {0x0002, 0x3D3E, 0x0010, 0x0000, 0xB00A, 0x3D3D, 0x4000, 0x4100,
                               0x4110, 0x4120, 0x4140, 0x4130, 0xA000, 0xB010, 0xAFFF, 0xA010,
                               0x4600, 0x4700, 0xB000, 0xB002};
    const WORD id = ids[Pick(0, static_cast<int>(std::size(ids)) - 1)];
    Bytes body;
    // One in five of these values is cut to 0 to 3 of its 4 bytes.
    if (id == 0x0002 || id == 0x3D3E)
        body = I32(Pick(-5, 5)).substr(0, static_cast<size_t>(Chance(5) ? Pick(0, 3) : 4));
    if (const ChunkPayloadKind* payload = PayloadOf(id); payload && payload->payload == PAYLOAD_ARRAY) {
        const int n = Pick(0, 3);
        // The count may claim 1 to 3 elements more than follow: with n 2 it says 3 to 5 over two
        // elements.
        body = U16(static_cast<uint16_t>(Chance(5) ? n + Pick(1, 3) : n)) +
               Bytes(static_cast<size_t>(n * payload->size), 'e');
    }
    if (id == 0x4600)
        body = Bytes(static_cast<size_t>(Chance(5) ? Pick(0, 11) : 12), 'p');
    // A name replaces what the body held so far, and comes before any children added below.
    if (InList(g_namedChunks, id))
        body = Chance(5) ? Bytes("Unterminated") : Name(std::string(static_cast<size_t>(Pick(0, 5)), 'N'));
    // The depth test ends the recursion: a container at depth 6 gets stray bytes like a leaf.
    if (InList(g_containerChunks, id) && depth < 6)
        body += Body(depth + 1);
    else
        body += Bytes(static_cast<size_t>(Pick(0, 3)), 'x');
    if (!Chance(6))
        return Chunk(id, body);
    // Half of the wrong lengths are tiny or negative, some less than the 6-byte header; the others
    // lie near the truth, so a 4-byte body, rightly 10, says 2 to 18.
    const int length = Chance(2) ? Pick(-2, 9) : static_cast<int>(body.size()) + 6 + Pick(-8, 8);
    return ChunkWithLength(id, length, body);
}

float CDamagedFiles::Real()
{
    if (Chance(40)) {
        const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()};
        return odd[Pick(0, 2)];
    }
    return static_cast<float>(Pick(-1000, 1000)) / 100.0f;
}

Bytes CDamagedFiles::MeshObject(int index, const std::string* materials, int materialCount)
{
    const int vertices = Pick(0, 6);
    Bytes vertexList = U16(static_cast<uint16_t>(vertices));
    for (int i = 0; i < 3 * vertices; ++i)
        vertexList += F32(Real());
    Bytes mapping;
    if (Chance(2)) {
        // The count matches the pairs written and differs only from the vertices; max keeps it
        // from -1 when there are none.
        const int count = std::max(0, Chance(5) ? vertices + Pick(-1, 1) : vertices);
        mapping = U16(static_cast<uint16_t>(count));
        for (int i = 0; i < 2 * count; ++i)
            mapping += F32(Real());
        mapping = Chunk(0x4140, mapping);
    }
    const int faces = Pick(0, 6);
    Bytes faceList = U16(static_cast<uint16_t>(faces));
    // With 4 vertices a corner is 0 to 3, or one time in twelve 4 to 7. A mesh without vertices
    // has no valid corner, and Pick(0, -1) would be an invalid range.
    const auto corner = [&] {
        return static_cast<uint16_t>(Chance(12) || vertices == 0 ? Pick(vertices, vertices + 3) : Pick(0, vertices - 1));
    };
    for (int i = 0; i < faces; ++i)
        faceList += U16(corner()) + U16(corner()) + U16(corner()) + U16(static_cast<uint16_t>(Pick(0, 7)));
    for (int groups = Pick(0, 2); groups > 0; --groups) {
        const std::string material = materialCount > 0 && !Chance(6) ? materials[Pick(0, materialCount - 1)] : "Missing";
        const int entries = Pick(0, faces);
        Bytes numbers;
        for (int i = 0; i < entries; ++i)
            numbers += U16(static_cast<uint16_t>(Chance(8) || faces == 0 ? Pick(faces, faces + 3) : Pick(0, faces - 1)));
        // Only the count is shifted here; the face numbers written stay as they are.
        const int count = Chance(10) ? std::max(0, entries + Pick(-2, 2)) : entries;
        faceList += Chunk(0x4130, Name(material) + U16(static_cast<uint16_t>(count)) + numbers);
    }
    if (Chance(2)) {
        const int words = Chance(5) ? std::max(0, faces + Pick(-2, 2)) : faces;
        Bytes smoothing;
        for (int i = 0; i < words; ++i)
            smoothing += I32(Pick(0, 3));
        // The extra 1 to 3 bytes leave a list that is no whole number of 4-byte words.
        if (Chance(10))
            smoothing += Bytes(static_cast<size_t>(Pick(1, 3)), 's');
        faceList += Chunk(0x4150, smoothing);
    }
    Bytes mesh = Chunk(0x4110, vertexList) + mapping;
    // Now and then the faces come first: nothing to judge them by when they are copied.
    mesh = Chance(12) ? Chunk(0x4120, faceList) + mesh : mesh + Chunk(0x4120, faceList);
    if (Chance(10))
        mesh += One(4);
    // Objects that draw the bare "Obj" share one name.
    std::string name = Chance(8) ? std::string("Obj") : "Obj" + std::to_string(index);
    if (Chance(20))
        name = std::string(70, 'L');
    return Chunk(0x4000, Name(name) + Chunk(0x4100, mesh));
}

Bytes CDamagedFiles::SceneFile()
{
    std::string materials[3];
    const int materialCount = Pick(0, 3);
    Bytes editor = Chunk(0x3D3E, I32(3));
    for (int i = 0; i < materialCount; ++i) {
        materials[i] = "Mat" + std::to_string(i);
        const Bytes colour = Chance(8) ? Bytes() : Chunk(0x0011, Bytes("\xC0\x80\x40", 3));
        editor += Chunk(0xAFFF, Chunk(0xA000, Name(materials[i])) + Chunk(0xA020, colour));
    }
    const int objects = Pick(1, 3);
    for (int i = 0; i < objects; ++i)
        editor += MeshObject(i, materials, materialCount);
    // The draw is made on m_keys directly, as Chance would take it from m_random and change the
    // cut below.
    const Bytes keyframer = std::uniform_int_distribution<int>(1, 3)(m_keys) == 1 ? Keyframer(objects) : Bytes();
    Bytes file = Chunk(0x4D4D, Chunk(0x0002, I32(3)) + Chunk(0x3D3D, editor) + keyframer);
    if (Chance(6))
        file.resize(static_cast<size_t>(Pick(0, static_cast<int>(file.size()))));
    return file;
}

// A track of a few keys, each a frame, no spline terms and floats floats; its count now and then
// millions where its body holds a key or two, a key cut, or the frames out of order.
Bytes CDamagedFiles::Track(WORD id, int floats)
{
    const auto pick = [this](int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_keys); };
    const int keys = pick(0, 3);
    Bytes body;
    for (int i = 0; i < keys; ++i) {
        // Frames run 0, 10, 20; one key in ten gets a frame from -20 to 120 instead, which may
        // break the order.
        body += I32(pick(0, 9) == 0 ? pick(-20, 120) : 10 * i) + U16(0);
        for (int f = 0; f < floats; ++f)
            body += F32(static_cast<float>(pick(-100, 100)) / 10.0f);
    }
    // A key takes at least 6 bytes, so the cut stays within the last one.
    if (keys > 0 && pick(0, 9) == 0)
        body.resize(body.size() - static_cast<size_t>(pick(1, 5)));
    const int count = pick(0, 5) == 0 ? pick(keys + 1, 10289153) : keys;
    return Chunk(id, U16(0) + Bytes(8, '\0') + I32(count) + body);
}

// The keyframer of a scene: its header and segment, and a node for some objects, each with its
// id, its header (now and then short or missing) and tracks of position, rotation and scale.
Bytes CDamagedFiles::Keyframer(int objects)
{
    const auto pick = [this](int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_keys); };
    Bytes body = Chunk(0xB00A, U16(5) + Name("MAXSCENE") + I32(100)) + Chunk(0xB008, I32(0) + I32(100));
    for (int n = pick(0, 3), i = 0; i < n; ++i) {
        Bytes node = Chunk(0xB030, U16(static_cast<uint16_t>(i)));
        // The name is drawn apart from the node's id, so two nodes may name one object, or one
        // whose mesh got another name.
        const std::string name = "Obj" + std::to_string(pick(0, objects - 1));
        switch (pick(0, 7)) {
        case 0:
            break;  // no header
        case 1:
            // The last 2-byte field of the header is cut to one byte or none.
            node += Chunk(0xB010, Name(name) + U16(0) + U16(0) + Bytes(static_cast<size_t>(pick(0, 1)), '\xff'));
            break;
        default:
            node += Chunk(0xB010, Name(name) + U16(0) + U16(0) + U16(0xFFFF));
            break;
        }
        node += Track(0xB020, 3);
        if (pick(0, 3) > 0)
            node += Track(0xB021, 4);
        if (pick(0, 3) > 0)
            node += Track(0xB022, 3);
        body += Chunk(0xB002, node);
    }
    return Chunk(0xB000, body);
}

} // namespace fixture
