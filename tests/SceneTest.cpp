// The scene model: what one walk makes of a file (objects, materials and maps, lights, cameras,
// nodes at frame 0), where a map's file is found on disk, and kivrel-dump --scene's forms.
#include "reader/ChunkReader.h"
#include "scene/FloatRange.h"
#include "scene/SceneBuilder.h"
#include "scene/TextureSearch.h"

#include "tests/support/ChunkWriter.h"
#include "tests/support/Run.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fixture;

namespace {

// The build defines KIVREL_DUMP_PATH. Tests from SceneCommand on run that program as a separate
// process and check its exit status and output, while those before them call the scene code
// directly.
const std::string kDump = KIVREL_DUMP_PATH;

// The casts are needed because a brace list of chars takes no plain int that might not fit. 255
// becomes the byte 0xFF whether char is signed or not.
Bytes Bytes3(int r, int g, int b)
{
    return Bytes{static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
}

// A face record is four 16-bit words, 8 bytes. The first three are vertex indices; the fourth has
// the same value in every face made here, and no test looks at it.
Bytes Face(uint16_t a, uint16_t b, uint16_t c)
{
    return U16(a) + U16(b) + U16(c) + U16(7);
}

// A track of keys, each a frame and its value's floats, no spline terms.
Bytes Track(uint16_t id, std::initializer_list<std::pair<int, std::vector<float>>> keys)
{
    // The header is 14 bytes: a 16-bit word, 8 bytes left zero, and the key count, which must
    // match the keys that follow. Each key is a 32-bit frame, a 16-bit word and its floats. That
    // word stays 0 to announce no spline terms, so the value starts right after it.
    Bytes body = U16(0) + Bytes(8, '\0') + I32(static_cast<int32_t>(keys.size()));
    for (const auto& [frame, value] : keys) {
        body += I32(frame) + U16(0);
        for (float f : value)
            body += F32(f);
    }
    return Chunk(id, body);
}

// The two zero words only hold their place before the parent, which is the id of another node and
// not its position in the file. 0xFFFF stands for no parent.
Bytes NodeHeader(const char* name, uint16_t parent)
{
    return Chunk(0xB010, Name(name) + U16(0) + U16(0) + U16(parent));
}

// A mirrored mesh (its x axis reversed, moved 10 along x), a material with every kind of colour
// and a texture and a bump map, a spotlight, a camera, an empty object, and a keyframer whose
// mesh node hangs under a dummy.
Bytes Editor()
{
    // Face 0 is in smoothing group mask 1, face 1 in none and face 2 in 0x10; the material group
    // names faces 0 and 2, which leaves face 1 without a material. Groups and smoothing sit inside
    // the face list's chunk, after the faces, and the smoothing list has no count of its own: it
    // holds one 32-bit mask per face.
    const Bytes mesh = Chunk(
        0x4000,
        Name("Mirror") +
            Chunk(0x4100,
                  Chunk(0x4110, U16(4) + Floats({0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4})) +
                      Chunk(0x4140, U16(4) + Floats({0, 0, 2, 0, 0, 1, -1, 0.5f})) +
                      Chunk(0x4120, U16(3) + Face(0, 1, 2) + Face(0, 2, 3) + Face(1, 2, 3) +
                                        Chunk(0x4130, Name("Red") + U16(2) + U16(0) + U16(2)) +
                                        Chunk(0x4150, I32(1) + I32(0) + I32(0x10))) +
                      Chunk(0x4160, Floats({-1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0}))));
    // Colours and percentages come in several encodings on purpose: 24-bit, gamma-corrected and
    // float colours, a 16-bit percentage for shininess and a float one for transparency. 0xA081
    // has no body, as its presence alone makes the material two-sided. Only one of the two scales
    // and one of the two offsets is stored.
    const Bytes material = Chunk(
        0xAFFF, Chunk(0xA000, Name("Red")) + Chunk(0xA010, Chunk(0x0011, Bytes3(0x33, 0x66, 0x99))) +
                    Chunk(0xA020, Chunk(0x0011, Bytes3(255, 0, 0)) + Chunk(0x0012, Bytes3(0, 255, 0))) +
                    Chunk(0xA030, Chunk(0x0010, Floats({0.5f, 0.25f, 1}))) + Chunk(0xA040, Chunk(0x0030, U16(25))) +
                    Chunk(0xA050, Chunk(0x0031, F32(12.5f))) + Chunk(0xA100, U16(3)) + Chunk(0xA081) +
                    Chunk(0xA200, Chunk(0x0030, U16(80)) + Chunk(0xA300, Name("maps\\brick.png")) +
                                      Chunk(0xA351, U16(0x0010)) + Chunk(0xA353, F32(0.25f)) +
                                      Chunk(0xA354, F32(2)) + Chunk(0xA35A, F32(0.5f)) + Chunk(0xA35C, F32(45))) +
                    Chunk(0xA230, Chunk(0x0030, U16(50)) + Chunk(0xA300, Name("BUMP.TGA"))));
    // The spotlight chunk holds a target at the origin, then hotspot 20 and falloff 40, with the
    // roll in a chunk nested inside it. 0x4620 has no body: being there is what turns the light
    // off.
    const Bytes light = Chunk(
        0x4000, Name("Spot") + Chunk(0x4600, Floats({1, 2, 3}) + Chunk(0x0010, Floats({1, 0.5f, 0.25f})) +
                                                 Chunk(0x4610, Floats({0, 0, 0, 20, 40}) + Chunk(0x4656, F32(5))) +
                                                 Chunk(0x4620) + Chunk(0x4659, F32(10)) + Chunk(0x465A, F32(100)) +
                                                 Chunk(0x465B, F32(2))));
    // Eight floats: position, target, roll 3 and a lens of 48. The tests expect a field of view of
    // 50 degrees from that lens, which is 2400 / 48.
    const Bytes camera =
        Chunk(0x4000, Name("Cam") + Chunk(0x4700, Floats({0, -50, 20, 0, 0, 0, 3, 48}) + Chunk(0x4720, Floats({1, 500}))));
    const Bytes empty = Chunk(0x4000, Name("Nothing"));
    // The order matters to the tests. Objects are indexed as they stand here: mesh 0, light 1,
    // camera 2, empty 3. The material comes before the mesh, so a file cut inside the mesh still
    // holds the material whole.
    return Chunk(0x3D3D, Chunk(0x3D3E, I32(3)) + Chunk(0x0100, F32(25.4f)) + material + mesh + light + camera + empty);
}

Bytes Keyframer()
{
    // Angles in a rotation track are in radians, so this is a turn of 90 degrees; the three floats
    // after it in the key are the axis, here z.
    const float quarter = static_cast<float>(M_PI / 2);
    // The dummy has id 0 and no parent, and Mirror has id 1 and parent 0. Mirror's second position
    // key, at frame 10, is far from the first, so a reader that took the wrong key would show. The
    // current frame, 4, differs from 0 as well: node placement must not follow it.
    return Chunk(0xB000,
                 Chunk(0xB00A, U16(5) + Name("scene.max") + I32(100)) + Chunk(0xB008, I32(0) + I32(100)) +
                     Chunk(0xB009, I32(4)) +
                     Chunk(0xB002, Chunk(0xB030, U16(0)) + NodeHeader("$$$DUMMY", 0xFFFF) + Chunk(0xB011, Name("Root")) +
                                       Track(0xB020, {{0, {5, 0, 0}}})) +
                     Chunk(0xB002, Chunk(0xB030, U16(1)) + NodeHeader("Mirror", 0) + Chunk(0xB013, Floats({1, 1, 1})) +
                                       Track(0xB020, {{0, {1, 2, 3}}, {10, {9, 9, 9}}}) +
                                       Track(0xB021, {{0, {quarter, 0, 0, 1}}}) + Track(0xB022, {{0, {2, 2, 2}}})));
}

// Wraps the body in the main chunk, after a version chunk of 3. The editor and keyframer parts go
// in side by side, and a test may leave either out.
Bytes File(const Bytes& body)
{
    return Chunk(0x4D4D, Chunk(0x0002, I32(3)) + body);
}

// Load walks the file and hands what it meets to the builder, which fills the scene, so the scene
// is read only after Load has returned. A failed or partial read is not reported by this function:
// callers look at scene.damaged and scene.problems.
Scene Build(const std::string& path, const std::string& folder = std::string(),
            const std::vector<std::string>& searchPath = {})
{
    Scene scene;
    scene.file = path;
    CSceneBuilder builder(scene, folder, searchPath);
    CChunkReader().Load(path.c_str(), builder);
    return scene;
}

// The temporary file object ends with this call. Tests can rely on what the scene holds, but must
// not go back to the path in scene.file.
Scene BuildBytes(const Bytes& bytes)
{
    TempFile file(bytes);
    return Build(file.Path());
}

// Compares as many components as the list has, so the same helper serves two-component mapping and
// three-component points; got must hold at least that many. The tolerance is absolute: it absorbs
// the tiny remainder that the cosine of a float quarter turn leaves, yet for a value such as 1e6
// it asks for the exact float.
void ExpectVector(const float* got, std::initializer_list<float> expected, const char* what)
{
    int i = 0;
    for (float e : expected) {
        EXPECT_NEAR(got[i], e, 1e-5) << what << " [" << i << "]";
        ++i;
    }
}

TEST(Scene, OneWalkBuildsEveryPart)
{
    const Scene scene = BuildBytes(File(Editor() + Keyframer()));
    EXPECT_FALSE(scene.damaged);
    // The message after << is evaluated only when the check fails, that is when there is a
    // problem, so front() is not called on an empty list.
    EXPECT_TRUE(scene.problems.empty()) << scene.problems.front().text;
    EXPECT_EQ(scene.fileVersion, 3);
    EXPECT_EQ(scene.meshVersion, 3);
    EXPECT_FLOAT_EQ(scene.masterScale, 25.4f);
    EXPECT_EQ(scene.revision, 5u);
    EXPECT_EQ(scene.sceneName.text, "scene.max");
    EXPECT_EQ(scene.animationLength, 100);
    EXPECT_EQ(scene.lastFrame, 100);
    EXPECT_EQ(scene.currentFrame, 4);
    // ASSERT, not EXPECT, because the code below indexes the list; going on with fewer objects
    // would read past its end.
    ASSERT_EQ(scene.objects.size(), 4u);

    const SceneObject& mirror = scene.objects[0];
    EXPECT_EQ(mirror.name.text, "Mirror");
    ASSERT_EQ(mirror.kind, SceneObject::MESH);
    const SceneMesh& mesh = mirror.mesh;
    EXPECT_EQ(mesh.vertices, 4u);
    EXPECT_EQ(mesh.faces, 3u);
    EXPECT_EQ(mesh.mappingCoordinates, 4u);
    // The vertices are stored in world space, so this box is theirs unchanged: (0, 0, 0), (2, 0,
    // 0), (0, 3, 0) and (0, 0, 4). The local box below comes from taking the mesh's matrix off
    // them.
    ExpectVector(mesh.world.min, {0, 0, 0}, "world min");
    ExpectVector(mesh.world.max, {2, 3, 4}, "world max");
    // x' = 10 - x undoes the mirror and the move.
    ExpectVector(mesh.local.min, {8, 0, 0}, "local min");
    ExpectVector(mesh.local.max, {10, 3, 4}, "local max");
    EXPECT_FLOAT_EQ(mesh.determinant, -1);
    // The masks of the faces are joined with OR: 1 | 0 | 0x10 = 0x11. Face 1, whose mask is 0, is
    // counted apart.
    EXPECT_EQ(mesh.smoothingGroups, 0x11u);
    EXPECT_EQ(mesh.facesInGroupZero, 1u);
    ASSERT_EQ(mesh.materialGroups.size(), 1u);
    EXPECT_EQ(mesh.materialGroups[0].material.text, "Red");
    EXPECT_EQ(mesh.materialGroups[0].faces, 2u);
    EXPECT_EQ(mesh.facesInNoMaterial, 1u);
    // Mapping runs from -1 to 2 in u, outside 0 to 1, so the texture has to repeat.
    EXPECT_TRUE(mesh.UvTiles());
    ExpectVector(mesh.uv.min, {-1, 0}, "uv min");
    ExpectVector(mesh.uv.max, {2, 1}, "uv max");
    // Only the mesh makes this box. The camera stands at z = 20, so a maximum of 4 shows that its
    // position is not added in.
    ExpectVector(scene.world.max, {2, 3, 4}, "scene's world");

    const SceneLight& light = scene.objects[1].light;
    EXPECT_EQ(scene.objects[1].kind, SceneObject::LIGHT);
    ExpectVector(light.position, {1, 2, 3}, "light");
    ExpectVector(light.colour, {1, 0.5f, 0.25f}, "light colour");
    EXPECT_TRUE(light.spot);
    EXPECT_FLOAT_EQ(light.hotspot, 20);
    EXPECT_FLOAT_EQ(light.falloff, 40);
    EXPECT_FLOAT_EQ(light.roll, 5);
    EXPECT_TRUE(light.off);
    EXPECT_FLOAT_EQ(light.innerRange, 10);
    EXPECT_FLOAT_EQ(light.outerRange, 100);
    EXPECT_FLOAT_EQ(light.multiplier, 2);

    const SceneCamera& camera = scene.objects[2].camera;
    EXPECT_EQ(scene.objects[2].kind, SceneObject::CAMERA);
    ExpectVector(camera.position, {0, -50, 20}, "camera");
    EXPECT_FLOAT_EQ(camera.roll, 3);
    EXPECT_FLOAT_EQ(camera.FieldOfView(), 50);
    EXPECT_FLOAT_EQ(camera.farRange, 500);
    EXPECT_EQ(scene.objects[3].kind, SceneObject::EMPTY);

    ASSERT_EQ(scene.materials.size(), 1u);
    const SceneMaterial& red = scene.materials[0];
    EXPECT_EQ(red.name.text, "Red");
    // A 24-bit channel becomes a float by dividing by 255, so 0x33 gives 0.2.
    ExpectVector(red.ambient.rgb[0], {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f}, "ambient");
    // Both encodings of the diffuse colour are kept, each with its own word.
    ASSERT_EQ(red.diffuse.encodings, 2);
    ExpectVector(red.diffuse.rgb[1], {0, 1, 0}, "diffuse's second");
    EXPECT_STREQ(red.diffuse.encoding[0], "colour (24-bit)");
    EXPECT_STREQ(red.diffuse.encoding[1], "gamma-corrected colour (24-bit)");
    ExpectVector(red.specular.rgb[0], {0.5f, 0.25f, 1}, "specular");
    // Both percentage encodings end up on the same 0 to 100 scale: 25 was stored as an integer,
    // 12.5 below as a float.
    EXPECT_FLOAT_EQ(red.shininess.percent, 25);
    EXPECT_FLOAT_EQ(red.transparency.percent, 12.5f);
    EXPECT_STREQ(red.shadingName, "Phong");
    EXPECT_TRUE(red.twoSided);
    ASSERT_EQ(red.maps.size(), 2u);
    const SceneMap& texture = red.maps[0];
    EXPECT_STREQ(texture.kind, "texture");
    EXPECT_EQ(texture.fileName.text, "maps\\brick.png");
    EXPECT_FLOAT_EQ(texture.amount, 80);
    EXPECT_EQ(texture.tiling, 0x10u);
    EXPECT_FLOAT_EQ(texture.blur, 0.25f);
    EXPECT_FLOAT_EQ(texture.scale[0], 2);
    EXPECT_FLOAT_EQ(texture.offset[1], 0.5f);
    EXPECT_FLOAT_EQ(texture.rotation, 45);
    // A map block the walk keeps as a leaf comes through the decoder's chunks inside it.
    EXPECT_STREQ(red.maps[1].kind, "bump");
    EXPECT_EQ(red.maps[1].fileName.text, "BUMP.TGA");
    EXPECT_FLOAT_EQ(red.maps[1].amount, 50);

    ASSERT_EQ(scene.nodes.size(), 2u);
    const SceneNode& dummy = scene.nodes[0];
    const SceneNode& node = scene.nodes[1];
    EXPECT_EQ(dummy.instance.text, "Root");
    // No object is called $$$DUMMY, so the node has no object index and -1 says so. Mirror's node
    // finds its object by name and gets 0, the mesh's index in scene.objects.
    EXPECT_EQ(dummy.object, -1);
    EXPECT_EQ(node.object, 0);
    EXPECT_EQ(node.parent, 0);
    EXPECT_EQ(node.positionTrack.keys, 2u);
    ExpectVector(node.position, {1, 2, 3}, "frame 0's position, not frame 10's");
    ExpectVector(node.pivot, {1, 1, 1}, "pivot");
    // The parent's move, then the child's: origin (5, 0, 0) + (1, 2, 3); the quarter turn about z
    // goes the readers' way (x onto -y), scaled by 2.
    ExpectVector(node.world.origin, {6, 2, 3}, "world origin");
    // The x axis (1, 0, 0) turns to (0, -1, 0) and the scale of 2 makes it (0, -2, 0); z lies on
    // the turn's axis and is only scaled. The pivot (1, 1, 1) is not part of the world matrix, or
    // the origin above would not be the plain sum of the two moves.
    ExpectVector(node.world.axis[0], {0, -2, 0}, "world x axis");
    ExpectVector(node.world.axis[2], {0, 0, 2}, "world z axis");
    // The mesh's matrix is mirrored and unscaled, while the node's turns and doubles without
    // mirroring, so taking the pivot off cannot make them equal.
    EXPECT_EQ(node.agreesWithMesh, 0);
}

// Arrays of hundreds of kilobytes, far longer than the stream's window, come in runs: every
// element counts, the first, the last and one that straddles no boundary in particular.
TEST(Scene, ArraysLongerThanTheStreamsWindow)
{
    // Counts and indices are 16-bit in the file, and 30000 fits. At 12 bytes a point the vertex
    // list is about 360,000 bytes, the faces and mapping about 240,000 each and the smoothing
    // masks 120,000.
    constexpr uint16_t kCount = 30000;
    Bytes points = U16(kCount), mapping = U16(kCount), faces = U16(kCount), smoothing, group = Name("Red") + U16(kCount - 1);
    for (uint32_t i = 0; i < kCount; ++i) {
        // Extremes are spread out so that a lost run changes a result: the largest x sits at one
        // point in the middle, the smallest y, -29999, at the last point, and z climbs to 6 again
        // and again.
        const float x = i == 21845 ? 1e6f : static_cast<float>(i);
        points += Floats({x, -static_cast<float>(i), static_cast<float>(i % 7)});
        // The last pair alone holds the highest u and the lowest v, so dropping the final element
        // would change both ends checked below.
        mapping += i == kCount - 1 ? Floats({5, -3}) : Floats({0.5f, 0.25f});
        faces += Face(static_cast<uint16_t>(i), static_cast<uint16_t>((i + 1) % kCount), static_cast<uint16_t>((i + 2) % kCount));
        // Multiples of 30 below 30000 get mask 0, which makes 1000 faces in no smoothing group.
        // 25000 is not one of them (25000 = 833 * 30 + 10), so its top bit, set in no other face,
        // does not disturb that count. The rest have mask 2, giving 0x80000002 when joined.
        smoothing += I32(i == 25000 ? static_cast<int32_t>(0x80000000u) : i % 30 == 0 ? 0 : 2);
        // Face 17 is left out, so the group's count was written as kCount - 1 and exactly one face
        // has no material.
        if (i != 17)
            group += U16(static_cast<uint16_t>(i));
    }
    // Three bytes first, so that no element ends where a window does.
    const Bytes mesh = Chunk(0x4000, Name("Long") + Chunk(0x4100, Chunk(0x4110, points) + Chunk(0x4140, mapping) +
                                                                 Chunk(0x4120, faces + Chunk(0x4130, group) + Chunk(0x4150, smoothing))));
    const Scene scene = BuildBytes(File(Chunk(0x0001, "abc") + Chunk(0x3D3D, mesh)));
    ASSERT_EQ(scene.objects.size(), 1u);
    const SceneMesh& got = scene.objects[0].mesh;
    EXPECT_EQ(got.vertices, kCount);
    EXPECT_EQ(got.faces, kCount);
    EXPECT_EQ(got.mappingCoordinates, kCount);
    ExpectVector(got.world.min, {0, -(kCount - 1.0f), 0}, "world min");
    ExpectVector(got.world.max, {1e6f, 0, 6}, "world max");
    // This mesh stores no matrix chunk, so its local box is the same as its world box.
    ExpectVector(got.local.max, {1e6f, 0, 6}, "local max");
    ExpectVector(got.uv.min, {0.5f, -3}, "uv min");
    ExpectVector(got.uv.max, {5, 0.25f}, "uv max");
    EXPECT_EQ(got.smoothingGroups, 0x80000002u);
    EXPECT_EQ(got.facesInGroupZero, 1000u);
    ASSERT_EQ(got.materialGroups.size(), 1u);
    EXPECT_EQ(got.materialGroups[0].faces, kCount - 1u);
    EXPECT_EQ(got.facesInNoMaterial, 1u);
}

// The box of a run of floats, lane by lane: every count of points (the last lanes partly filled),
// a NaN taking no part, and the low and high of what came before kept.
TEST(Scene, FloatRangeTakesEveryPointOnce)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int components : {2, 3}) {
        for (size_t points = 0; points <= 30; ++points) {
            std::vector<float> floats;
            // 37 and 101 share no factor, so the up to 90 values, from -50 to 50, are all
            // different and a wrong choice of point cannot hide behind an equal one. A NaN falls
            // on every seventh float, and as 7 shares no factor with 2 or 3 it visits each
            // component in turn.
            for (size_t i = 0; i < points * components; ++i)
                floats.push_back(i % 7 == 5 ? nan : static_cast<float>((i * 37) % 101) - 50.0f);
            // The box does not start empty, so zero points must leave it as it is. With two
            // components and two points the floats are -50, -13, 24, -40: the result is low {-50,
            // -40} and high {24, 1}, the 1 being kept from before.
            float low[3] = {-1, -1, -1}, high[3] = {1, 1, 1};  // what came before
            float expectLow[3] = {-1, -1, -1}, expectHigh[3] = {1, 1, 1};
            for (size_t i = 0; i < floats.size(); ++i) {
                const size_t c = i % components;
                // A comparison with NaN is false, so this plain loop skips it with no special
                // test; the function under test must come to the same.
                if (floats[i] < expectLow[c])
                    expectLow[c] = floats[i];
                if (floats[i] > expectHigh[c])
                    expectHigh[c] = floats[i];
            }
            // The second argument counts floats, not points: 10 points of 3 components pass 30.
            AddFloatRange(floats.data(), floats.size(), components, low, high);
            for (int c = 0; c < components; ++c) {
                EXPECT_EQ(low[c], expectLow[c]) << components << " components, " << points << " points";
                EXPECT_EQ(high[c], expectHigh[c]) << components << " components, " << points << " points";
            }
        }
    }
}

