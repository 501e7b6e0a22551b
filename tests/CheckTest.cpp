// kivrel-check's checks: a table of cases, each a small file that fires one check and the
// nearest sound file that fires none; then the places and messages of a few, and the command's
// options, exit status and output forms.
#include "check/CheckRules.h"
#include "check/CheckSink.h"
#include "check/FindingPrinter.h"
#include "reader/ChunkReader.h"
#include "tests/support/ChunkWriter.h"
#include "tests/support/Run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

using namespace fixture;

namespace {

// Builds small 3DS files in memory by nesting chunk helpers, the innermost body first, and writes
// them into a folder that lives as long as one test. Most tests then go through Check, in which
// the reader walks the file into the check sink and a collecting sink keeps what it reports; the
// command tests start the program at this path instead and look at its status and output. The
// helpers write counts, indexes and names just as they are told, so a case makes its fault by
// passing one wrong argument. Offsets asserted further down are sums of the helpers' byte sizes,
// so a change to a helper's layout moves them.
const std::string kCheck = KIVREL_CHECK_PATH;

// A folder of its own for a case's file and the map files beside it.
class TempDir {
public:
    TempDir()
    {
        const char* dir = std::getenv("TMPDIR");
        // An unset TMPDIR and an empty one both fall back to /tmp; without the test for empty, the
        // folder would be asked for at the root of the file system.
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/kivrel-check-XXXXXX";
        // mkdtemp replaces the six X's in the string's own buffer, so after success pattern holds
        // the real path. On failure m_path stays empty, which the destructor takes as nothing to
        // remove.
        m_path = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir()
    {
        std::error_code ignored;
        // The overload with an error code keeps a failed removal from throwing out of a
        // destructor, which would end the whole test run.
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    // Each object owns its folder: a copy would delete it while the other still used it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Write(const std::string& name, const Bytes& bytes) const
    {
        WriteFile(m_path + "/" + name, bytes);
        return m_path + "/" + name;
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

struct Face {
    uint16_t a, b, c;
};

Bytes Vertices(int count, float value = 0)
{
    Bytes body = U16(static_cast<uint16_t>(count));
    for (int i = 0; i < count; ++i)
        body += Floats({value + static_cast<float>(i), static_cast<float>(i * i), 0});  // no three on a line
    return Chunk(0x4110, body);
}

struct Point {
    float x, y, z;
};

Bytes Points(std::vector<Point> points)
{
    Bytes body = U16(static_cast<uint16_t>(points.size()));
    for (const Point& point : points)
        body += Floats({point.x, point.y, point.z});
    return Chunk(0x4110, body);
}

// A face takes 8 bytes, its three indexes and a fourth word of 0. What is passed as inside follows
// the faces within the same chunk, since material groups and smoothing are sub-chunks of the face
// list and not its siblings.
Bytes Faces(std::vector<Face> faces, const Bytes& inside = {})
{
    Bytes body = U16(static_cast<uint16_t>(faces.size()));
    for (const Face& face : faces)
        body += U16(face.a) + U16(face.b) + U16(face.c) + U16(0);
    return Chunk(0x4120, body + inside);
}

// A count below 0 stands for the true number of faces; any other is written as given, so that
// count and length can disagree. Group("Red", {0}, 2) says 2 but holds one index, and Group("Red",
// {0, 0}, 1) says 1 but holds two.
Bytes Group(const std::string& material, std::vector<uint16_t> faces, int count = -1)
{
    Bytes body = Name(material) + U16(static_cast<uint16_t>(count < 0 ? faces.size() : count));
    for (uint16_t face : faces)
        body += U16(face);
    return Chunk(0x4130, body);
}

// Takes its number of words from the caller and not from the faces; a sound mesh needs one 4-byte
// word per face, so two faces with Smoothing(1) are a fault.
Bytes Smoothing(int words)
{
    Bytes body;
    for (int i = 0; i < words; ++i)
        body += I32(1);
    return Chunk(0x4150, body);
}

Bytes Object(const std::string& name, const Bytes& inside)
{
    return Chunk(0x4000, Name(name) + inside);
}

Bytes Mesh(const std::string& name, const Bytes& body)
{
    return Object(name, Chunk(0x4100, body));
}

// A mesh of three vertices and one face, with a material group of the material "Red".
Bytes Triangle(const std::string& name = "Box")
{
    // The group and the smoothing word go in as the face list's inside. A file with this mesh
    // needs a material "Red" as well, or material-missing fires.
    return Mesh(name, Vertices(3) + Faces({{0, 1, 2}}, Group("Red", {0}) + Smoothing(1)));
}

// Also used for percent blocks, by passing 0xA040: the block's id is the caller's choice, and an
// empty inside gives a block with no value.
Bytes Colour(uint16_t block, const Bytes& inside)
{
    return Chunk(block, inside);
}

// The default colour states its length of 3 because the literal has zero bytes in it, and a string
// built without a length would stop at the first.
Bytes Material(const std::string& name, const Bytes& rest = Colour(0xA020, Chunk(0x0011, Bytes("\xff\0\0", 3))))
{
    return Chunk(0xAFFF, Chunk(0xA000, Name(name)) + rest);
}

Bytes Map(const std::string& file)
{
    return Chunk(0xA200, Chunk(0x0030, U16(100)) + Chunk(0xA300, Name(file)));
}

Bytes Camera(float nearRange, float farRange)
{
    return Chunk(0x4700, Floats({0, 0, 0, 1, 1, 1, 0, 35}) + Chunk(0x4720, Floats({nearRange, farRange})));
}

// A keyframer node: its kind, its id, its name and its parent's id (0xFFFF: none).
Bytes Node(uint16_t kind, uint16_t id, const std::string& name, uint16_t parent = 0xFFFF, const Bytes& tracks = {})
{
    return Chunk(kind, Chunk(0xB030, U16(id)) + Chunk(0xB010, Name(name) + U16(0) + U16(0) + U16(parent)) + tracks);
}

// A track of count keys (whatever keys holds), and a key at a frame with no spline terms.
Bytes Track(uint16_t id, uint32_t count, const Bytes& keys)
{
    return Chunk(id, U16(0) + Bytes(8, '\0') + I32(static_cast<int32_t>(count)) + keys);
}

Bytes Key(int32_t frame, std::initializer_list<float> value)
{
    return I32(frame) + U16(0) + Floats(value);
}

// The node of mesh "Box" with the rotation and scale tracks readers expect beside position.
Bytes MeshNode(const Bytes& position)
{
    return Node(0xB002, 0, "Box", 0xFFFF,
                position + Track(0xB021, 1, Key(0, {0, 0, 0, 1})) + Track(0xB022, 1, Key(0, {1, 1, 1})));
}

Bytes Segment(int32_t first, int32_t last)
{
    return Chunk(0xB008, I32(first) + I32(last));
}

// The version (10 bytes) and mesh version (10) with the two headers around them (6 each) put the
// first editor chunk at 32, or #20, which the offset tests count from. An empty keyframer is left
// out altogether: a camera in a file without one needs no node, as the sound camera-range files
// show.
Bytes File(const Bytes& editor, const Bytes& keyframer = {})
{
    Bytes body = Chunk(0x0002, I32(3)) + Chunk(0x3D3D, Chunk(0x3D3E, I32(3)) + editor);
    if (!keyframer.empty())
        body += Chunk(0xB000, keyframer);
    return Chunk(0x4D4D, body);
}

// The sound neighbour shared by the cases whose fault is a departure from this one triangle; a
// check that starts to fire on it breaks all of them together.
Bytes Sound()
{
    return File(Material("Red") + Triangle());
}

// Only the first of the three axes varies, so the determinant of the 3x3 part equals x: 1 is a
// plain matrix, -1 a mirrored one. The last three floats, the origin, stay 0.
Bytes Axes(float x)
{
    return Chunk(0x4160, Floats({x, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
}

// The same chunk under another id, as one flipped bit or byte of its header leaves it.
Bytes WithId(Bytes chunk, uint16_t id)
{
    chunk[0] = static_cast<char>(id & 0xFF);
    chunk[1] = static_cast<char>(id >> 8);
    return chunk;
}

// Collects the findings of one walk.
class CCollect : public CFindingSink {
public:
    void AddFinding(const Finding& finding) override { findings.push_back(finding); }
    std::vector<Finding> findings;
};

// The collector is built first because the check sink reports into it. The findings are copied out
// while the check sink still exists, so findings that need the whole file must be reported by the
// end of Load; one added in the sink's destructor would be lost here.
std::vector<Finding> Check(const std::string& path, const std::string& folder)
{
    CCollect collect;
    CCheckSink checks(collect, folder);
    CChunkReader().Load(path.c_str(), checks);
    return collect.findings;
}

// Keeps order and repeats, so comparing with a list of one id also fails when the same check fires
// twice.
std::vector<std::string> Ids(const std::vector<Finding>& findings)
{
    std::vector<std::string> ids;
    for (const Finding& finding : findings)
        ids.push_back(finding.check->id);
    return ids;
}

struct CheckCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    const char* check;  // the one check the file fires
    Bytes fires;
    Bytes sound;  // its nearest sound neighbour: no finding at all
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();

const CheckCase kCases[] = {
    {"StructureLengthPastParent", "structure",
     File(Material("Red") + Triangle() + ChunkWithLength(0x4000, 400, Name("X"))), Sound()},
    {"FaceVertexPastMesh", "face-vertex",
     File(Material("Red") + Mesh("Box", Vertices(3) + Faces({{0, 1, 5}}, Group("Red", {0}) + Smoothing(1)))), Sound()},
    {"FaceVertexBeforeVertices", "face-vertex",
     File(Material("Red") + Mesh("Box", Faces({{0, 1, 3}}, Group("Red", {0}) + Smoothing(1)) + Vertices(3))),
     File(Material("Red") + Mesh("Box", Faces({{0, 1, 2}}, Group("Red", {0}) + Smoothing(1)) + Vertices(3)))},
    {"GroupFacePastFaces", "group-face",
     File(Material("Red") + Mesh("Box", Vertices(3) + Faces({{0, 1, 2}}, Group("Red", {1}) + Smoothing(1)))), Sound()},
    {"GroupCountPastLength", "group-count",
     File(Material("Red") + Mesh("Box", Vertices(3) + Faces({{0, 1, 2}}, Group("Red", {0}, 2) + Smoothing(1)))),
     Sound()},
    {"GroupCountShortOfLength", "group-count",
     File(Material("Red") + Mesh("Box", Vertices(3) + Faces({{0, 1, 2}}, Group("Red", {0, 0}, 1) + Smoothing(1)))),
     Sound()},
    {"FacesWithoutVertexList", "faces-without-vertices",
     File(Material("Red") + Mesh("Box", Faces({{0, 1, 2}}, Group("Red", {0}) + Smoothing(1)))), Sound()},
    {"FacesWithEmptyVertexList", "faces-without-vertices",
     File(Material("Red") + Mesh("Box", Vertices(0) + Faces({{0, 1, 2}}, Group("Red", {0}) + Smoothing(1)))),
     Sound()},
    {"SmoothingShort", "smoothing-count",
     File(Material("Red") + Mesh("Box", Vertices(3) + Faces({{0, 1, 2}, {2, 1, 0}}, Group("Red", {0, 1}) + Smoothing(1)))),
     File(Material("Red") + Mesh("Box", Vertices(3) + Faces({{0, 1, 2}, {2, 1, 0}}, Group("Red", {0, 1}) + Smoothing(2))))},
    {"SmoothingLong", "smoothing-count",
     File(Material("Red") + Mesh("Box", Vertices(3) + Faces({{0, 1, 2}}, Group("Red", {0}) + Smoothing(2)))), Sound()},
    {"ColourBlockEmpty", "empty-value", File(Material("Red", Colour(0xA020, "")) + Triangle()), Sound()},
    {"PercentBlockEmpty", "empty-value", File(Material("Red", Colour(0xA040, "")) + Triangle()),
     File(Material("Red", Colour(0xA040, Chunk(0x0030, U16(50)))) + Triangle())},
    {"PercentBlockWithColour", "empty-value", File(Material("Red", Colour(0xA040, Chunk(0x0011, "\1\2\3"))) + Triangle()),
     File(Material("Red", Colour(0xA040, Chunk(0x0031, F32(0.5f)))) + Triangle())},
    {"CameraWithoutNode", "node-missing",
     File(Material("Red") + Triangle() + Object("Cam", Camera(1, 100)), Node(0xB002, 0, "Box")),
     File(Material("Red") + Triangle() + Object("Cam", Camera(1, 100)), Node(0xB002, 0, "Box") + Node(0xB003, 1, "Cam"))},
    {"LightWithoutNode", "node-missing",
     File(Material("Red") + Triangle() + Object("Lamp", Chunk(0x4600, Floats({0, 0, 0}))), Node(0xB002, 0, "Box")),
     File(Material("Red") + Triangle() + Object("Lamp", Chunk(0x4600, Floats({0, 0, 0}))),
          Node(0xB002, 0, "Box") + Node(0xB005, 1, "Lamp"))},
    {"CameraFarBeforeNear", "camera-range", File(Material("Red") + Triangle() + Object("Cam", Camera(100, 10))),
     File(Material("Red") + Triangle() + Object("Cam", Camera(10, 100)))},
    {"CameraFarAtNear", "camera-range", File(Material("Red") + Triangle() + Object("Cam", Camera(10, 10))),
     File(Material("Red") + Triangle() + Object("Cam", Camera(10, 100)))},
    {"VertexNaN", "non-finite",
     File(Material("Red") + Mesh("Box", Vertices(3, kNaN) + Faces({{0, 1, 2}}, Group("Red", {0}) + Smoothing(1)))),
     Sound()},
    {"MatrixInfinite", "non-finite",
     File(Material("Red") + Mesh("Box", Vertices(3) + Faces({{0, 1, 2}}, Group("Red", {0}) + Smoothing(1)) +
                                            Axes(std::numeric_limits<float>::infinity()))),
     File(Material("Red") + Mesh("Box", Vertices(3) + Faces({{0, 1, 2}}, Group("Red", {0}) + Smoothing(1)) + Axes(1)))},
    {"MappingNaN", "non-finite",
     File(Material("Red") + Mesh("Box", Vertices(3) + Chunk(0x4140, U16(3) + Floats({0, 0, kNaN, 0, 1, 1})) +
                                            Faces({{0, 1, 2}}, Group("Red", {0}) + Smoothing(1)))),
     File(Material("Red") + Mesh("Box", Vertices(3) + Chunk(0x4140, U16(3) + Floats({0, 0, 1, 0, 1, 1})) +
                                            Faces({{0, 1, 2}}, Group("Red", {0}) + Smoothing(1))))},
    {"KeyNaN", "non-finite", File(Material("Red") + Triangle(), MeshNode(Track(0xB020, 1, Key(0, {0, kNaN, 0})))),
     File(Material("Red") + Triangle(), MeshNode(Track(0xB020, 1, Key(0, {0, 1, 0}))))},
    {"MaterialUndefined", "material-missing", File(Material("Blue") + Triangle()), Sound()},
    {"MapNotThere", "map-missing", File(Material("Red", Map("wood.png")) + Triangle()),
     File(Material("Red", Map("brick.png")) + Triangle())},
    {"MapInAnotherCase", "map-case", File(Material("Red", Map("BRICK.PNG")) + Triangle()),
     File(Material("Red", Map("brick.png")) + Triangle())},
    {"ObjectNameTwice", "duplicate-name", File(Material("Red") + Triangle("Box") + Triangle("Box")),
     File(Material("Red") + Triangle("Box") + Triangle("Box2"))},
    {"NodeOfNoObject", "node-object", File(Material("Red") + Triangle(), Node(0xB002, 0, "Ghost")),
     File(Material("Red") + Triangle(), Node(0xB002, 0, "Box"))},
    {"ParentOfNoNode", "node-parent", File(Material("Red") + Triangle(), Node(0xB002, 0, "Box", 7)),
     File(Material("Red") + Triangle(), Node(0xB002, 0, "Box"))},
    {"ParentCycle", "node-cycle",
     File(Material("Red") + Triangle("A") + Triangle("B"), Node(0xB002, 0, "A", 1) + Node(0xB002, 1, "B", 0)),
     File(Material("Red") + Triangle("A") + Triangle("B"), Node(0xB002, 0, "A") + Node(0xB002, 1, "B", 0))},
    {"NodeItsOwnParent", "node-cycle", File(Material("Red") + Triangle(), Node(0xB002, 0, "Box", 0)),
     File(Material("Red") + Triangle(), Node(0xB002, 0, "Box"))},
    // The smallest node header is its name, its 0 and three words, whatever the name's length.
    {"NodeHeaderOneByteShort", "node-header",
     File(Material("Red") + Triangle(),
          Chunk(0xB002, Chunk(0xB030, U16(0)) + Chunk(0xB010, Name("Box") + U16(0) + U16(0) + Bytes(1, '\xff')))),
     File(Material("Red") + Triangle(), Node(0xB002, 0, "Box"))},
    {"NodeHeaderOfSixBytes", "node-header",
     File(Material("Red") + Triangle(), Chunk(0xB002, Chunk(0xB030, U16(0)) + Chunk(0xB010, Name("Box") + U16(0)))),
     File(Material("Red") + Triangle(), Node(0xB002, 0, "Box"))},
    {"KeyframerHeaderShort", "short-body",
     File(Material("Red") + Triangle(), Chunk(0xB00A, U16(5) + Name("MAXSCENE") + U16(100)) + Node(0xB002, 0, "Box")),
     File(Material("Red") + Triangle(), Chunk(0xB00A, U16(5) + Name("MAXSCENE") + I32(100)) + Node(0xB002, 0, "Box"))},
    // Values of no bytes: judged where a reader takes them, in a block or a light, and nowhere else.
    {"ColourEmptyInBlock", "short-body", File(Material("Red", Colour(0xA020, Chunk(0x0011))) + Triangle()),
     File(Material("Red") + Chunk(0x0011) + Triangle())},
    {"ColourEmptyInLight", "short-body",
     File(Material("Red") + Triangle() + Object("Lamp", Chunk(0x4600, Floats({0, 0, 0}) + Chunk(0x0010)))),
     File(Material("Red") + Triangle() + Chunk(0x0010) + Object("Lamp", Chunk(0x4600, Floats({0, 0, 0}))))},
    {"ColourShortInBlock", "short-body", File(Material("Red", Colour(0xA020, Chunk(0x0011, Bytes("\xff\0", 2)))) + Triangle()),
     Sound()},
    {"MappingShort", "mapping-count",
     File(Material("Red") + Mesh("Box", Vertices(3) + Chunk(0x4140, U16(2) + Floats({0, 0, 1, 0})) +
                                            Faces({{0, 1, 2}}, Group("Red", {0}) + Smoothing(1)))),
     File(Material("Red") + Mesh("Box", Vertices(3) + Chunk(0x4140, U16(3) + Floats({0, 0, 1, 0, 1, 1})) +
                                            Faces({{0, 1, 2}}, Group("Red", {0}) + Smoothing(1))))},
    {"FaceTwiceOneVertex", "degenerate-face",
     File(Material("Red") + Mesh("Box", Vertices(3) + Faces({{0, 2, 2}}, Group("Red", {0}) + Smoothing(1)))), Sound()},
    {"FaceFirstAndLastCornerEqual", "degenerate-face",
     File(Material("Red") + Mesh("Box", Vertices(3) + Faces({{2, 1, 2}}, Group("Red", {0}) + Smoothing(1)))), Sound()},
    {"MatrixMirrored", "mirrored",
     File(Material("Red") + Mesh("Box", Vertices(3) + Faces({{0, 1, 2}}, Group("Red", {0}) + Smoothing(1)) + Axes(-1))),
     File(Material("Red") + Mesh("Box", Vertices(3) + Faces({{0, 1, 2}}, Group("Red", {0}) + Smoothing(1)) + Axes(1)))},
    // A matrix of all zeros flattens the mesh, and mirrors nothing: its determinant is 0.
    // By the corners' coordinates: every point one (assimp refuses such a mesh, "No meshes
    // remaining"), three points on a line, one flat face beside one with area. Its neighbour has
    // the same faces over points that make triangles.
    {"MeshOfOnePoint", "zero-area",
     File(Material("Red") + Mesh("Box", Points({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}) +
                                            Faces({{0, 1, 2}, {1, 2, 3}}, Group("Red", {0, 1}) + Smoothing(2)))),
     File(Material("Red") + Mesh("Box", Points({{1, 2, 3}, {4, 2, 3}, {1, 5, 3}, {1, 2, 6}}) +
                                            Faces({{0, 1, 2}, {1, 2, 3}}, Group("Red", {0, 1}) + Smoothing(2))))},
    {"FaceOnALine", "zero-area",
     File(Material("Red") + Mesh("Box", Points({{0, 0, 0}, {0.5f, 1, 1.5f}, {2, 4, 6}}) + Faces({{0, 1, 2}}, Group("Red", {0}) + Smoothing(1)))),
     File(Material("Red") + Mesh("Box", Points({{0, 0, 0}, {0.5f, 1, 1.5f}, {2, 4, 6.01f}}) + Faces({{0, 1, 2}}, Group("Red", {0}) + Smoothing(1))))},
    {"OneFlatFaceOfTwo", "zero-area",
     File(Material("Red") + Mesh("Box", Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}}) +
                                            Faces({{0, 1, 2}, {0, 1, 3}}, Group("Red", {0, 1}) + Smoothing(2)))),
     File(Material("Red") + Mesh("Box", Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 1}}) +
                                            Faces({{0, 1, 2}, {0, 1, 3}}, Group("Red", {0, 1}) + Smoothing(2))))},
    // A file of nothing to show, for each reason; its neighbour the sound file.
    {"NoEditorChunk", "empty-scene", Chunk(0x4D4D, Chunk(0x0002, I32(3))), Sound()},
    {"EditorOfNoObject", "empty-scene", File(Material("Red")), Sound()},
    {"ObjectsOfNoMesh", "empty-scene", File(Material("Red") + Object("Cam", Camera(10, 100))),
     File(Material("Red") + Triangle() + Object("Cam", Camera(10, 100)))},
    {"MeshWithoutFaceListBesideOne", "mesh-without-faces", File(Material("Red") + Triangle() + Mesh("Bare", Vertices(3))),
     File(Material("Red") + Triangle() + Triangle("Bare"))},
    {"MatrixFlatDoesNotMirror", "mirrored",
     File(Material("Red") + Mesh("Box", Vertices(3) + Faces({{0, 1, 2}}, Group("Red", {0}) + Smoothing(1)) + Axes(-1))),
     File(Material("Red") + Mesh("Box", Vertices(3) + Faces({{0, 1, 2}}, Group("Red", {0}) + Smoothing(1)) +
                                            Chunk(0x4160, Floats({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))))},
    {"ObjectName64", "long-name", File(Material("Red") + Triangle(std::string(64, 'o'))),
     File(Material("Red") + Triangle(std::string(63, 'o')))},
    {"MaterialName64", "long-name",
     File(Material(std::string(64, 'm')) + Mesh("Box", Vertices(3) + Faces({{0, 1, 2}}, Smoothing(1)))),
     File(Material(std::string(63, 'm')) + Mesh("Box", Vertices(3) + Faces({{0, 1, 2}}, Smoothing(1))))},
    // The ambient node names no object, so that its name is all it is found for.
    {"NodeName64", "long-name", File(Material("Red") + Triangle(), Node(0xB001, 0, std::string(64, 'n'))),
     File(Material("Red") + Triangle(), Node(0xB001, 0, std::string(63, 'n')))},
    // The keyframer's id with one bit flipped: its nodes lost to every reader, and nothing else.
    {"KeyframerIdOneBitOff", "unknown-container",
     Chunk(0x4D4D, Chunk(0x0002, I32(3)) + Chunk(0x3D3D, Chunk(0x3D3E, I32(3)) + Material("Red") + Triangle()) +
                       WithId(Chunk(0xB000, Node(0xB002, 0, "Box")), 0xB040)),
     File(Material("Red") + Triangle(), Node(0xB002, 0, "Box"))},
    {"MapName64", "long-name", File(Material("Red", Map(std::string(60, 'b') + ".png")) + Triangle()),
     File(Material("Red", Map("brick.png")) + Triangle())},
    // Bytes past a layout's end that readers skip: a warning.
    {"LocalMatrixPastItsAxes", "leaf-size",
     File(Material("Red") + Mesh("Box", Vertices(3) + Faces({{0, 1, 2}}, Group("Red", {0}) + Smoothing(1)) +
                                            Chunk(0x4160, Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0})))),
     File(Material("Red") + Mesh("Box", Vertices(3) + Faces({{0, 1, 2}}, Group("Red", {0}) + Smoothing(1)) + Axes(1)))},
    {"ColourOfTwelveBytesAsBytes", "leaf-size", File(Material("Red", Colour(0xA020, Chunk(0x0011, Floats({1, 0, 0})))) + Triangle()),
     File(Material("Red", Colour(0xA020, Chunk(0x0010, Floats({1, 0, 0})))) + Triangle())},
    // A name whose 0 the body does not hold: readers read on past it.
    {"InstanceNameWithoutItsZero", "leaf-size",
     File(Material("Red") + Triangle(), Chunk(0xB002, Chunk(0xB030, U16(0)) + Chunk(0xB010, Name("Box") + U16(0) + U16(0) + U16(0xFFFF)) +
                                                          Chunk(0xB011, "copy"))),
     File(Material("Red") + Triangle(), Chunk(0xB002, Chunk(0xB030, U16(0)) + Chunk(0xB010, Name("Box") + U16(0) + U16(0) + U16(0xFFFF)) +
                                                          Chunk(0xB011, Name("copy"))))},
    {"MapFileNameWithoutItsZero", "leaf-size",
     File(Material("Red", Chunk(0xA200, Chunk(0x0030, U16(100)) + Chunk(0xA300, "brick.png"))) + Triangle()),
     File(Material("Red", Map("brick.png")) + Triangle())},
    // The keyframer's tracks: a count past the keys (lib3ds reads on for millions), keys out of
    // order or outside the segment, and a mesh node that readers place by their defaults.
    {"KeyCountPastBody", "key-count", File(Material("Red") + Triangle(), MeshNode(Track(0xB020, 10289153, Key(0, {0, 0, 0})))),
     File(Material("Red") + Triangle(), MeshNode(Track(0xB020, 1, Key(0, {0, 0, 0}))))},
    {"KeyCountPastAKeyCut", "key-count",
     File(Material("Red") + Triangle(), MeshNode(Track(0xB020, 2, Key(0, {0, 0, 0}) + Key(5, {1, 0, 0}).substr(0, 9)))),
     File(Material("Red") + Triangle(), MeshNode(Track(0xB020, 2, Key(0, {0, 0, 0}) + Key(5, {1, 0, 0}))))},
    {"KeysOutOfOrder", "key-order",
     File(Material("Red") + Triangle(), MeshNode(Track(0xB020, 3, Key(0, {0, 0, 0}) + Key(20, {1, 0, 0}) + Key(10, {2, 0, 0})))),
     File(Material("Red") + Triangle(), MeshNode(Track(0xB020, 3, Key(0, {0, 0, 0}) + Key(10, {2, 0, 0}) + Key(20, {1, 0, 0}))))},
    {"TwoKeysAtOneFrame", "key-order",
     File(Material("Red") + Triangle(), MeshNode(Track(0xB020, 2, Key(10, {0, 0, 0}) + Key(10, {1, 0, 0})))),
     File(Material("Red") + Triangle(), MeshNode(Track(0xB020, 2, Key(10, {0, 0, 0}) + Key(11, {1, 0, 0}))))},
    {"KeyPastTheSegment", "key-range",
     File(Material("Red") + Triangle(), Segment(0, 100) + MeshNode(Track(0xB020, 2, Key(0, {0, 0, 0}) + Key(101, {1, 0, 0})))),
     File(Material("Red") + Triangle(), Segment(0, 100) + MeshNode(Track(0xB020, 2, Key(0, {0, 0, 0}) + Key(100, {1, 0, 0}))))},
    // The segment may come after the nodes: judged at the end.
    {"KeyBeforeASegmentAfterIt", "key-range",
     File(Material("Red") + Triangle(), MeshNode(Track(0xB020, 2, Key(0, {0, 0, 0}) + Key(101, {1, 0, 0}))) + Segment(0, 100)),
     File(Material("Red") + Triangle(), MeshNode(Track(0xB020, 2, Key(0, {0, 0, 0}) + Key(100, {1, 0, 0}))) + Segment(0, 100))},
    {"MeshNodeWithoutScale", "track-missing",
     File(Material("Red") + Triangle(),
          Node(0xB002, 0, "Box", 0xFFFF, Track(0xB020, 1, Key(0, {0, 0, 0})) + Track(0xB021, 1, Key(0, {0, 0, 0, 1})))),
     File(Material("Red") + Triangle(), MeshNode(Track(0xB020, 1, Key(0, {0, 0, 0}))))},
    // A camera's node has no rotation or scale track to miss.
    {"MeshNodeWithPositionAlone", "track-missing",
     File(Material("Red") + Triangle(), Node(0xB002, 0, "Box", 0xFFFF, Track(0xB020, 1, Key(0, {0, 0, 0})))),
     File(Material("Red") + Triangle() + Object("Cam", Camera(1, 100)),
          MeshNode(Track(0xB020, 1, Key(0, {0, 0, 0}))) + Node(0xB003, 1, "Cam", 0xFFFF, Track(0xB020, 1, Key(0, {0, 0, 0}))) +
              Node(0xB004, 2, "Cam"))},
    {"NodeWithoutHeader", "node-header",
     File(Material("Red") + Triangle(), Chunk(0xB002, Chunk(0xB030, U16(0)) + Chunk(0xB013, Floats({0, 0, 0})))),
     File(Material("Red") + Triangle(), Node(0xB002, 0, "Box"))},
};

// A failing row is named by its case, not by its bytes.
void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

class CheckCases : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckCases, FiresItsCheckAndTheSoundFileNone)
{
    const CheckCase& c = GetParam();
    TempDir dir;
    // Both map files must be there before the walk. The second has 60 + 4 = 64 characters, the
    // name the MapName64 row uses; without it that row would fire map-missing besides long-name.
    // Their content is just three letters, so the map checks can't depend on a real image.
    dir.Write("brick.png", "png");
    dir.Write(std::string(60, 'b') + ".png", "png");
    const TempFile seed(c.fires);  // a seed for the fuzz targets, when CI collects them
    const std::string fires = dir.Write("fires.3ds", c.fires);
    const std::string sound = dir.Write("sound.3ds", c.sound);
    // Whole lists are compared, so a further finding of any check, or the same one again, fails
    // the case.
    EXPECT_EQ(Ids(Check(fires, dir.Path())), std::vector<std::string>{c.check});
    EXPECT_EQ(Ids(Check(sound, dir.Path())), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Check, CheckCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CheckCase>& row) { return std::string(row.param.name); });

