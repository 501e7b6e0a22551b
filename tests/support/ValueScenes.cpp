/*
 * Builds one file with a wide spread of chunk kinds and values, for tests that look at what is
 * read from each. SceneOfEveryPayload joins materials, two meshes, a light and a camera in the
 * editor block and puts the keyframer after it. The parts refer to each other by name: face groups
 * name the materials, and keyframer nodes name the objects, so a renamed part must be renamed in
 * both places. Counts are written by hand beside the data they count and have to be changed with
 * it.
 */
#include "tests/support/ValueScenes.h"

#include <cstdint>

namespace fixture {

namespace {

// The blocks differ only in id and file name. The float values are exact in binary, so they read
// back without rounding.
Bytes MapBlock(uint16_t id, const char* file)
{
    return Chunk(id, Chunk(0x0030, U16(50)) + Chunk(0xA300, Name(file)) + Chunk(0xA351, U16(0x0012)) +
                         Chunk(0xA353, F32(0.25f)) + Chunk(0xA354, F32(2)) + Chunk(0xA356, F32(0.5f)) +
                         Chunk(0xA358, F32(0.125f)) + Chunk(0xA35A, F32(-0.125f)) + Chunk(0xA35C, F32(45)));
}

Bytes Materials()
{
    Bytes maps = MapBlock(0xA200, "diffuse.png");
    const uint16_t leaves[] = {0xA204, 0xA210, 0xA220, 0xA230, 0xA33A, 0xA33C, 0xA33D, 0xA33E,
                               0xA340, 0xA342, 0xA344, 0xA346, 0xA348, 0xA34A, 0xA34C};
    // The name holds the id's distance from 0xA200 in decimal, so each block has a file of its
    // own: 0xA204 gives map4.png and 0xA33A gives map314.png.
    for (uint16_t id : leaves)
        maps += MapBlock(id, ("map" + std::to_string(id - 0xA200) + ".png").c_str());
    // The colours use four different chunk kinds, two with floats and two with bytes, and the
    // percentage is a float here where MapBlock writes a 16-bit one. 0xA081 has no body: its
    // presence is all it says.
    Bytes first = Chunk(0xA000, Name("Every map")) + Chunk(0xA010, Chunk(0x0011, "\x10\x20\x30")) +
                  Chunk(0xA020, Chunk(0x0010, Floats({0.5f, 0.25f, 1})) + Chunk(0x0013, Floats({0.2f, 0.1f, 0.9f}))) +
                  Chunk(0xA030, Chunk(0x0011, "\xff\xfe\xfd") + Chunk(0x0012, "\x01\x02\x03")) +
                  Chunk(0xA040, Chunk(0x0031, F32(37.5f))) + Chunk(0xA081) + Chunk(0xA087, F32(2.5f)) +
                  Chunk(0xA100, U16(4)) + maps;
    // Next to the full material, one with a name and a single value shows what is read when the
    // rest is absent.
    Bytes second = Chunk(0xA000, Name("Plain")) + Chunk(0xA100, U16(1));
    return Chunk(0xAFFF, first) + Chunk(0xAFFF, second);
}

Bytes Mesh(const char* name, const Bytes& axes)
{
    // 0.1 and 0.2 have no exact binary form, unlike the other coordinates, so they show how
    // rounding comes out.
    Bytes vertices = U16(4) + Floats({0, 0, 0, 1.5f, 0, 0, 0, 2.25f, 0, 0.1f, 0.2f, 3});
    // After the count comes one word per vertex, so this list must grow with the vertices, as must
    // the mapping below.
    Bytes flags = U16(4) + U16(0) + U16(1) + U16(0x8000) + U16(2);
    Bytes mapping = U16(4) + Floats({0, 0, 1, 0, 0, 1, 0.5f, 0.5f});
    // Each face is three corners and a word of flags. The corners must stay below 4, the number of
    // vertices.
    Bytes faces = U16(3) + U16(0) + U16(1) + U16(2) + U16(7) + U16(0) + U16(2) + U16(3) + U16(0x0013) +
                  U16(1) + U16(3) + U16(2) + U16(0xE004);
    // Faces 0 and 2 go to the first material and face 1 to the second, so each face has one. The
    // smoothing values set bit 0, then bits 1 and 2, then bits 0 and 31; the last does not fit a
    // positive int32_t, hence the cast.
    faces += Chunk(0x4130, Name("Every map") + U16(2) + U16(0) + U16(2)) + Chunk(0x4130, Name("Plain") + U16(1) + U16(1)) +
             Chunk(0x4150, I32(1) + I32(6) + I32(static_cast<int32_t>(0x80000001u)));
    Bytes parameters = U16(1) + Floats({1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 2, 3});
    return Chunk(0x4000, Name(name) + Chunk(0x4100, Chunk(0x4110, vertices) + Chunk(0x4111, flags) +
                                                       Chunk(0x4140, mapping) + Chunk(0x4120, faces) +
                                                       Chunk(0x4160, axes) + Chunk(0x4165, "\x05") +
                                                       Chunk(0x4170, parameters)));
}

// The count is taken as given and not checked against keys. The fields before the keys take 14
// bytes.
Bytes Track(uint16_t id, uint16_t flags, const Bytes& keys, int count)
{
    return Chunk(id, U16(flags) + I32(0) + I32(0) + I32(count) + keys);
}

Bytes Keyframer()
{
    // The start of a key at frame 0 with no flags, so its value follows directly. Each track below
    // opens with it.
    const Bytes none = I32(0) + U16(0);
    // Each bit set in a key's flags puts one more float before its value. At frame 10 of 0xB020,
    // 0x001F sets five bits, so five floats come before the position 4, 5, 6. At frame 5 of
    // 0xB021, 0x0004 sets one, so the 1 comes before the four floats of the rotation. The keys of
    // 0xB029 have no value at all.
    Bytes box = Chunk(0xB030, U16(0)) + Chunk(0xB010, Name("Box") + U16(0) + U16(0x0002) + U16(0xFFFF)) +
                Chunk(0xB011, Name("Box.1")) + Chunk(0xB013, Floats({1, 2, 3})) +
                Chunk(0xB014, Floats({-1, -1, -1, 1, 1, 1})) + Chunk(0xB015, F32(30)) +
                Track(0xB020, 0x0002, none + Floats({0, 0, 0}) + I32(10) + U16(0x001F) +
                                          Floats({0.5f, 0.25f, -0.5f, 1, 0, 4, 5, 6}), 2) +
                Track(0xB021, 0, none + Floats({0, 0, 0, 1}) + I32(5) + U16(0x0004) + Floats({1, 1.5f, 0, 1, 0}), 2) +
                Track(0xB022, 0, none + Floats({1, 1, 1}), 1) + Track(0xB026, 0, none + Name("Mirror"), 1) +
                Track(0xB029, 0, none + I32(20) + U16(0), 2);
    // The last word of 0xB010 names the parent: 0 is the number the box has in its 0xB030, so this
    // node hangs below it, while 0xFFFF in the others means none.
    Bytes mirror = Chunk(0xB030, U16(1)) + Chunk(0xB010, Name("Mirror") + U16(0x0800) + U16(0) + U16(0)) +
                   Track(0xB020, 0, none + Floats({5, 0, 0}), 1);
    Bytes camera = Chunk(0xB030, U16(2)) + Chunk(0xB010, Name("Camera01") + U16(0) + U16(0) + U16(0xFFFF)) +
                   Track(0xB023, 0, none + F32(45), 1) + Track(0xB024, 0, none + F32(-5), 1);
    // A target has the same name as its camera; the chunk id, 0xB004 against 0xB003, tells them
    // apart.
    Bytes target = Chunk(0xB030, U16(3)) + Chunk(0xB010, Name("Camera01") + U16(0) + U16(0) + U16(0xFFFF)) +
                   Track(0xB020, 0, none + Floats({0, 0, 0}), 1);
    Bytes light = Chunk(0xB030, U16(4)) + Chunk(0xB010, Name("Spot") + U16(0) + U16(0) + U16(0xFFFF)) +
                  Track(0xB025, 0, none + Floats({1, 0.5f, 0}), 1) + Track(0xB027, 0, none + F32(20), 1) +
                  Track(0xB028, 0, none + F32(40), 1);
    return Chunk(0xB000, Chunk(0xB00A, U16(5) + Name("MAXSCENE") + I32(100)) + Chunk(0xB008, I32(0) + I32(100)) +
                             Chunk(0xB009, I32(25)) + Chunk(0xB002, box) + Chunk(0xB002, mirror) +
                             Chunk(0xB003, camera) + Chunk(0xB004, target) + Chunk(0xB007, light));
}

} // namespace

Bytes SceneOfEveryPayload()
{
    // The second mesh's axes have a negative determinant: lib3ds mirrors its vertices.
    const Bytes axes = Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 30});
    // The determinant is -1 * (0.25 + 0.25) = -0.5, so the axes scale as well as mirror. The last
    // three floats are the origin.
    const Bytes mirroredAxes = Floats({-1, 0, 0, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 2, 0, 1});
    // The fixed floats must come before the inner chunks, here as in the light and the camera,
    // because nothing but their number marks where they end.
    Bytes spot = Floats({0, 0, 0, 20, 40}) + Chunk(0x4656, F32(-15)) + Chunk(0x4650) + Chunk(0x4652);
    Bytes light = Floats({10, -10, 20}) + Chunk(0x0010, Floats({1, 0.95f, 0.8f})) + Chunk(0x4620) +
                  Chunk(0x4659, F32(5)) + Chunk(0x465A, F32(50)) + Chunk(0x465B, F32(1.5f)) + Chunk(0x4610, spot);
    Bytes camera = Floats({0, -50, 20, 0, 0, 0, 12.5f, 35}) + Chunk(0x4710) + Chunk(0x4720, Floats({0.5f, 900}));
    Bytes editor = Chunk(0x3D3E, I32(3)) + Chunk(0x0100, F32(0.0254f)) + Materials() + Mesh("Box", axes) +
                   Mesh("Mirror", mirroredAxes) + Chunk(0x4000, Name("Spot") + Chunk(0x4600, light)) +
                   Chunk(0x4000, Name("Camera01") + Chunk(0x4700, camera));
    // The keyframer stands beside the editor, not in it.
    return Chunk(0x4D4D, Chunk(0x0002, I32(3)) + Chunk(0x3D3D, editor) + Keyframer());
}

} // namespace fixture