TEST(Scene, NodePlacedAsItsMeshAgrees)
{
    // A mesh moved to (4, 5, 6), and its node at the same place with the pivot taken off.
    const Bytes editor = Chunk(
        0x3D3D, Chunk(0x4000, Name("Box") + Chunk(0x4100, Chunk(0x4110, U16(1) + Floats({4, 5, 6})) +
                                                           Chunk(0x4160, Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 4, 5, 6})))));
    // Taking the pivot off the key's position gives 3 - (-1) = 4 in x, so the node lands on (4, 5,
    // 6), the mesh's own origin.
    const Bytes keyframer =
        Chunk(0xB000, Chunk(0xB002, NodeHeader("Box", 0xFFFF) + Chunk(0xB013, Floats({-1, 0, 0})) +
                                        Track(0xB020, {{0, {3, 5, 6}}})));
    const Scene scene = BuildBytes(File(editor + keyframer));
    ASSERT_EQ(scene.nodes.size(), 1u);
    EXPECT_EQ(scene.nodes[0].agreesWithMesh, 1);
    ExpectVector(scene.objects[0].mesh.local.min, {0, 0, 0}, "local");
}

// The vectors run in parallel, one entry per node in file order, and the test indexes parents and
// missing together, so a new case must give all three the same length. Ids and indices are
// different things here: nodes holds ids, parents holds positions in scene.nodes.
struct ChainCase {
    const char* name;
    std::vector<std::pair<uint16_t, uint16_t>> nodes;  // id, parent
    std::vector<int> parents;                          // index of each one's parent, -1 none
    std::vector<bool> missing;
};