// Every check has a case that fires it.
TEST(CheckTable, EveryCheckHasACase)
{
    for (const CheckInfo& info : g_checks) {
        bool found = false;
        // Compares as std::string because both sides are character pointers, and == on those would
        // compare addresses.
        for (const CheckCase& c : kCases)
            found = found || std::string(c.check) == info.id;
        EXPECT_TRUE(found) << info.id;
        EXPECT_EQ(FindCheck(info.id), &info);
        // The table is indexed by each entry's own check value, so its order must follow those
        // values; an entry put in the wrong place fails here.
        EXPECT_EQ(&g_checks[info.check], &info) << info.id;
    }
    // "face" begins the id "face-vertex" but is no id itself: the lookup must match whole ids, not
    // prefixes.
    EXPECT_EQ(FindCheck("face"), nullptr);
}

// The quick test that lets a leaf with nothing to read pass without the scopes holds every id a
// check looks at, and every id that opens a scope.
TEST(CheckTable, QuickTestHoldsEveryIdTheChecksLookAt)
{
    for (unsigned id = 0; id <= 0xFFFF; ++id) {
        const WORD w = static_cast<WORD>(id);
        if (CCheckSink::Concerns(w) || IsColourBlock(w) || IsPercentBlock(w) || IsNodeChunk(w)) {
            EXPECT_TRUE(MayConcernChecks(w)) << std::hex << id;
        }
    }
}

