/*
 * Builds the sample files from the inside out, joining small chunks into bodies and wrapping those
 * in larger chunks. The damaged flag goes from Scene down to Material and BoxMesh, so the sound
 * and damaged scenes differ in just three places: a texture's length, a face count and the missing
 * end. Names tie the parts together: "Brick" stands in the material and the face group, "Box" in
 * the object and the keyframer node, so a change to one needs the other.
 */
#include "tests/support/Samples.h"

namespace fixture {

namespace {

Bytes Rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return Chunk(0x0011, Bytes{static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)});
}

Bytes Percent(uint16_t value)
{
    return Chunk(0x0030, U16(value));
}

Bytes Material(bool damaged)
{
    Bytes body = Chunk(0xA000, Name("Brick")) +
                 Chunk(0xA010, Rgb(60, 20, 15)) +
                 Chunk(0xA020, Rgb(178, 74, 52)) +
                 Chunk(0xA030, Chunk(0x0010, Floats({0.9f, 0.9f, 0.9f}))) +
                 Chunk(0xA040, Percent(25)) +
                 Chunk(0xA100, U16(3));
    Bytes texture = Percent(100) + Chunk(0xA300, Name("brick.png")) + Chunk(0xA351, U16(0));
    // A chunk's length counts its own 6-byte header, so 46 is those 6 and the 40 too many.
    if (damaged) // the texture's length says 40 bytes more than the block holds
        body += ChunkWithLength(0xA200, static_cast<int32_t>(texture.size() + 46), texture);
    else
        body += Chunk(0xA200, texture);
    return Chunk(0xAFFF, body);
}

Bytes BoxMesh(bool damaged)
{
    Bytes vertices = U16(8);
    // The bits of i choose the corner: bit 0 sets x, bit 1 y and bit 2 z, so vertex 5 is (1, -1,
    // 1).
    for (int i = 0; i < 8; ++i)
        vertices += Floats({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
    Bytes mapping = U16(8);
    // Only x and y count here, so vertices i and i + 4 share their coordinates.
    for (int i = 0; i < 8; ++i)
        mapping += Floats({i & 1 ? 1.0f : 0.0f, i & 2 ? 1.0f : 0.0f});

    // Two triangles in a row make one side, which the smoothing below relies on. Corners run
    // counterclockwise seen from outside, so normals point outwards.
    static const uint16_t corners[12][3] = {
        {0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
        {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5},
    };
    // The count alone is false: 40 faces would take 320 bytes, but 12 faces, 96 bytes, are
    // written, and the group and smoothing chunks follow right after them.
    Bytes faces = U16(damaged ? 40 : 12);
    for (const auto& face : corners)
        faces += U16(face[0]) + U16(face[1]) + U16(face[2]) + U16(7);
    Bytes group = Name("Brick") + U16(12);
    for (uint16_t i = 0; i < 12; ++i)
        group += U16(i);
    Bytes smoothing;
    // Each side gets a bit of its own, from 1 for faces 0 and 1 to 32 for faces 10 and 11, so
    // edges between sides stay sharp.
    for (int i = 0; i < 12; ++i)
        smoothing += I32(1 << (i / 2));
    faces += Chunk(0x4130, group) + Chunk(0x4150, smoothing);

    Bytes local = Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    return Chunk(0x4100, Chunk(0x4110, vertices) + Chunk(0x4140, mapping) + Chunk(0x4120, faces) +
                             Chunk(0x4160, local));
}

Bytes Scene(bool damaged)
{
    Bytes light = Floats({10, -10, 20}) + Chunk(0x0010, Floats({1.0f, 0.95f, 0.8f})) +
                  Chunk(0x4610, Floats({0, 0, 0, 30, 45}));
    Bytes editor = Chunk(0x3D3E, I32(3)) +
                   Chunk(0x0100, F32(1.0f)) +
                   Material(damaged) +
                   Chunk(0x4000, Name("Box") + BoxMesh(damaged)) +
                   Chunk(0x4000, Name("Lamp") + Chunk(0x4600, light)) +
                   Chunk(0x4000, Name("Camera01") + Chunk(0x4700, Floats({0, -50, 20, 0, 0, 0, 0, 45})));
    Bytes node = Chunk(0xB010, Name("Box") + U16(0x4000) + U16(0) + U16(0xFFFF)) +
                 Chunk(0xB013, Floats({0, 0, 0})) +
                 Chunk(0xB030, U16(1));
    Bytes keyframer = Chunk(0xB008, I32(0) + I32(100)) + Chunk(0xB002, node);
    Bytes file = Chunk(0x4D4D, Chunk(0x0002, I32(3)) + Chunk(0x3D3D, editor) + Chunk(0xB000, keyframer));
    // The lengths around the cut were set before it and still count the lost bytes. The 20 bytes
    // are the whole 0xB030 chunk (8) and the three floats of 0xB013 (12), whose header is left as
    // the last thing in the file.
    if (damaged) // cut off in the middle of the keyframer node
        file.resize(file.size() - 20);
    return file;
}

} // namespace

Bytes WorkedExample()
{
    // From the inside out the sizes are 20, 26, 36 and 42 bytes; the version's 10 and the outer
    // header's 6 bring them to 58.
    Bytes mesh = Chunk(0x4100, Chunk(0x4110, U16(1) + Floats({0, 0, 0})));
    return Chunk(0x4D4D, Chunk(0x0002, I32(3)) + Chunk(0x3D3D, Chunk(0x4000, Name("Box") + mesh)));
}

Bytes SampleBox() { return WorkedExample(); }

Bytes SampleScene() { return Scene(false); }

Bytes SampleDamaged() { return Scene(true); }

std::vector<Sample> AllSamples()
{
    return {{"box.3ds", SampleBox()}, {"scene.3ds", SampleScene()}, {"damaged.3ds", SampleDamaged()}};
}

} // namespace fixture