class SceneChains : public testing::TestWithParam<ChainCase> {};

TEST_P(SceneChains, ParentsByIdAndNoEndlessChain)
{
    Bytes nodes;
    // The nodes all have the same name, so a parent can only be found by id. Each moves 1 along x,
    // which gives the world matrix something to add up along the chain.
    for (const auto& [id, parent] : GetParam().nodes)
        nodes += Chunk(0xB002, Chunk(0xB030, U16(id)) + NodeHeader("N", parent) + Track(0xB020, {{0, {1, 0, 0}}}));
    const Scene scene = BuildBytes(File(Chunk(0xB000, nodes)));
    ASSERT_EQ(scene.nodes.size(), GetParam().parents.size());
    for (size_t i = 0; i < scene.nodes.size(); ++i) {
        EXPECT_EQ(scene.nodes[i].parent, GetParam().parents[i]) << i;
        EXPECT_EQ(scene.nodes[i].parentMissing, GetParam().missing[i]) << i;
        // Building a world matrix follows the parents upwards, so a loop left in the links would
        // never end or would run the sum away.
        EXPECT_TRUE(std::isfinite(scene.nodes[i].world.origin[0]));
    }
}

// In ChildBeforeParent the child comes first, so links can be settled only once the nodes are all
// known. A node naming itself counts as having no parent and is marked missing. In Cycle the first
// node keeps its link to the second, the second loses its own, and neither is marked missing,
// since both ids exist.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneChains,
    testing::Values(ChainCase{"ChildBeforeParent", {{5, 9}, {9, 0xFFFF}}, {1, -1}, {false, false}},
                    ChainCase{"ParentNoNodeHas", {{0, 7}}, {-1}, {true}},
                    ChainCase{"ItsOwnParent", {{3, 3}}, {-1}, {true}},
                    // Two nodes each the other's parent: the chain is cut where it comes back.
                    ChainCase{"Cycle", {{1, 2}, {2, 1}}, {1, -1}, {false, false}}),
    [](const testing::TestParamInfo<ChainCase>& row) { return std::string(row.param.name); });