// The place a finding names is the fault's own: the face, the group's count, the range.
TEST(CheckPlaces, OffsetsAndMessages)
{
    TempDir dir;
    // root 6 + version 10 + editor header 6 + mesh version 10 = #20, the object's header.
    const Bytes mesh = Mesh("Ico", Vertices(3) + Faces({{0, 1, 2}, {0, 1, 2}, {7, 1, 2}, {0, 9, 2}}));
    const std::string path = dir.Write("a.3ds", File(mesh));
    const std::vector<Finding> findings = Check(path, dir.Path());
    // An ASSERT, since the lines below read findings[0], which must exist. The mesh has no
    // material group, so the missing material definition adds no finding.
    ASSERT_EQ(Ids(findings), std::vector<std::string>{"face-vertex"});
    // object #20: header 6, "Ico\0" 4, mesh header 6, vertices 6 + 2 + 36, face list header 6 and count 2.
    const LONGLONG faces = 0x20 + 6 + 4 + 6 + 44;
    EXPECT_EQ(findings[0].chunkOffset, faces);
    // The face list begins at 32 + 6 + 4 + 6 + 44 = 92. Its header and count take 8 bytes and
    // faces 0 and 1 take 16, so face 2 lies at 116.
    EXPECT_EQ(findings[0].offset, faces + 8 + 2 * 8);
    // Faces 2 and 3 are both at fault, with vertices 7 and 9, yet the mesh gets one finding: it
    // describes the first and only counts the rest.
    EXPECT_EQ(findings[0].message, "face 2 names vertex 7, past the 3 of mesh \"Ico\" (and 1 more faces)");
    EXPECT_EQ(findings[0].name, "Ico");
    EXPECT_EQ(findings[0].subject, Finding::OBJECT);
}