struct KeyCase {
    const char* name;
    std::vector<std::pair<int, float>> keys;  // frame, x of the position
    float x;                                  // frame 0's x
};

class SceneKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(SceneKeys, FrameZerosKeyWhateverTheirOrder)
{
    // Laid out by hand as Track does it, because Track takes an initializer list and the keys here
    // come from a vector.
    Bytes track = U16(0) + Bytes(8, '\0') + I32(static_cast<int32_t>(GetParam().keys.size()));
    for (const auto& [frame, x] : GetParam().keys)
        track += I32(frame) + U16(0) + Floats({x, 0, 0});
    const Scene scene = BuildBytes(File(Chunk(0xB000, Chunk(0xB002, NodeHeader("N", 0xFFFF) + Chunk(0xB020, track)))));
    ASSERT_EQ(scene.nodes.size(), 1u);
    EXPECT_EQ(scene.nodes[0].positionTrack.keys, GetParam().keys.size());
    EXPECT_FLOAT_EQ(scene.nodes[0].position[0], GetParam().x);
}

// A key at frame 0 wins wherever it is stored; failing that the latest one before 0, then the
// earliest one after. Nothing is interpolated: LatestBeforeZero holds frame -1's 2, where a
// straight line to frame 4's 3 would give 2.2. A track without keys leaves the position at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneKeys,
    testing::Values(KeyCase{"AtZero", {{0, 1}, {10, 2}}, 1}, KeyCase{"ZeroStoredLast", {{10, 2}, {0, 1}}, 1},
                    KeyCase{"LatestBeforeZero", {{-3, 1}, {-1, 2}, {4, 3}}, 2},
                    KeyCase{"EarliestAfterZero", {{5, 1}, {2, 2}, {9, 3}}, 2}, KeyCase{"NoKeys", {}, 0}),
    [](const testing::TestParamInfo<KeyCase>& row) { return std::string(row.param.name); });