// A leaf past its layout: an error where readers, as the walk, then go on where no chunk fits,
// a warning where they skip what is past it; the fix only for a name that lacks its 0. A file
// sent through a text-mode transfer is named as such by kivrel-check, which reads its line ends.
TEST(CheckPlaces, LeafSizeSaysWhatReadersMakeOfIt)
{
    TempDir dir;
    const Bytes vertices = Vertices(3).substr(6);
    const Bytes longVertices = File(Material("Red") + Mesh("Box", ChunkWithLength(0x4110, 45, vertices) +
                                                                       Faces({{0, 1, 2}}, Group("Red", {0}) + Smoothing(1))));
    std::vector<Finding> findings = Check(dir.Write("a.3ds", longVertices), dir.Path());
    // The face list after it is lost to readers, as to the walk: the mesh has no face left.
    ASSERT_EQ(Ids(findings), (std::vector<std::string>{"leaf-size", "structure", "mesh-without-faces", "empty-scene"}));
    EXPECT_EQ(findings[0].severity, SEVERITY_ERROR);
    EXPECT_FALSE(findings[0].fixed);
    EXPECT_EQ(findings[0].message,
              "[4110] TRI_VERTEXLIST: a body of 39 bytes, 1 past the 38 of its 3 vertices; readers go on at its end, where no chunk fits");
    EXPECT_EQ(findings[0].offset, findings[0].chunkOffset + 44);

    const Bytes longVersion = Chunk(0x4D4D, Chunk(0x0002, I32(3) + I32(0)) + Chunk(0x3D3D, Material("Red") + Triangle()));
    findings = Check(dir.Write("b.3ds", longVersion), dir.Path());
    ASSERT_EQ(Ids(findings), std::vector<std::string>{"leaf-size"});
    EXPECT_EQ(findings[0].severity, SEVERITY_WARNING);
    EXPECT_EQ(findings[0].message, "[2] VERSION: a body of 8 bytes, 4 past the 4 of its fields");

    const Bytes map = File(Material("Red", Chunk(0xA200, Chunk(0x0030, U16(100)) + Chunk(0xA300, "brick.png"))) + Triangle());
    dir.Write("brick.png", "png");
    findings = Check(dir.Write("c.3ds", map), dir.Path());
    ASSERT_EQ(Ids(findings), std::vector<std::string>{"leaf-size"});
    EXPECT_EQ(findings[0].severity, SEVERITY_ERROR);
    EXPECT_TRUE(findings[0].fixed);
    EXPECT_EQ(findings[0].bound, 1);  // the name is the last field: its last byte becomes its 0
    EXPECT_EQ(findings[0].message, "[a300] MAP_FILENAME: its name has no 0 before the body's end, 9 bytes on: readers read on past it");

    // Every LF byte as CR LF: VERSION's length (10) became 2573, past its parent in so small a
    // file (the structure's), and the root's end lies as many bytes before the file's as there are
    // CR bytes before LF bytes.
    Bytes transferred;
    for (char byte : Sound())
        transferred += byte == '\n' ? Bytes("\r\n") : Bytes(1, byte);
    const RunResult run = RunProgram({kCheck, dir.Write("d.3ds", transferred)});
    EXPECT_NE(run.out.find("error: [2] VERSION: length 2573 exceeds"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(":#8: error: likely a text-mode transfer: the 4 bytes past the root's end are the 4 CR bytes before LF bytes"),
              std::string::npos)
        << run.out;
}

// The keyframer's findings name their node and numbers, and point where the repair mends: a
// count past its keys at the end of the whole ones (what follows them goes), a node's header
// short of its fields at the header, in the node that goes.
TEST(CheckPlaces, KeyframerFindingsNameTheirNode)
{
    TempDir dir;
    const Bytes editor = Material("Red") + Triangle();
    const LONGLONG keyframer = static_cast<LONGLONG>(File(editor).size());
    // keyframer header 6, node header 6, its id 8, its header 6 + "Box\0" 4 + 6: the track.
    const LONGLONG track = keyframer + 6 + 6 + 8 + 16;
    const std::string cut = dir.Write(
        "cut.3ds", File(editor, MeshNode(Track(0xB020, 3, Key(0, {0, 0, 0}) + Key(5, {1, 0, 0}) + Key(9, {2, 0, 0}).substr(0, 7)))));
    std::vector<Finding> findings = Check(cut, dir.Path());
    ASSERT_EQ(Ids(findings), std::vector<std::string>{"key-count"});
    EXPECT_EQ(findings[0].chunkOffset, track);
    EXPECT_EQ(findings[0].offset, track + 6 + 14 + 2 * 18);
    EXPECT_EQ(findings[0].bound, 2);
    EXPECT_EQ(findings[0].message, "[b020] position track of node \"Box\" says 3 keys, its body holds 2: lib3ds reads the "
                                   "rest from what follows it (over millions it does not finish), assimp refuses the file");
    EXPECT_TRUE(findings[0].fixed);

    const std::string header = dir.Write(
        "header.3ds", File(editor, Chunk(0xB002, Chunk(0xB030, U16(0)) + Chunk(0xB010, Name("Box") + U16(0)))));
    findings = Check(header, dir.Path());
    ASSERT_EQ(Ids(findings), std::vector<std::string>{"node-header"});
    EXPECT_EQ(findings[0].chunkOffset, keyframer + 6);
    EXPECT_EQ(findings[0].offset, keyframer + 6 + 6 + 8);
    EXPECT_EQ(findings[0].bound, 2);
    EXPECT_EQ(findings[0].name, "Box");
}

// A mesh's flat faces are a warning, said at the first of them; a mesh none of whose faces has
// area, those naming a corner twice counted with them, is an error.
TEST(CheckPlaces, ZeroAreaIsAnErrorWhereNoFaceHasArea)
{
    struct Row {
        const char* name;
        Bytes mesh;
        Severity severity;
        const char* message;
        uint32_t face;
    };
    const Row rows[] = {
        {"OneFlatOfTwo", Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {3, 0, 0}}) + Faces({{0, 1, 2}, {1, 3, 0}}),
         SEVERITY_WARNING, "face 1 of mesh \"Ico\" has no area: its corners lie on one line", 1},
        {"AllOnePoint", Points({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}) + Faces({{0, 1, 2}, {2, 1, 0}}), SEVERITY_ERROR,
         "none of the 2 faces of mesh \"Ico\" has area: face 0's corners are one point", 0},
        {"OneFaceOnALine", Points({{0, 0, 0}, {1, 2, 3}, {-2, -4, -6}}) + Faces({{0, 1, 2}}), SEVERITY_ERROR,
         "the one face of mesh \"Ico\" has no area: its corners lie on one line", 0},
        {"FlatAndOneNamingACornerTwice", Points({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}) + Faces({{0, 0, 1}, {0, 1, 2}}),
         SEVERITY_ERROR, "none of the 2 faces of mesh \"Ico\" has area: face 1's corners lie on one line", 1},
    };
    for (const Row& row : rows) {
        TempDir dir;
        const std::string path = dir.Write("a.3ds", File(Mesh("Ico", row.mesh)));
        std::vector<Finding> findings = Check(path, dir.Path());
        std::erase_if(findings, [](const Finding& f) { return f.check->check != CHECK_ZERO_AREA; });
        ASSERT_EQ(findings.size(), 1u) << row.name;
        EXPECT_EQ(findings[0].severity, row.severity) << row.name;
        EXPECT_EQ(findings[0].message, row.message) << row.name;
        EXPECT_EQ(findings[0].chunkId, 0x4120) << row.name;
        EXPECT_EQ(findings[0].offset, findings[0].chunkOffset + 8 + 8 * LONGLONG{row.face}) << row.name;
    }
}

// Where a map's file is found, as the scene finds it, and what the user reads: a row per way of
// finding it, beside the file and in the folders of --texture-path, and not at all.
struct MapRow {
    const char* name;
    const char* stored;
    std::vector<std::string> files;        // made below the case's folder
    std::vector<std::string> texturePath;  // below the case's folder, in order
    const char* check;                     // nullptr: no finding
    const char* message;                   // where the case's folder is "{}/"
};

const MapRow kMapRows[] = {
    {"AsStored", "brick.png", {"brick.png"}, {}, nullptr, ""},
    {"AnotherCase", "BRICK.PNG", {"Brick.png"}, {}, "map-case",
     "map file \"BRICK.PNG\" of material \"Red\" is in the file's folder only as \"Brick.png\""},
    {"BackslashAsFolder", "maps\\brick.png", {"maps/brick.png"}, {}, "map-missing",
     "map file \"maps\\brick.png\" of material \"Red\" is not in the file's folder as stored; with \\ read as a "
     "folder separator it lies at \"maps/brick.png\""},
    {"DrivePathByBaseName", "C:\\3dsmax\\maps\\BRICK.PNG", {"Brick.PNG"}, {}, "map-missing",
     "map file \"C:\\3dsmax\\maps\\BRICK.PNG\" of material \"Red\" is not in the file's folder as stored; by its "
     "base name alone it lies at \"Brick.PNG\""},
    {"AnotherExtension", "brick.tga", {"brick.png"}, {}, "map-missing",
     "map file \"brick.tga\" of material \"Red\" is not in the file's folder as stored; with another extension "
     "it lies at \"brick.png\""},
    {"NowhereAtAll", "brick.png", {"other.png"}, {}, "map-missing",
     "map file \"brick.png\" of material \"Red\" is not in the file's folder"},
    {"InTheTexturePath", "brick.png", {"tex/brick.png"}, {"none", "tex"}, nullptr, ""},
    {"InTheTexturePathInAnotherCase", "Brick.png", {"tex/brick.png"}, {"tex"}, "map-case",
     "map file \"Brick.png\" of material \"Red\" is in the texture path only as \"{}/tex/brick.png\""},
    {"NotInTheTexturePath", "brick.png", {}, {"tex"}, "map-missing",
     "map file \"brick.png\" of material \"Red\" is neither in the file's folder nor in the texture path "
     "({}/tex)"},
};

void PrintTo(const MapRow& row, std::ostream* out) { *out << row.name; }

class CheckMaps : public testing::TestWithParam<MapRow> {};

TEST_P(CheckMaps, FoundAsTheSceneFindsThem)
{
    const MapRow& row = GetParam();
    TempDir dir;
    std::filesystem::create_directories(dir.Path() + "/maps");
    std::filesystem::create_directories(dir.Path() + "/tex");
    for (const std::string& file : row.files)
        dir.Write(file, "\x89PNG");
    std::vector<std::string> texturePath;
    for (const std::string& folder : row.texturePath)
        texturePath.push_back(dir.Path() + "/" + folder);
    const std::string path = dir.Write("a.3ds", File(Material("Red", Map(row.stored)) + Triangle()));
    CCollect collect;
    CCheckSink checks(collect, dir.Path(), texturePath);
    CChunkReader().Load(path.c_str(), checks);
    if (!row.check) {
        EXPECT_EQ(Ids(collect.findings), std::vector<std::string>{});
        return;
    }
    ASSERT_EQ(Ids(collect.findings), std::vector<std::string>{row.check});
    std::string message = row.message;
    for (size_t at; (at = message.find("{}")) != std::string::npos;)
        message.replace(at, 2, dir.Path());
    EXPECT_EQ(collect.findings[0].message, message);
    // The finding lies at the map file's name, in its chunk.
    EXPECT_EQ(collect.findings[0].chunkId, 0xA300);
}

INSTANTIATE_TEST_SUITE_P(Check, CheckMaps, testing::ValuesIn(kMapRows),
                         [](const testing::TestParamInfo<MapRow>& row) { return std::string(row.param.name); });

// The command takes its folders from --texture-path, as many as given: a map that lies in the
// second is found, and none is without them.
TEST(CheckMapsCommand, TexturePathIsSearched)
{
    TempDir dir;
    std::filesystem::create_directories(dir.Path() + "/one");
    std::filesystem::create_directories(dir.Path() + "/two");
    dir.Write("two/brick.png", "\x89PNG");
    const std::string file = dir.Write("a.3ds", File(Material("Red", Map("brick.png")) + Triangle()));
    const fixture::RunResult without = RunProgram({kCheck, file});
    EXPECT_EQ(without.status, 0);
    EXPECT_NE(without.out.find("[map-missing]"), std::string::npos) << without.out;
    const fixture::RunResult with =
        RunProgram({kCheck, "--texture-path", dir.Path() + "/one", "--texture-path", dir.Path() + "/two", file});
    EXPECT_EQ(with.status, 0) << with.err;
    EXPECT_EQ(with.out, "");
    EXPECT_EQ(with.err, file + ": 0 errors, 0 warnings\n");
}