TEST(Scene, DamagedFileGivesWhatTheWalkFoundWhole)
{
    const Bytes whole = File(Editor() + Keyframer());
    // Cut inside the mesh's vertex list: its first vertex is there, the rest and all after it not.
    const size_t vertices = whole.find(Bytes("\x10\x41", 2));
    ASSERT_NE(vertices, std::string::npos);
    // What is kept after the vertex chunk's id is found: 6 bytes of chunk header, 2 of count, 12
    // for the first vertex and 5 of the second, so the cut falls inside a float.
    const Scene scene = BuildBytes(whole.substr(0, vertices + 6 + 2 + 12 + 5));
    EXPECT_TRUE(scene.damaged);
    ASSERT_FALSE(scene.problems.empty());
    ASSERT_EQ(scene.materials.size(), 1u);
    EXPECT_EQ(scene.materials[0].maps.size(), 2u);
    ASSERT_EQ(scene.objects.size(), 1u);
    // The object is kept but marked as not whole, and its vertex count is what was read, 1, not
    // the 4 the list announced.
    EXPECT_FALSE(scene.objects[0].whole);
    EXPECT_EQ(scene.objects[0].mesh.vertices, 1u);
    EXPECT_TRUE(scene.nodes.empty());
}

// --- where a map's file is found ---------------------------------------------------------------

Bytes Png(uint32_t width, uint32_t height)
{
    // PNG stores its numbers with the high byte first, unlike the little-endian U16 and I32 of the
    // 3DS chunks, so they need their own writer.
    auto be = [](uint32_t v) {
        return Bytes{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    // The signature, then an IHDR chunk whose length 13 is width, height and five more bytes.
    // Nothing follows, not even a checksum: the format and size must come from these first bytes.
    return Bytes("\x89PNG\r\n\x1a\n", 8) + be(13) + "IHDR" + be(width) + be(height) + Bytes(5, '\0');
}

struct FindCase {
    const char* name;
    const char* stored;
    std::vector<std::string> files;  // beside the 3DS file ("d1/..." and "d2/..." for the texture path)
    TextureFound::How how;
    const char* found;  // the path found, below the scratch folder; "" for none
    bool inTexturePath;
    const char* words;  // what the user reads of how
};

class SceneTextures : public testing::TestWithParam<FindCase> {};

TEST_P(SceneTextures, EachWayOfFindingAndItsWords)
{
    const FindCase& c = GetParam();
    ScratchFolder scratch;
    // The model gets its own folder inside the scratch one, so that d1, d2 and top are beside it
    // and not within it. A file found there came from the texture path, or from climbing out.
    const std::string beside = scratch.Path("model");
    mkdir(beside.c_str(), 0755);
    mkdir(scratch.Path("d1").c_str(), 0755);
    mkdir(scratch.Path("d2").c_str(), 0755);
    for (const std::string& file : c.files) {
        // Names starting with d1/, d2/ or top/ go below the scratch folder, the others below the
        // model's.
        const std::string path = file.rfind("d1/", 0) == 0 || file.rfind("d2/", 0) == 0 || file.rfind("top/", 0) == 0
                                     ? scratch.Path(file)
                                     : beside + "/" + file;
        const size_t slash = path.rfind('/');
        // Makes one level of folder, enough for names such as maps/brick.png. Where the folder
        // exists already the call fails, which is harmless, so its result is not looked at.
        mkdir(path.substr(0, slash).c_str(), 0755);
        WriteFile(path, Png(4, 2));
    }
    const TextureFound found = FindTexture(c.stored, beside, {scratch.Path("d1"), scratch.Path("d2")});
    EXPECT_EQ(found.how, c.how) << TextureHowText(found.how);
    EXPECT_STREQ(TextureHowText(found.how), c.words);
    if (*c.found) {
        // A found path starting with "d" is taken to be in d1 or d2, so a case whose file lies
        // beside the model needs a name starting with some other letter.
        const std::string expected = std::string(c.found).rfind("d", 0) == 0 ? scratch.Path(c.found) : beside + "/" + c.found;
        EXPECT_EQ(found.path, expected);
        EXPECT_EQ(found.inTexturePath, c.inTexturePath);
        EXPECT_EQ(found.format, FORMAT_PNG);
        EXPECT_EQ(found.width, 4);
        EXPECT_EQ(found.height, 2);
    } else {
        EXPECT_TRUE(found.path.empty());
    }
}

// One word is reported even when a name differs in several ways: MAPS\Brick.png needs both the
// separator and the letter case and is BACKSLASH, while maps\brick.tga needs the separator and
// another extension and is EXTENSION. The model's folder is tried before the texture path, whose
// folders go in order. For ClimbingNotFollowed the file really exists at the place the name leads
// to, so only the refusal to climb explains NOT_FOUND.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneTextures,
    testing::Values(
        FindCase{"AsStored", "brick.png", {"brick.png"}, TextureFound::EXACT, "brick.png", false, "as stored"},
        FindCase{"InAFolderAsStored", "maps/brick.png", {"maps/brick.png"}, TextureFound::EXACT, "maps/brick.png", false, "as stored"},
        FindCase{"OtherLetterCase", "BRICK.PNG", {"brick.png"}, TextureFound::LETTER_CASE, "brick.png", false, "in another letter case"},
        FindCase{"BackslashAsSeparator", "maps\\brick.png", {"maps/brick.png"}, TextureFound::BACKSLASH,
                 "maps/brick.png", false, "with \\ read as a folder separator"},
        FindCase{"BackslashAndLetterCase", "MAPS\\Brick.png", {"maps/brick.png"}, TextureFound::BACKSLASH,
                 "maps/brick.png", false, "with \\ read as a folder separator"},
        FindCase{"DrivePathByBaseName", "C:\\3dsmax\\maps\\BRICK.PNG", {"Brick.PNG"}, TextureFound::BASE_NAME,
                 "Brick.PNG", false, "by its base name alone"},
        FindCase{"OtherExtension", "brick.tga", {"brick.png"}, TextureFound::EXTENSION, "brick.png", false, "with another extension"},
        FindCase{"OtherExtensionInItsFolder", "maps\\brick.tga", {"maps/brick.png"}, TextureFound::EXTENSION,
                 "maps/brick.png", false, "with another extension"},
        FindCase{"TexturePathInOrder", "wood.png", {"d1/wood.png", "d2/wood.png"}, TextureFound::EXACT, "d1/wood.png", true, "as stored"},
        FindCase{"SecondTexturePath", "wood.png", {"d2/WOOD.png"}, TextureFound::LETTER_CASE, "d2/WOOD.png", true, "in another letter case"},
        FindCase{"BesideBeforeTexturePath", "wood.png", {"d1/wood.png", "wood.png"}, TextureFound::EXACT, "wood.png", false, "as stored"},
        FindCase{"Windows1252NameAsUtf8", "caf\xe9.png", {"caf\xc3\xa9.png"}, TextureFound::EXACT,
                 "caf\xc3\xa9.png", false, "as stored"},
        FindCase{"NotFound", "missing.png", {"other.png"}, TextureFound::NOT_FOUND, "", false, "not found"},
        // A name that climbs out of the folder is not followed; its base name is not beside.
        FindCase{"ClimbingNotFollowed", "../top/secret.png", {"top/secret.png"}, TextureFound::NOT_FOUND, "", false, "not found"},
        FindCase{"AbsoluteNotFollowed", "/etc/hostname", {}, TextureFound::NOT_FOUND, "", false, "not found"},
        FindCase{"EmptyName", "", {}, TextureFound::NOT_SEARCHED, "", false, "not looked for"}),
    [](const testing::TestParamInfo<FindCase>& row) { return std::string(row.param.name); });

TEST(Scene, TextureThatIsAPipeIsNotOpened)
{
    ScratchFolder scratch;
    // Opening a pipe for reading normally waits until someone opens it for writing, so a search
    // that opened it would hang here instead of failing.
    ASSERT_EQ(mkfifo(scratch.Path("brick.png").c_str(), 0644), 0);
    // A folder of the name is not a file either.
    mkdir(scratch.Path("wood.png").c_str(), 0755);
    EXPECT_EQ(FindTexture("brick.png", scratch.Get(), {}).how, TextureFound::NOT_FOUND);
    EXPECT_EQ(FindTexture("wood.png", scratch.Get(), {}).how, TextureFound::NOT_FOUND);
}

struct ImageCase {
    const char* name;
    Bytes bytes;
    TextureFormat format;
    int width, height;
};

class SceneImages : public testing::TestWithParam<ImageCase> {};

TEST_P(SceneImages, FormatAndSizeFromTheFirstBytes)
{
    TempFile file(GetParam().bytes, ".img");
    const int fd = open(file.Path().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Starting at 0 and not -1 shows that SniffImage itself writes -1 when it has no size to give.
    int width = 0, height = 0;
    EXPECT_EQ(SniffImage(fd, static_cast<long long>(GetParam().bytes.size()), width, height), GetParam().format);
    close(fd);
    EXPECT_EQ(width, GetParam().width);
    EXPECT_EQ(height, GetParam().height);
}

// TGA has no signature at its start, so it can be known only by whether its header's fields make
// sense. This is the 18-byte header of an uncompressed true-colour image of 24 bits a pixel, with
// 16 bytes after it.
Bytes Tga(uint16_t width, uint16_t height)
{
    return Bytes{0, 0, 2} + Bytes(9, '\0') + U16(width) + U16(height) + Bytes{24, 0} + Bytes(16, '\0');
}

// Segment lengths count their own two bytes: 2 + 4 + 10 = 16 for APP0, and 11 for the frame header
// with one component. The size lies behind APP0, so the reader must step over that segment by its
// length. The frame header gives the height before the width.
Bytes Jpeg(uint16_t width, uint16_t height)
{
    auto be = [](uint16_t v) { return Bytes{static_cast<char>(v >> 8), static_cast<char>(v)}; };
    // SOI, an APP0 segment of 16 bytes, then the baseline frame header.
    return Bytes("\xFF\xD8\xFF\xE0", 4) + be(16) + "JFIF" + Bytes(10, '\0') + Bytes("\xFF\xC0", 2) + be(11) +
           Bytes{8} + be(height) + be(width) + Bytes{1, 1, 0x11, 0};
}

// A 14-byte file header, then an info header of 40 bytes counting its own size field: 12 bytes of
// size, width and height and 28 zeros. A negative height means the rows are stored from the top
// down.
Bytes Bmp(int32_t width, int32_t height)
{
    return Bytes("BM", 2) + Bytes(12, '\0') + I32(40) + I32(width) + I32(height) + Bytes(28, '\0');
}

// Width and height differ in each image with a size, so swapping them would fail. BmpTopDown
// stores -32 and reports 32. JpegWithoutFrame ends right after it starts: the format is known, the
// size is not, and both stay -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneImages,
    testing::Values(ImageCase{"Png", Png(640, 480), FORMAT_PNG, 640, 480},
                    ImageCase{"Jpeg", Jpeg(800, 446), FORMAT_JPEG, 800, 446},
                    ImageCase{"Gif", Bytes("GIF89a", 6) + U16(32) + U16(16) + Bytes(8, '\0'), FORMAT_GIF, 32, 16},
                    ImageCase{"BmpBottomUp", Bmp(64, 32), FORMAT_BMP, 64, 32},
                    ImageCase{"BmpTopDown", Bmp(64, -32), FORMAT_BMP, 64, 32},
                    ImageCase{"Tga", Tga(128, 64), FORMAT_TGA, 128, 64},
                    ImageCase{"Text", Bytes("just some words, no picture\n"), FORMAT_NOT_IMAGE, -1, -1},
                    ImageCase{"Empty", Bytes(), FORMAT_NOT_IMAGE, -1, -1},
                    ImageCase{"JpegWithoutFrame", Bytes("\xFF\xD8\xFF\xD9", 4), FORMAT_JPEG, -1, -1}),
    [](const testing::TestParamInfo<ImageCase>& row) { return std::string(row.param.name); });

// --- kivrel-dump --scene -----------------------------------------------------------------------

TEST(SceneCommand, TextSaysWhereEachMapWasFound)
{
    ScratchFolder scratch;
    mkdir(scratch.Path("maps").c_str(), 0755);
    // Only the texture's file is made, so one run shows both a found map and one that is not. The
    // missing bump map does not change the exit status, which stays 0.
    WriteFile(scratch.Path("maps/brick.png"), Png(256, 128));
    const std::string model = scratch.Path("model.3ds");
    WriteFile(model, File(Editor() + Keyframer()));
    const RunResult run = RunProgram({kDump, "--scene", model});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("  texture map \"maps\\brick.png\"\n    found: " + scratch.Path("maps/brick.png") +
                           " (with \\ read as a folder separator): PNG, 256 x 128 pixels\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  bump map \"BUMP.TGA\"\n    not found: not beside the file\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("determinant -1 (mirrored)"), std::string::npos);
    EXPECT_NE(run.out.find("lens 48 mm: field of view 50 degrees"), std::string::npos);
    EXPECT_NE(run.out.find("with the pivot taken off, it differs from the mesh's matrix"), std::string::npos);
}

TEST(SceneCommand, TexturePathIsSearchedAfterTheFilesFolder)
{
    ScratchFolder scratch;
    mkdir(scratch.Path("a").c_str(), 0755);
    mkdir(scratch.Path("b").c_str(), 0755);
    WriteFile(scratch.Path("b/bump.tga"), Tga(8, 8));
    const std::string model = scratch.Path("model.3ds");
    WriteFile(model, File(Editor()));
    // Folder a is empty, so the search must go on to b. There bump.tga matches the stored BUMP.TGA
    // only when letter case is ignored.
    const RunResult run =
        RunProgram({kDump, "--scene", "--json", "--texture-path", scratch.Path("a"), "--texture-path", scratch.Path("b"), model});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json scene = nlohmann::json::parse(run.out);
    const nlohmann::json& bump = scene["materials"][0]["maps"][1];
    EXPECT_EQ(bump["found"]["how"], "letter_case");
    EXPECT_EQ(bump["found"]["path"], scratch.Path("b/bump.tga"));
    EXPECT_EQ(bump["found"]["in_texture_path"], true);
    EXPECT_EQ(bump["found"]["format"], "TGA");
    EXPECT_EQ(scene["materials"][0]["maps"][0]["found"]["how"], "not_found");
}

TEST(SceneCommand, JsonFormsHoldTheSameScene)
{
    TempFile file(File(Editor() + Keyframer()));
    const RunResult object = RunProgram({kDump, "--scene", "--json", file.Path()});
    const RunResult lines = RunProgram({kDump, "--scene", "--json-lines", file.Path()});
    ASSERT_EQ(object.status, 0) << object.err;
    ASSERT_EQ(lines.status, 0) << lines.err;
    const nlohmann::json scene = nlohmann::json::parse(object.out);
    EXPECT_EQ(scene["format_version"], 1);
    EXPECT_EQ(scene["scene"]["counts"]["objects"], 4);
    EXPECT_EQ(scene["scene"]["counts"]["vertices"], 4);
    EXPECT_EQ(scene["scene"]["writer"]["scene_name"], "scene.max");
    // Groups are numbered from 1: the mask 0x11 has bits 0 and 4 set, which makes groups 1 and 5.
    EXPECT_EQ(scene["objects"][0]["mesh"]["smoothing_groups"], nlohmann::json::parse("[1, 5]"));
    EXPECT_EQ(scene["objects"][2]["camera"]["field_of_view"], 50);
    // The parent is given by the node's name, not by its index and not by its instance name, Root.
    EXPECT_EQ(scene["nodes"][1]["parent"], "$$$DUMMY");
    std::istringstream in(lines.out);
    std::string line;
    std::vector<std::string> kinds;
    // Each line must parse as JSON on its own and carry the file's path, so that lines of several
    // files can be told apart once mixed.
    while (std::getline(in, line)) {
        const nlohmann::json item = nlohmann::json::parse(line);
        EXPECT_EQ(item["file"], file.Path());
        kinds.push_back(item["kind"]);
        if (item["kind"] == "object" && item["name"] == "Mirror") {
            EXPECT_EQ(item["mesh"], scene["objects"][0]["mesh"]);
        }
    }
    // The order is the scene, then objects, materials and nodes, although the file stores the
    // material before the objects. A whole file adds no line for problems.
    EXPECT_EQ(kinds, (std::vector<std::string>{"scene", "object", "object", "object", "object", "material", "node", "node"}));
}

TEST(SceneCommand, DamagedFileSaysWhatItCouldNotUse)
{
    const Bytes whole = File(Editor());
    // Three bytes less cuts into the name of the last object, and the chunks around it now claim
    // more than the file holds. Status 1 means a scene was still printed, from what could be read.
    TempFile file(whole.substr(0, whole.size() - 3));
    const RunResult text = RunProgram({kDump, "--scene", file.Path()});
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.out.find("\ncould not use:\n  #"), std::string::npos) << text.out;
    const RunResult json = RunProgram({kDump, "--scene", "--json", file.Path()});
    EXPECT_EQ(json.status, 1);
    const nlohmann::json scene = nlohmann::json::parse(json.out);
    EXPECT_EQ(scene["scene"]["damaged"], true);
    EXPECT_FALSE(scene["problems"].empty());
}

TEST(SceneCommand, FileThatCannotBeOpenedIsSaidOnStandardError)
{
    ScratchFolder scratch;
    const std::string missing = scratch.Path("nosuch.3ds");
    const RunResult run = RunProgram({kDump, "--scene", "--json", missing});
    // Status 2 means the file could not be read at all. The JSON on standard output is complete
    // even so, with a null size and the reason among its problems, so a program reading it need
    // not parse the error text.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "kivrel-dump: " + missing + ": No such file or directory\n");
    const nlohmann::json scene = nlohmann::json::parse(run.out);
    EXPECT_TRUE(scene["file_size"].is_null());
    EXPECT_EQ(scene["problems"][0]["text"], "file not found! (No such file or directory)");
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

class SceneUsage : public testing::TestWithParam<UsageCase> {};

// The options are refused before any output: standard output must stay empty, and the message goes
// to standard error. The file's name is added last, so the options under test stand where a user
// would put them.
TEST_P(SceneUsage, RefusedWithStatus2)
{
    std::vector<std::string> argv{kDump};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    argv.push_back("samples/scene.3ds");
    const RunResult run = RunProgram(argv);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneUsage,
    testing::Values(UsageCase{"TexturePathAlone", {"--texture-path", "/tmp"}, "--texture-path goes with --scene"},
                    UsageCase{"WithValues", {"--scene", "--values"}, "--scene and --values exclude each other"},
                    UsageCase{"WithFilenamePrefix", {"--scene", "-H"}, "-H goes with the chunk tree only"}),
    [](const testing::TestParamInfo<UsageCase>& row) { return std::string(row.param.name); });

} // namespace