// Why a file holds nothing to show, said in its finding, at the chunk that lacks what readers
// need: a mesh with a face list of none, or none at all, is also said as a mesh without faces.
TEST(CheckPlaces, EmptySceneSaysWhy)
{
    struct Row {
        const char* name;
        Bytes file;
        std::vector<std::string> messages;
    };
    const std::string head = "the file holds no mesh with faces that a reader will load: ";
    const Row rows[] = {
        {"NoEditor", Chunk(0x4D4D, Chunk(0x0002, I32(3)) + Chunk(0xB000, Bytes())),
         {head + "it has no editor chunk ([3d3d] EDIT3DS), where objects are"}},
        {"NoObject", File(Material("Red")), {head + "its editor holds no object"}},
        {"TwoObjectsNoMesh", File(Object("Cam", Camera(10, 100)) + Object("Cam2", Camera(10, 100))),
         {head + "none of its 2 objects is a mesh"}},
        {"MeshOfNoFaceList", File(Mesh("Box", Vertices(1))),
         {"mesh \"Box\" has 1 vertex and no face list", head + "its one mesh has no face"}},
        {"MeshesOfNoFaces", File(Mesh("A", Vertices(3) + Faces({})) + Mesh("B", Faces({}))),
         {"mesh \"A\" has 3 vertices and a face list of no faces",
          "mesh \"B\" has no vertex list and a face list of no faces", head + "none of its 2 meshes has a face"}},
    };
    for (const Row& row : rows) {
        TempDir dir;
        const std::string path = dir.Write("a.3ds", row.file);
        std::vector<std::string> messages;
        const std::vector<Finding> findings = Check(path, dir.Path());
        for (const Finding& finding : findings)
            messages.push_back(finding.message);
        EXPECT_EQ(messages, row.messages) << row.name;
        if (findings.empty())
            continue;
        const Finding& last = findings.back();
        EXPECT_EQ(last.check->check, CHECK_EMPTY_SCENE) << row.name;
        // At the root where it has no editor, else at the editor.
        EXPECT_EQ(last.chunkId, std::string(row.name) == "NoEditor" ? 0x4D4D : 0x3D3D) << row.name;
    }
}

// A long name is said with its own length, however long, and is the same name wherever it is
// named: an object of 5,000 bytes, a map file name of as many, a material of 1 MB, and a node of
// the object.
TEST(CheckPlaces, LongNamesSayTheirLength)
{
    TempDir dir;
    const std::string object(5000, 'o'), map(5000, 'b'), material(1 << 20, 'm');
    const std::string path = dir.Write(
        "a.3ds", File(Material(material, Map(map)) + Material("Red") + Triangle(object), Node(0xB002, 0, object)));
    const std::vector<Finding> findings = Check(path, dir.Path());
    ASSERT_EQ(Ids(findings), (std::vector<std::string>{"long-name", "long-name", "map-missing", "long-name", "long-name"}));
    const std::string quoted = "\"" + std::string(64, 'm') + "...\"";
    EXPECT_EQ(findings[0].message, "material name " + quoted + " is 1048576 bytes, past the 63 that a 64-byte name field holds");
    EXPECT_EQ(findings[1].message, "map file name \"" + std::string(64, 'b') + "...\" of material " + quoted +
                                       " is 5000 bytes, past the 63 that a 64-byte name field holds");
    EXPECT_EQ(findings[3].message, "object name \"" + std::string(64, 'o') + "...\" is 5000 bytes, past the 63 that a "
                                   "64-byte name field holds");
    EXPECT_NE(findings[4].message.find(" is 5000 bytes, past the 63"), std::string::npos) << findings[4].message;
}

TEST(CheckPlaces, GroupCountNamesItsNumbers)
{
    TempDir dir;
    const std::string path = dir.Write(
        "a.3ds", File(Material("Red") + Mesh("Box", Vertices(3) + Faces({{0, 1, 2}}, Group("Red", {0}, 9) + Smoothing(1)))));
    const std::vector<Finding> findings = Check(path, dir.Path());
    ASSERT_EQ(Ids(findings), std::vector<std::string>{"group-count"});
    // The 9 is the written count and the 1 comes from the chunk's length, so the message shows
    // both sides of the disagreement.
    EXPECT_EQ(findings[0].message, "material group \"Red\" of mesh \"Box\" counts 9 faces, its length holds 1");
}

// A chunk that does not fit is named in its finding, by what it holds where the tree has no name
// for it.
TEST(CheckPlaces, UnlabelledChunkNamedByItsPayload)
{
    TempDir dir;
    const Bytes track = U16(0xB021) + I32(100) + Bytes(8, 'r');
    const std::string path = dir.Write("a.3ds", Chunk(0x4D4D, Chunk(0xB000, Chunk(0xB002, track))));
    const std::vector<Finding> findings = Check(path, dir.Path());
    ASSERT_FALSE(findings.empty());
    EXPECT_EQ(findings[0].message, "[b021] rotation track: length 100 exceeds the 14 bytes left in its parent");
}

// A material named past 63 bytes is named so by its groups as well: each name is found, for the
// repair cuts them all alike.
TEST(CheckPlaces, LongNamesOfAMaterialAndItsGroup)
{
    TempDir dir;
    const std::string name(70, 'm');
    const std::string path = dir.Write(
        "a.3ds", File(Material(name) + Mesh("Box", Vertices(3) + Faces({{0, 1, 2}}, Group(name, {0}) + Smoothing(1)))));
    const std::vector<Finding> findings = Check(path, dir.Path());
    ASSERT_EQ(Ids(findings), (std::vector<std::string>{"long-name", "long-name"}));
    EXPECT_EQ(findings[1].chunkId, 0x4130);
    EXPECT_NE(findings[1].message.find("is 70 bytes"), std::string::npos) << findings[1].message;
}

// A container whose id lost a bit or a byte is named where it stands, with what its body holds
// and the id it likely had, and the repair's fix goes by that id; a body too short for the
// leaf's own payload is no short body then.
TEST(CheckPlaces, FlippedContainerIdsNameTheLikelyId)
{
    struct Row {
        const char* name;
        Bytes file;
        LONGLONG offset;
        WORD likely;
        const char* message;
    };
    const Bytes faces = Faces({{0, 1, 2}}, Group("Red", {0}) + Smoothing(1));
    const Bytes editor = Chunk(0x3D3E, I32(3)) + Material("Red") + Triangle();
    const Row rows[] = {
        // object #20: header 6, "Box\0" 4, mesh header 6, vertex list 44.
        {"FaceListAsTheLocalMatrix", File(Material("Red") + Mesh("Box", Vertices(3) + WithId(faces, 0x4160))),
         0x20 + 31 + 60, 0x4120, "an id of 0x4160 holding 1 face, TRI_MATERIAL and TRI_SMOOTH chunks: likely TRI_FACELIST, 0x4120"},
        {"FacesAloneWithinTheVertices", File(Material("Red") + Mesh("Box", Vertices(3) + WithId(Faces({{0, 1, 2}}), 0x4121))),
         0x20 + 31 + 60, 0x4120, "an id of 0x4121 holding 1 face: likely TRI_FACELIST, 0x4120"},
        {"ObjectOneBitOff", File(Material("Red") + WithId(Triangle(), 0x4040)), 0x20 + 31, 0x4000,
         "an id of 0x4040 holding the name \"Box\" and an OBJ_TRIMESH chunk: likely EDIT_OBJECT, 0x4000"},
        {"EditorOneBitOff", Chunk(0x4D4D, Chunk(0x0002, I32(3)) + WithId(Chunk(0x3D3D, editor), 0x3D7D)), 0x10, 0x3D3D,
         "an id of 0x3d7d holding MESH_VERSION, MAT_BLOCK and EDIT_OBJECT chunks: likely EDIT3DS, 0x3d3d"},
        // A whole byte off: the mesh's high byte lost.
        {"MeshOneByteOff", File(Material("Red") + Object("Box", WithId(Chunk(0x4100, Vertices(3) + faces), 0x2500))),
         0x20 + 31 + 10, 0x4100, "an id of 0x2500 holding TRI_VERTEXLIST and TRI_FACELIST chunks: likely OBJ_TRIMESH, 0x4100"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::vector<Finding> findings = Check(dir.Write("a.3ds", row.file), dir.Path());
        int found = 0;
        for (const Finding& finding : findings) {
            EXPECT_NE(finding.check->check, CHECK_SHORT_BODY) << finding.message;
            if (finding.check->check != CHECK_UNKNOWN_CONTAINER)
                continue;
            ++found;
            EXPECT_EQ(finding.message, row.message);
            EXPECT_EQ(finding.offset, row.offset);
            EXPECT_EQ(finding.chunkOffset, row.offset);
            EXPECT_TRUE(finding.fixed);
            EXPECT_EQ(finding.bound, row.likely);
        }
        EXPECT_EQ(found, 1);
    }
}

// Without the evidence, no id is taken for a container's: a body that is no chain, a chain
// without a child that stands only in the container, faces past the mesh's vertices, bytes left
// after the chain, a second face list, a container where its parent cannot hold it.
TEST(CheckPlaces, NoLikelyContainerWithoutItsEvidence)
{
    struct Row {
        const char* name;
        Bytes file;
    };
    const Bytes faces = Faces({{0, 1, 2}}, Group("Red", {0}) + Smoothing(1));
    const Row rows[] = {
        {"BytesInAMesh", File(Material("Red") + Mesh("Box", Vertices(3) + Chunk(0x4190, Bytes(10, 'x')) + faces))},
        {"ChainOfValuesAlone", File(Material("Red") + Triangle() + Chunk(0x4040, Name("Box") + Chunk(0x0011, "\1\2\3")))},
        {"FacesPastTheVertices", File(Material("Red") + Mesh("Box", Vertices(3) + WithId(Faces({{0, 1, 7}}, Smoothing(1)), 0x4160)))},
        {"BytesAfterTheChain", File(Material("Red") + Mesh("Box", Vertices(3) + Chunk(0x4160, faces.substr(6) + "xyz")))},
        {"SecondFaceList", File(Material("Red") + Mesh("Box", Vertices(3) + faces + WithId(faces, 0x4160)))},
        {"FaceListInTheRoot", Chunk(0x4D4D, Chunk(0x0002, I32(3)) + WithId(faces, 0x4160))},
        {"SecondEditor", Chunk(0x4D4D, Chunk(0x0002, I32(3)) + Chunk(0x3D3D, Chunk(0x3D3E, I32(3)) + Material("Red") + Triangle()) +
                                           WithId(Chunk(0x3D3D, Chunk(0x3D3E, I32(3))), 0x3D7D))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        for (const Finding& finding : Check(dir.Write("a.3ds", row.file), dir.Path()))
            EXPECT_NE(finding.check->check, CHECK_UNKNOWN_CONTAINER) << finding.message;
    }
}

// Arrays judged as the file holds them wherever the reader's window and the array's elements
// part: arrays far larger than a window, with faults spread through them (counted here from the
// way they were made), an array whose count goes past its body, and a file that ends inside an
// element. Each row gives every finding's message in order.
struct ArrayCase {
    const char* name;
    Bytes file;
    std::vector<std::string> messages;
};

// 40,000 vertices, every seventh one's z not a number; as many faces, each eleventh naming its
// first corner twice, each thirteenth a vertex past the mesh; a group naming every face, each
// seventeenth past them. 480 KB of vertices and 320 KB of faces: the windows part elements.
ArrayCase LargeArrays()
{
    const int n = 40000;
    Bytes vertices = U16(n);
    int nonFinite = 0;
    for (int i = 0; i < n; ++i) {
        const bool bad = i % 7 == 3;
        nonFinite += bad;
        vertices += Floats({static_cast<float>(i), static_cast<float>(i) * static_cast<float>(i), bad ? kNaN : 2});
    }
    Bytes faces = U16(n);
    int degenerate = 0, past = 0;
    for (int i = 0; i < n; ++i) {
        const uint16_t a = static_cast<uint16_t>(i % 100);
        uint16_t b = static_cast<uint16_t>(a + 1), c = static_cast<uint16_t>(a + 2);
        if (i % 11 == 6) {
            c = a;
            ++degenerate;
        }
        if (i % 13 == 5) {
            b = static_cast<uint16_t>(n + i % 50);
            ++past;
        }
        faces += U16(a) + U16(b) + U16(c) + U16(0);
    }
    Bytes group = Name("Red") + U16(n);
    int groupPast = 0;
    for (int i = 0; i < n; ++i) {
        const bool bad = i % 17 == 4;
        groupPast += bad;
        group += U16(static_cast<uint16_t>(bad ? n + 1 : i));
    }
    Bytes smoothing;
    for (int i = 0; i < n; ++i)
        smoothing += I32(1);
    const Bytes file = File(Material("Red") + Mesh("Big", Chunk(0x4110, vertices) +
                                                           Chunk(0x4120, faces + Chunk(0x4130, group) + Chunk(0x4150, smoothing))));
    const std::string more = " (and ";
    return {"LargeArrays", file,
            {"vertex 3 of mesh \"Big\" has z = NaN" + more + std::to_string(nonFinite - 1) + " more floats)",
             "face 5 names vertex 40005, past the 40000 of mesh \"Big\"" + more + std::to_string(past - 1) + " more faces)",
             "face 6 of mesh \"Big\" names vertex 6 twice" + more + std::to_string(degenerate - 1) + " more faces)",
             "material group \"Red\" names face 40001, past the 40000 of mesh \"Big\"" + more +
                 std::to_string(groupPast - 1) + " more faces)"}};
}

// Five vertices counted, every z not a number: the body holds three and half of the fourth.
ArrayCase CountPastBody()
{
    Bytes vertices = U16(5);
    for (int i = 0; i < 3; ++i)
        vertices += Floats({0, 0, kNaN});
    vertices += Floats({0});
    return {"CountPastBody", File(Mesh("Box", Chunk(0x4110, vertices) + Faces({{0, 1, 2}}))),
            {"[4110] TRI_VERTEXLIST: 5 elements of 12 bytes do not fit in the 40 bytes after the count",
             "vertex 0 of mesh \"Box\" has z = NaN (and 2 more floats)"}};
}

// The file ends 6 bytes into the fourth of five vertices, every z not a number.
ArrayCase CutInsideAnElement()
{
    Bytes vertices = U16(5);
    for (int i = 0; i < 5; ++i)
        vertices += Floats({0, 0, kNaN});
    const Bytes file = File(Mesh("Box", Chunk(0x4110, vertices)));
    const size_t cut = file.size() - 12 - 6;
    // The mesh has no face list, cut or not.
    return {"CutInsideAnElement", Bytes(file.substr(0, cut)),
            {"vertex 0 of mesh \"Box\" has z = NaN (and 2 more floats)", "mesh \"Box\" has 3 vertices and no face list",
             "the file ends at #62, inside [4110] TRI_VERTEXLIST at #30: 50 of its 68 bytes are there, 3 of its 5 "
             "vertices are whole",
             "the file holds no mesh with faces that a reader will load: its one mesh has no face"}};
}

class CheckArrays : public testing::TestWithParam<ArrayCase> {};

void PrintTo(const ArrayCase& c, std::ostream* out) { *out << c.name; }

TEST_P(CheckArrays, FindingsAsTheElementsAre)
{
    const ArrayCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.Write("a.3ds", c.file);
    std::vector<std::string> messages;
    for (const Finding& finding : Check(path, dir.Path()))
        messages.push_back(finding.message);
    EXPECT_EQ(messages, c.messages);
}

INSTANTIATE_TEST_SUITE_P(Check, CheckArrays, testing::Values(LargeArrays(), CountPastBody(), CutInsideAnElement()),
                         [](const testing::TestParamInfo<ArrayCase>& row) { return std::string(row.param.name); });

// Findings that need the whole file come once, whatever the number of faces or groups.
TEST(CheckPlaces, OneFindingPerMaterial)
{
    TempDir dir;
    // "Steel" is named by three groups, two here and one in the second mesh, and no material
    // defines it. The one expected finding is therefore per material name, across meshes.
    const Bytes mesh = Mesh("Box", Vertices(3) + Faces({{0, 1, 2}}, Group("Steel", {0}) + Group("Steel", {0}) + Smoothing(1)));
    const std::string path = dir.Write("a.3ds", File(mesh + Mesh("Box2", Vertices(3) + Faces({{0, 1, 2}}, Group("Steel", {0}) + Smoothing(1)))));
    EXPECT_EQ(Ids(Check(path, dir.Path())), std::vector<std::string>{"material-missing"});
}

// The command, as CI and editors run it.
struct CommandCase {
    const char* name;
    std::vector<std::string> options;
    const char* file;  // "sound", "warning", "error" or "none" (not there)
    int status;
};

const CommandCase kCommandCases[] = {
    {"SoundFile", {}, "sound", 0},
    {"WarningOnly", {}, "warning", 0},
    {"WarningStrict", {"--strict"}, "warning", 1},
    {"Error", {}, "error", 1},
    {"ErrorIgnored", {"--ignore", "face-vertex,degenerate-face"}, "error", 0},
    {"WarningIgnoredStrict", {"--strict", "--ignore=material-missing"}, "warning", 0},
    {"UnknownId", {"--ignore", "face-vertex,nonsense"}, "sound", 2},
    // An empty value is an empty list: the error stands, and the file after it is no check's id.
    {"EmptyIgnoreList", {"--ignore="}, "error", 1},
    {"EmptyIgnoreValue", {"--ignore", ""}, "error", 1},
    {"UnknownOption", {"--nonsense"}, "sound", 2},
    {"MissingFile", {}, "none", 2},
    {"Json", {"--json"}, "error", 1},
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

class CheckCommand : public testing::TestWithParam<CommandCase> {};

TEST_P(CheckCommand, ExitStatus)
{
    const CommandCase& c = GetParam();
    TempDir dir;
    dir.Write("sound.3ds", Sound());
    dir.Write("warning.3ds", File(Material("Blue") + Triangle()));
    dir.Write("error.3ds", File(Material("Red") + Mesh("Box", Vertices(3) + Faces({{0, 1, 5}}, Group("Red", {0}) + Smoothing(1)))));
    std::vector<std::string> argv{kCheck};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    // The file comes after the options. "none" leads to none.3ds, which is not among the files
    // written above, so the command meets a missing file.
    argv.push_back(dir.Path() + "/" + c.file + ".3ds");
    const RunResult run = RunProgram(argv);
    EXPECT_EQ(run.status, c.status) << run.err;
    // A run that fails with 2 must also say why on standard error, under the command's name.
    if (c.status == 2) {
        EXPECT_NE(run.err.find("kivrel-check: "), std::string::npos) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Check, CheckCommand, testing::ValuesIn(kCommandCases),
                         [](const testing::TestParamInfo<CommandCase>& row) { return std::string(row.param.name); });

TEST(CheckCommandOutput, TextLinesAndSummary)
{
    TempDir dir;
    const std::string path = dir.Write(
        "e.3ds", File(Material("Red") + Mesh("Box", Vertices(3) + Faces({{0, 1, 5}}, Group("Red", {0}) + Smoothing(1)))));
    const RunResult run = RunProgram({kCheck, path});
    // #83 is 131: 32 bytes up to the material, 31 for the material, 16 for the object's header,
    // name and mesh header, 44 for the vertices, then 8 for the face list's header and count.
    // Findings go to standard output and the summary to standard error, so each can be read alone.
    EXPECT_EQ(run.out, path + ":#83: error: face 0 names vertex 5, past the 3 of mesh \"Box\" [face-vertex]\n");
    EXPECT_EQ(run.err, path + ": 1 error, 0 warnings\n");
}

TEST(CheckCommandOutput, JsonLines)
{
    TempDir dir;
    const std::string bad = dir.Write(
        "e.3ds", File(Material("Red") + Mesh("Box", Vertices(3) + Faces({{0, 1, 5}}, Group("Red", {0}) + Smoothing(1)))));
    const std::string sound = dir.Write("s.3ds", Sound());
    const RunResult run = RunProgram({kCheck, "--json", bad, sound});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    std::vector<nlohmann::json> lines;
    for (size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(nlohmann::json::parse(run.out.substr(start, end - start)));
    ASSERT_EQ(lines.size(), 4u) << run.out;  // and the run's summary, for two files
    EXPECT_EQ(lines[3]["kind"], "run_summary");
    EXPECT_EQ(lines[0], nlohmann::json::parse(R"({"format_version":1,"kind":"finding","file":")" + bad +
                                              R"(","offset":131,"check":"face-vertex","severity":"error",)"
                                              R"("chunk_offset":123,"chunk_id":16672,"chunk_id_hex":"4120",)"
                                              R"("chunk_name":"TRI_FACELIST","object":"Box",)"
                                              R"("message":"face 0 names vertex 5, past the 3 of mesh \"Box\""})"));
    EXPECT_EQ(lines[1]["kind"], "summary");
    EXPECT_EQ(lines[1]["errors"], 1);
    EXPECT_EQ(lines[2]["file"], sound);
    EXPECT_EQ(lines[2]["errors"], 0);
    EXPECT_EQ(lines[2]["warnings"], 0);
}

// Out of memory, a file is said to be unchecked and the status is 2, never an abort: 100,000
// keyframer nodes, which the checks keep, under ceilings from too low for them to enough; the
// file after it is checked all the same.
TEST(CheckCommandOutput, OutOfMemoryIsAnError)
{
    if (UnderAddressSanitizer())
        GTEST_SKIP() << "the sanitizer's shadow memory takes more address space than any ceiling leaves";
    TempDir dir;
    // Dummies, which name no object, and which no check warns of.
    const Bytes node = Chunk(0xB002, Chunk(0xB010, Name("$$$DUMMY") + U16(0) + U16(0) + U16(0xFFFF)));
    Bytes nodes;
    for (int i = 0; i < 100000; ++i)
        nodes += node;
    const std::string many = dir.Write("nodes.3ds", File(Material("Red") + Triangle(), nodes));
    const std::string sound = dir.Write("s.3ds", Sound());
    const RunResult whole = RunProgram({kCheck, many, sound});
    ASSERT_EQ(whole.status, 0) << whole.err;
    int failed = 0, checked = 0;
    for (int limit = 12000; limit <= 60000; limit += 12000) {
        const RunResult run = RunShell("ulimit -v $1 && exec \"$0\" \"$2\" \"$3\"",
                                       {kCheck, std::to_string(limit), many, sound});
        if (run.status == 2) {
            ++failed;
            EXPECT_EQ(run.err, "kivrel-check: " + many + ": out of memory\n" + sound + ": 0 errors, 0 warnings\n" +
                                   "kivrel-check: 2 files: 1 clean, 1 unreadable\n")
                << limit;
            continue;
        }
        ++checked;
        EXPECT_EQ(run.status, whole.status) << limit << ": " << run.err;
        EXPECT_EQ(run.out, whole.out) << limit;
        EXPECT_EQ(run.err, whole.err) << limit;
    }
    EXPECT_GT(failed, 0);
    EXPECT_GT(checked, 0);
}

} // namespace

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the manual page says of each check, section by section: its entry's text under "Errors",
// "Warnings", "Infos" or "Hints", or its fix's line under "Fixes".
struct PageCheck {
    std::string id;
    std::string section;
    std::string text;  // the entry as it reads, fonts and escapes undone, its lines joined
};

// A line of the page as it reads: ".IR FILE 's" is FILE's, "\-" a hyphen.
std::string Unroff(const std::string& line)
{
    std::string text = line;
    if (text.rfind(".", 0) == 0) {
        const size_t space = text.find(' ');
        text = space == std::string::npos ? std::string() : text.substr(space + 1);
        std::string joined;
        bool quoted = false;
        for (char c : text) {
            if (c == '"')
                quoted = !quoted;
            else if (c != ' ' || quoted)
                joined += c;
        }
        text = joined;
    }
    for (const auto& [escape, plain] : {std::pair<std::string, std::string>{"\\-", "-"}, {"\\(aq", "'"}})
        for (size_t at; (at = text.find(escape)) != std::string::npos;)
            text.replace(at, escape.size(), plain);
    return text;
}

std::vector<PageCheck> PageChecks(const std::string& page)
{
    std::vector<PageCheck> checks;
    std::string section;
    std::istringstream lines(page);
    std::string line, previous;
    bool inChecks = false, inEntry = false;
    while (std::getline(lines, line)) {
        const bool macro = line.rfind(".SH ", 0) == 0 || line.rfind(".SS ", 0) == 0 || line == ".TP" || line == ".PP";
        if (macro)
            inEntry = false;
        if (line.rfind(".SH ", 0) == 0)
            inChecks = line == ".SH CHECKS";
        else if (inChecks && line.rfind(".SS ", 0) == 0)
            section = line.substr(4);
        else if (inChecks && previous == ".TP" && line.rfind(".B ", 0) == 0) {
            checks.push_back(PageCheck{Unroff(line), section, {}});
            inEntry = true;
        } else if (inEntry) {
            std::string& text = checks.back().text;
            const std::string words = Unroff(line);
            // A font line joins the word before it where no space stands between them.
            if (!text.empty() && !words.empty() && !(line.rfind(".", 0) == 0 && std::ispunct(static_cast<unsigned char>(words[0]))))
                text += ' ';
            text += words;
        }
        previous = line;
    }
    return checks;
}

// The section of the page that lists a severity's checks.
std::string SeveritySection(Severity severity)
{
    static const char* const sections[SEVERITY_COUNT] = {"Errors", "Warnings", "Infos", "Hints"};
    return sections[severity];
}

} // namespace

// The check ids of the JSON Schema and the manual page are the rule book's, each with its severity,
// what it guards against and its fix: a check renamed, added, moved from one severity to another
// or said otherwise fails here by name.
TEST(CheckDocs, SchemaAndManualPageSayWhatTheRuleBookSays)
{
    const std::string dist = std::string(KIVREL_SOURCE_DIR) + "/dist/";
    const nlohmann::json schema = nlohmann::json::parse(ReadText(dist + "kivrel-check.schema.json"));
    const nlohmann::json& rules = schema["$defs"]["check"]["oneOf"];
    const std::vector<PageCheck> page = PageChecks(ReadText(dist + "kivrel-check.1.in"));
    ASSERT_EQ(rules.size(), static_cast<size_t>(CHECK_COUNT)) << "the schema's $defs/check does not list every rule";
    for (const CheckInfo& info : g_checks) {
        const nlohmann::json& rule = rules[info.check];
        EXPECT_EQ(rule.value("const", ""), info.id) << "the schema's rule " << info.check << " is not the rule book's";
        EXPECT_EQ(rule.value("description", ""), std::string(SeverityName(info.severity)) + ": " + info.summary)
            << "the schema's description of " << info.id << " is not its severity and summary";
        int described = 0, fixes = 0;
        for (const PageCheck& said : page) {
            if (said.id != info.id)
                continue;
            if (said.section == "Fixes") {
                ++fixes;
                EXPECT_EQ(said.text, std::string(info.fix ? info.fix : "(none)") + ".")
                    << "the page's fix of " << info.id << " is not the rule book's";
                continue;
            }
            ++described;
            EXPECT_EQ(said.section, SeveritySection(info.severity)) << "the page lists " << info.id << " under " << said.section;
            // The entry opens with what the check guards against, then says more.
            std::string summary = info.summary;
            summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
            const std::string after = said.text.substr(std::min(summary.size(), said.text.size()));
            const bool opens = said.text.rfind(summary, 0) == 0 &&
                               (after.rfind(".", 0) == 0 || after.rfind(",", 0) == 0 || after.rfind(":", 0) == 0 ||
                                after.rfind(" (", 0) == 0);
            EXPECT_TRUE(opens) << "the page's entry of " << info.id << " does not open with \"" << summary << "\": "
                               << said.text;
            // And it says what both readers do.
            for (const char* reader : {"assimp", "lib3ds"})
                EXPECT_NE(said.text.find(reader), std::string::npos)
                    << "the page's entry of " << info.id << " does not say what " << reader << " does: " << said.text;
        }
        EXPECT_EQ(described, 1) << "the page describes " << info.id << " " << described << " times";
        EXPECT_EQ(fixes, info.fix ? 1 : 0) << "the page gives " << fixes << " fixes of " << info.id;
    }
    for (const PageCheck& said : page)
        EXPECT_NE(FindCheck(said.id), nullptr) << "the page names " << said.id << ", which is no check";
}
