// The repair's cases, one named row each: a small damaged file, the report lines, and the bytes
// of the copy, which the reader must then find whole.
#include "check/CheckRules.h"
#include "check/CheckSink.h"
#include "repair/CopyCheck.h"
#include "tests/support/ChunkWriter.h"
#include "tests/support/RepairCheck.h"
#include "tests/support/RepairRun.h"
#include "tests/support/TreeText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>
#include <string>

using namespace fixture;

namespace {

// One row of the suites below. ReportAndCopy feeds input to fixture::Repair and wants the report
// and the copy back to the byte, so a row pins both the wording and the result. The expected copy
// has to be a sound file in its own right: the test repairs it a second time and accepts no
// change. Rows that differ in one detail, such as LengthZero and LengthFive, are there to show
// that both take the same path.
struct RepairCase {
    // Read only by PrintTo. The suites pass googletest no name generator, so the tests themselves
    // are numbered by position in their table, and this text is what tells a failing row apart
    // from its neighbours.
    const char* name;
    // The damaged file, mostly built from sound chunks and then spoiled in one place: cut short
    // with Cut, given a wrong length with ChunkWithLength, or given a body that contradicts its
    // own count.
    Bytes input;
    // The whole report, each line ended by a newline, or an empty string when nothing is to be
    // said. The number after '#' is the chunk's offset in the input in hexadecimal, not its offset
    // in the copy, while lengths and counts are decimal: "#52" is byte 82. A line that says a
    // container's contents were repaired comes after the lines on those contents, because its new
    // length is known only once they are settled.
    const char* report;
    // Built with the same helpers as the input but with lengths that fit, so an ancestor whose
    // length the repair left stale shows up as a byte difference.
    Bytes copy;
};

// Found by googletest through argument-dependent lookup, which is why it sits in the same
// namespace as RepairCase. Without it a failing row would be printed as a dump of the struct's
// bytes, which names no case.
void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.name; }

// Keeps the first size bytes, as a broken-off transfer would, and leaves the length fields as they
// were, so that the chunks open at the cut claim more than is there. A size past the end gives the
// whole input back, so a case must cut below the input's length to damage anything.
Bytes Cut(const Bytes& bytes, size_t size) { return bytes.substr(0, size); }

// A mesh of n vertices (12 bytes each, the bytes 'v') and the given face list body.
Bytes Vertices(uint16_t n) { return Chunk(0x4110, U16(n) + Bytes(12u * n, 'v')); }
// Builds a face list of n like faces, with corners 0, 1, 2 and the word 7 after them. The faces
// need a mesh of three vertices or more: beside Vertices(2) they all name a vertex that is not
// there, which EveryFacePastTheVertices relies on. The length is 8 + 8n plus the sub-chunks, so
// Faces(2) takes 24 bytes and Faces(2, kGroup + kSmooth) takes 52.
Bytes Faces(uint16_t n, const Bytes& subChunks = {})
{
    Bytes faces;
    for (uint16_t i = 0; i < n; ++i)
        faces += U16(0) + U16(1) + U16(2) + U16(7);
    // The count speaks for the faces alone, while the chunk's length takes in the sub-chunks too.
    // Lowering one therefore does not settle the other, and the reports give the two changes
    // separately.
    return Chunk(0x4120, U16(n) + faces + subChunks);
}
// The name comes before the mesh chunk and has no header of its own, so an object's first child
// starts 4 bytes into its body for "Box". The mesh argument is the inside of the 4100 chunk, not
// that chunk itself.
Bytes Object(const Bytes& mesh) { return Chunk(0x4000, Name("Box") + Chunk(0x4100, mesh)); }
// Gives the fixed layout that the offsets in the reports count on: root at 0, version at 6, the
// 3D3D chunk at 16 (#10) and the first object at 22 (#16). With an object named "Box" its mesh
// starts at 32 (#20) and the first chunk inside the mesh at 38 (#26). A change to the version
// chunk's size would shift nearly every expected line built on this helper.
Bytes Scene(const Bytes& objects) { return Chunk(0x4D4D, Chunk(0x0002, I32(3)) + Chunk(0x3D3D, objects)); }

// One 4-byte word per face, for a list of two faces, in 14 bytes. The repair measures this chunk
// against its face list's count, so it is sound only beneath two faces.
const Bytes kSmooth = Chunk(0x4150, I32(1) + I32(1));
// Material name "M", a count of 2 and the face numbers 0 and 1: 6 + 2 + 2 + 4 = 14 bytes. Both
// numbers must stay below the count of the face list that holds the group.
const Bytes kGroup = Chunk(0x4130, Name("M") + U16(2) + U16(0) + U16(1));
// The inside of a mesh: a vertex list of 44 bytes and a face list of 52. The vertex list comes
// first, which puts the face list at 38 + 44 = 82, the "#52" of so many expected lines.
const Bytes kMesh = Vertices(3) + Faces(2, kGroup + kSmooth);
// The undamaged file that the cuts are taken from. Its lengths from the inside out are 96 for the
// mesh's body, 102 with its header, 112 for the object, 118 for the 3D3D chunk and 134 for the
// root. A cut at 75 thus falls in the vertices, at 101 in the faces, which start at byte 90, and
// at 128 in the smoothing list, which starts at 120.
const Bytes kSound = Scene(Object(kMesh));

// Whether a report has a line that is not a warning.
bool HasChange(const std::string& report)
{
    size_t start = 0;
    // Steps from newline to newline; end is assigned in the condition before the body or the step
    // reads it. Text after the last newline is not looked at, so this counts on reports whose
    // lines are all ended. An empty report never enters the loop and gives false.
    for (size_t end; (end = report.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = report.substr(start, end - start);
        // The word is looked for anywhere in the line, since a warning may open the line or follow
        // a chunk's place, as in "#20 [4100] OBJ_TRIMESH in object \"Box\": warning: ...". One
        // line without it is enough to make the report one of changes.
        if (line.find("warning: ") == std::string::npos)
            return true;
    }
    return false;
}

// Carries the row to the test body and holds no state. Its name hides the function fixture::Repair
// inside this namespace, so calls to that function have to be written in full.
class Repair : public testing::TestWithParam<RepairCase> {};

// Runs a row twice through the repair: first on the damaged input, checked against the row, then
// on the copy that came out, checked against itself. The checks are EXPECTs, so a wrong report
// does not hide a wrong copy, and a failing row shows all its differences at once.
TEST_P(Repair, ReportAndCopy)
{
    const RepairCase& c = GetParam();
    // The qualified name is needed: a bare Repair would mean the test class, not the function that
    // does the repair.
    const RepairRun run = fixture::Repair(c.input);
    EXPECT_EQ(run.report, c.report);
    EXPECT_EQ(run.copy, c.copy);
    // The expected outcome is worked out from the report that was actually written, so this checks
    // that the two agree. Warnings alone leave a file SOUND; a single line of another kind makes
    // it REPAIRED.
    EXPECT_EQ(run.outcome, HasChange(run.report) ? CRepairSink::REPAIRED : CRepairSink::SOUND);
    // The copy reads back whole, and is its own repair.
    const std::string tree = LoadAndRender(run.copy);
    // A '#' in the rendered tree is taken as the sign of a fault met while reading. The tree is
    // printed on failure, because the mark's surroundings show which chunk it belongs to.
    EXPECT_EQ(tree.find('#'), std::string::npos) << tree;
    const RepairRun again = fixture::Repair(run.copy);
    // A copy without faces, or with another condition that only earns a warning, still has to
    // count as SOUND here. Were the repair to change its own output, repeated runs would keep
    // rewriting the file.
    EXPECT_EQ(again.outcome, CRepairSink::SOUND);
    EXPECT_EQ(again.copy, run.copy);
}

// Has exactly the 48 payload bytes that the repair demands of this chunk, 54 with the header.
// NameOfTheInnermost uses the same id with an empty body and sees it dropped.
const Bytes kLocal = Chunk(0x4160, Bytes(48, 'l'));
// A sound material of 31 bytes: its header, a name chunk of 10 and a colour block of 15. The
// colour's bytes are given with a length of 3, because a plain string literal would end at the
// first zero. In several cases this is the neighbour that must come through when the chunk before
// it is mended.
const Bytes kMaterial = Chunk(0xAFFF, Chunk(0xA000, Name("Red")) + Chunk(0xA010, Chunk(0x0011, Bytes("\xFF\0\0", 3))));

// Cuts at chosen depths. An array keeps its whole elements: at 75 the vertex list has 75 - 38 = 37
// bytes, 29 after header and count, so 2 vertices of 12 stay and its length is 8 + 24 = 32. A
// chunk with no countable array is dropped, and a container is kept and shortened, unless even its
// name is incomplete, as at 30. At 90 the face list has just its header and count, and stays with
// a count of 0. The enclosing lengths then shrink outwards to the root.
INSTANTIATE_TEST_SUITE_P(Cuts, Repair, testing::Values(
    RepairCase{"Sound", kSound, "", kSound},
    RepairCase{"CutInALeaf", Cut(Scene(Object(Vertices(3) + kLocal)), 100),
               "#52 [4160] TRI_LOCAL in object \"Box\": cut by the file's end (18 of its 54 bytes are there): dropped\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": cut by the file's end: length 104 to 50\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": warning: no faces left in mesh \"Box\"\n"
               "#16 [4000] EDIT_OBJECT \"Box\": cut by the file's end: length 114 to 60\n"
               "#10 [3d3d] EDIT3DS: cut by the file's end: length 120 to 66\n"
               "#0 [4d4d] MAIN3DS: cut by the file's end: length 136 to 82\n"
               "warning: no faces in the copy: importers refuse a file without faces\n", Scene(Object(Vertices(3)))},
    RepairCase{"CutInAVertexList", Cut(kSound, 75),
               "#26 [4110] TRI_VERTEXLIST in object \"Box\": cut by the file's end: count 3 lowered to 2, length 44 to 32\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": cut by the file's end: length 102 to 38\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": warning: no faces left in mesh \"Box\"\n"
               "#16 [4000] EDIT_OBJECT \"Box\": cut by the file's end: length 112 to 48\n"
               "#10 [3d3d] EDIT3DS: cut by the file's end: length 118 to 54\n"
               "#0 [4d4d] MAIN3DS: cut by the file's end: length 134 to 70\n"
               "warning: no faces in the copy: importers refuse a file without faces\n", Scene(Object(Vertices(2)))},
    RepairCase{"CutInAFaceListArray", Cut(kSound, 101),
               "#52 [4120] TRI_FACELIST in object \"Box\": cut by the file's end: count 2 lowered to 1, length 52 to 16, its sub-chunks dropped\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": cut by the file's end: length 102 to 66\n"
               "#16 [4000] EDIT_OBJECT \"Box\": cut by the file's end: length 112 to 76\n"
               "#10 [3d3d] EDIT3DS: cut by the file's end: length 118 to 82\n"
               "#0 [4d4d] MAIN3DS: cut by the file's end: length 134 to 98\n", Scene(Object(Vertices(3) + Faces(1)))},
    RepairCase{"CutInAFaceListSubChunk", Cut(kSound, 128),
               "#78 [4150] TRI_SMOOTH in object \"Box\": cut by the file's end (8 of its 14 bytes are there): dropped\n"
               "#52 [4120] TRI_FACELIST in object \"Box\": cut by the file's end: length 52 to 38\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": cut by the file's end: length 102 to 88\n"
               "#16 [4000] EDIT_OBJECT \"Box\": cut by the file's end: length 112 to 98\n"
               "#10 [3d3d] EDIT3DS: cut by the file's end: length 118 to 104\n"
               "#0 [4d4d] MAIN3DS: cut by the file's end: length 134 to 120\n", Scene(Object(Vertices(3) + Faces(2, kGroup)))},
    RepairCase{"CutInANamedContainer", Cut(kSound, 30),
               "#16 [4000] EDIT_OBJECT: cut by the file's end (8 of its 112 bytes are there): dropped\n"
               "#10 [3d3d] EDIT3DS: cut by the file's end: length 118 to 6\n"
               "#0 [4d4d] MAIN3DS: cut by the file's end: length 134 to 22\n"
               "warning: no faces in the copy: importers refuse a file without faces\n", Scene("")},
    RepairCase{"CutInAVersion", Cut(kSound, 14),
               "#6 [2] VERSION: cut by the file's end (8 of its 10 bytes are there): dropped\n"
               "#0 [4d4d] MAIN3DS: cut by the file's end: length 134 to 6\n"
               "warning: no faces in the copy: importers refuse a file without faces\n", Chunk(0x4D4D)},
    RepairCase{"CutInAHeader", Cut(kSound, 19),
               "#10: cut by the file's end: 3 bytes of a 6-byte header: dropped\n"
               "#0 [4d4d] MAIN3DS: cut by the file's end: length 134 to 16\n"
               "warning: no faces in the copy: importers refuse a file without faces\n", Chunk(0x4D4D, Chunk(0x0002, I32(3)))},
    // A light opens its body with its position: cut inside it, nothing whole is left to keep.
    RepairCase{"CutInALightsPosition",
               Cut(Scene(Chunk(0x4000, Name("L") + Chunk(0x4600, Floats({1, 2, 3}) + Chunk(0x0010, Floats({1, 1, 1}))))), 40),
               "#1E [4600] LIGHT in object \"L\": cut by the file's end inside what opens its body (10 of its 36 bytes are there): dropped\n"
               "#16 [4000] EDIT_OBJECT \"L\": cut by the file's end: length 44 to 8\n"
               "#10 [3d3d] EDIT3DS: cut by the file's end: length 50 to 14\n"
               "#0 [4d4d] MAIN3DS: cut by the file's end: length 66 to 30\n"
               "warning: no faces in the copy: importers refuse a file without faces\n", Scene(Chunk(0x4000, Name("L")))},
    RepairCase{"MeshLeftWithNoFaces", Cut(kSound, 90),
               "#52 [4120] TRI_FACELIST in object \"Box\": cut by the file's end: count 2 lowered to 0, length 52 to 8, its sub-chunks dropped\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": cut by the file's end: length 102 to 58\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": warning: no faces left in mesh \"Box\"\n"
               "#16 [4000] EDIT_OBJECT \"Box\": cut by the file's end: length 112 to 68\n"
               "#10 [3d3d] EDIT3DS: cut by the file's end: length 118 to 74\n"
               "#0 [4d4d] MAIN3DS: cut by the file's end: length 134 to 90\n"
               "warning: no faces in the copy: importers refuse a file without faces\n", Scene(Object(Vertices(3) + Faces(0)))}
));

INSTANTIATE_TEST_SUITE_P(Structure, Repair, testing::Values(
    RepairCase{"LengthPastTheParent",
               Scene(Chunk(0x0100, F32(1)) + ChunkWithLength(0x4000, 200, Name("Box")) + Object(kMesh)),
               "#20 [4000] EDIT_OBJECT: length 200 exceeds the 122 bytes left in its parent: dropped, with all that follows it in its parent (122 bytes in all)\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 138 to 16\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 154 to 32\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Scene(Chunk(0x0100, F32(1)))},
    RepairCase{"LengthZero", Scene(Object(Vertices(3) + ChunkWithLength(0x4160, 0, "") + Faces(2))),
               "#52 [4160] TRI_LOCAL in object \"Box\": length 0 is shorter than the 6-byte header: dropped, with all that follows it in its parent (30 bytes in all)\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": what it holds was repaired: length 80 to 50\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": warning: no faces left in mesh \"Box\"\n"
               "#16 [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 90 to 60\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 96 to 66\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 112 to 82\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Scene(Object(Vertices(3)))},
    RepairCase{"LengthFive", Scene(Object(Vertices(3) + ChunkWithLength(0x4160, 5, "") + Faces(2))),
               "#52 [4160] TRI_LOCAL in object \"Box\": length 5 is shorter than the 6-byte header: dropped, with all that follows it in its parent (30 bytes in all)\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": what it holds was repaired: length 80 to 50\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": warning: no faces left in mesh \"Box\"\n"
               "#16 [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 90 to 60\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 96 to 66\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 112 to 82\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Scene(Object(Vertices(3)))},
    RepairCase{"SlackAtTheEnd", ChunkWithLength(0x4D4D, 19, Chunk(0x0002, I32(3)) + "xyz"),
               "#10: 3 bytes left where a 6-byte header is expected (slack): dropped\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 19 to 16\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Chunk(0x4D4D, Chunk(0x0002, I32(3)))},
    RepairCase{"SlackInAContainer",
               Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x0100, F32(1)) + "xyz") + Chunk(0xB000)),
               "#16: 3 bytes left where a 6-byte header is expected (slack): dropped\n"
               "#6 [3d3d] EDIT3DS: what it holds was repaired: length 19 to 16\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 31 to 28\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x0100, F32(1))) + Chunk(0xB000))},
    RepairCase{"FewBytesAfterTheRoot", kSound + Bytes(4, '\0'),
               "#86: 4 bytes after the root's end: dropped\n", kSound},
    RepairCase{"BytesAfterTheRoot", kSound + Bytes(37, '\0'),
               "#86: 37 bytes after the root's end: dropped\n", kSound},
    RepairCase{"SecondRoot", kSound + kSound,
               "#86: 134 bytes after the root's end; another 3DS root of length 134 begins there: dropped\n", kSound},
    // A length field of 2^31 or more is that many bytes, in the report as in the reader's reasons.
    RepairCase{"RootLengthOf2To31", ChunkWithLength(0x4D4D, INT32_MIN, Chunk(0x0002, I32(3))),
               "#0 [4d4d] MAIN3DS: cut by the file's end: length 2147483648 to 16\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Chunk(0x4D4D, Chunk(0x0002, I32(3)))},
    RepairCase{"ArrayLargerThanItsChunk", Scene(Object(Chunk(0x4110, U16(5) + Bytes(40, 'v')) + Faces(2))),
               "#26 [4110] TRI_VERTEXLIST in object \"Box\": 5 elements of 12 bytes do not fit in its body: count 5 lowered to 3, length 48 to 44\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": what it holds was repaired: length 78 to 74\n"
               "#16 [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 88 to 84\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 94 to 90\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 110 to 106\n",
               Scene(Object(Vertices(3) + Faces(2)))},
    // Faces refer to vertices by number: with none left, they go too.
    RepairCase{"FaceListOfAMeshWithNoVertices", Scene(Object(Chunk(0x4110, U16(3) + Bytes(5, 'v')) + Faces(2))),
               "#26 [4110] TRI_VERTEXLIST in object \"Box\": 3 elements of 12 bytes do not fit in its body: count 3 lowered to 0, length 13 to 8\n"
               "#33 [4120] TRI_FACELIST in object \"Box\": its mesh has no vertices left: dropped\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": what it holds was repaired: length 43 to 14\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": warning: no faces left in mesh \"Box\"\n"
               "#16 [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 53 to 24\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 59 to 30\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 75 to 46\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Scene(Object(Chunk(0x4110, U16(0))))},
    // A keyframer node is found by the name in its header: without it the node goes whole. (Stray
    // bytes after the header's fields: no chain there vouches for another length of it.)
    RepairCase{"NodeThatLostItsHeader",
               Chunk(0x4D4D, kSound.substr(6) +
                                 Chunk(0xB000, Chunk(0xB002, ChunkWithLength(0xB010, 99, Name("Box") + U16(0) + U16(0) + U16(0xFFFF)) +
                                                                 "xx" + Chunk(0xB013, Floats({0, 0, 0}))))),
               "#92 [b010] OBJ_PARAM: length 99 exceeds the 36 bytes left in its parent: dropped, with all that follows it in its parent (36 bytes in all)\n"
               "#8C [b002] INFO_BLOCK: its node header (OBJ_PARAM) is not whole: dropped [node-header]\n"
               "#86 [b000] KEY_FRAMER: what it holds was repaired: length 48 to 6\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 182 to 140\n",
               Chunk(0x4D4D, kSound.substr(6) + Chunk(0xB000))}
));

// Bodies that contradict their own counts, with the chunk lengths right. An enclosing chunk is
// named only if its length changes: a group of length 14 with count 5 has room for (14 - 6 - 2 -
// 2) / 2 = 2 entries, so only its count is mended and one line says it all. If count 1 leaves 3
// bytes over, the length falls from 15 to 12 and all the ancestors follow by 3. Padding works the
// other way: 6 smoothing bytes for 2 faces become 8, and the ancestors grow by 2.
INSTANTIATE_TEST_SUITE_P(Bodies, Repair, testing::Values(
    RepairCase{"MaterialGroupCountTooLarge",
               Scene(Object(Vertices(3) + Faces(2, Chunk(0x4130, Name("M") + U16(5) + U16(0) + U16(1))))),
               "#6A [4130] TRI_MATERIAL in object \"Box\": count 5 does not match its length 14: count 5 lowered to 2 [group-count]\n",
               Scene(Object(Vertices(3) + Faces(2, kGroup)))},
    RepairCase{"MaterialGroupWithBytesLeftOver",
               Scene(Object(Vertices(3) + Faces(2, Chunk(0x4130, Name("M") + U16(1) + U16(0) + U16(1) + "z")))),
               "#6A [4130] TRI_MATERIAL in object \"Box\": count 1 does not match its length 15: length 15 to 12 [group-count]\n"
               "#52 [4120] TRI_FACELIST in object \"Box\": what it holds was repaired: length 39 to 36\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": what it holds was repaired: length 89 to 86\n"
               "#16 [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 99 to 96\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 105 to 102\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 121 to 118\n",
               Scene(Object(Vertices(3) + Faces(2, Chunk(0x4130, Name("M") + U16(1) + U16(0)))))},
    RepairCase{"MaterialGroupWithNoFaceCount", Scene(Object(Vertices(3) + Faces(2, Chunk(0x4130, Name("M")) + kSmooth))),
               "#6A [4130] TRI_MATERIAL in object \"Box\": no face count after its name: dropped\n"
               "#52 [4120] TRI_FACELIST in object \"Box\": what it holds was repaired: length 46 to 38\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": what it holds was repaired: length 96 to 88\n"
               "#16 [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 106 to 98\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 112 to 104\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 128 to 120\n",
               Scene(Object(Vertices(3) + Faces(2, kSmooth)))},
    RepairCase{"MaterialGroupNameWithoutItsZero", Scene(Object(Vertices(3) + Faces(2, Chunk(0x4130, "MMM") + kSmooth))),
               "#6A [4130] TRI_MATERIAL in object \"Box\": the name has no 0 before the chunk's end, and no face count follows it: dropped; the 14 bytes after it in its parent dropped\n"
               "#52 [4120] TRI_FACELIST in object \"Box\": what it holds was repaired: length 47 to 24\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": what it holds was repaired: length 97 to 74\n"
               "#16 [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 107 to 84\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 113 to 90\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 129 to 106\n",
               Scene(Object(Vertices(3) + Faces(2)))},
    RepairCase{"MaterialGroupWithNoWholeEntry",
               Scene(Object(Vertices(3) + Faces(2, Chunk(0x4130, Name("M") + U16(2) + "z") + kSmooth))),
               "#6A [4130] TRI_MATERIAL in object \"Box\": count 2 does not match its length 11: no whole entry: dropped [group-count]\n"
               "#52 [4120] TRI_FACELIST in object \"Box\": what it holds was repaired: length 49 to 38\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": what it holds was repaired: length 99 to 88\n"
               "#16 [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 109 to 98\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 115 to 104\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 131 to 120\n",
               Scene(Object(Vertices(3) + Faces(2, kSmooth)))},
    RepairCase{"SmoothingTooLong", Scene(Object(Vertices(3) + Faces(2, Chunk(0x4150, I32(1) + I32(1) + I32(1))))),
               "#6A [4150] TRI_SMOOTH in object \"Box\": 12 bytes for the 2 faces of its face list: length 18 to 14 [smoothing-count]\n"
               "#52 [4120] TRI_FACELIST in object \"Box\": what it holds was repaired: length 42 to 38\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": what it holds was repaired: length 92 to 88\n"
               "#16 [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 102 to 98\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 108 to 104\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 124 to 120\n",
               Scene(Object(Vertices(3) + Faces(2, kSmooth)))},
    // A smoothing list short of its faces: padded with 0 (no group), a part word given up.
    RepairCase{"SmoothingWithAPartEntry", Scene(Object(Vertices(3) + Faces(2, Chunk(0x4150, I32(1) + "zz")))),
               "#6A [4150] TRI_SMOOTH in object \"Box\": 6 bytes for the 2 faces of its face list: padded with 0 (no group) for 1 face, length 12 to 14 [smoothing-count]\n"
               "#52 [4120] TRI_FACELIST in object \"Box\": what it holds was repaired: length 36 to 38\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": what it holds was repaired: length 86 to 88\n"
               "#16 [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 96 to 98\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 102 to 104\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 118 to 120\n",
               Scene(Object(Vertices(3) + Faces(2, Chunk(0x4150, I32(1) + I32(0)))))},
    RepairCase{"UnterminatedName",
               Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0xAFFF, Chunk(0xA000, "Red") + Chunk(0xA010, Chunk(0x0011, Bytes("\xFF\0\0", 3)))) + kMaterial)),
               "#12 [a000] MAT_NAME: the name has no 0 before the chunk's end: ended with a 0 at #1A, its last byte given up; the 15 bytes after it in its parent dropped\n"
               "#C [afff] MAT_BLOCK: what it holds was repaired: length 30 to 15\n"
               "#6 [3d3d] EDIT3DS: what it holds was repaired: length 67 to 52\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 73 to 58\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0xAFFF, Chunk(0xA000, Bytes("Re", 2) + Bytes(1, '\0'))) + kMaterial))},
    RepairCase{"FaceIndexPastTheVertices", Scene(Object(Chunk(0x4110, U16(3) + Bytes(24, 'v')) + Faces(2))),
               "#26 [4110] TRI_VERTEXLIST in object \"Box\": 3 elements of 12 bytes do not fit in its body: count 3 lowered to 2\n"
               "#46 [4120] TRI_FACELIST in object \"Box\": face 0 names vertex 2, past the 2 vertices of its mesh (and 1 more face): those faces dropped, count 2 lowered to 0 [face-vertex]\n"
               "#46 [4120] TRI_FACELIST in object \"Box\": what it holds was repaired: length 24 to 8\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": what it holds was repaired: length 62 to 46\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": warning: no faces left in mesh \"Box\"\n"
               "#16 [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 72 to 56\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 78 to 62\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 94 to 78\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Scene(Object(Vertices(2) + Faces(0)))}
));

// What the walk finds sound but readers cannot take: faces read out of other chunks' bytes, a
// leaf too short for its payload, a colour or percentage block left with no value.
const Bytes kTwoFaces = U16(0) + U16(1) + U16(2) + U16(7) + U16(2) + U16(1) + U16(0) + U16(7);
// A whole node header: the name and three words, a body of 10 bytes. The repair asks for at least
// 7, so "Box" with a single word, 6 bytes in all, is too short, and its node is dropped with it.
const Bytes kNodeHeader = Chunk(0xB010, Name("Box") + U16(0) + U16(0) + U16(0xFFFF));
// A root with no version chunk around a single material named "Red", so the offsets are not those
// of Scene: the block is at 12 (#C), its name at 18 and the first property at 28 (#1C). A property
// placed after kAmbient starts 15 bytes later, at 43 (#2B).
Bytes Material(const Bytes& properties) { return Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0xAFFF, Chunk(0xA000, Name("Red")) + properties))); }
// A colour block with a whole value in it, 15 bytes. The PercentageWithNoValue and
// ColourWithItsValueDropped cases need it as the property that stays, and the Mends suite puts it
// inside another block, where a colour chunk should be.
const Bytes kAmbient = Chunk(0xA010, Chunk(0x0011, Bytes("\xFF\0\0", 3)));

INSTANTIATE_TEST_SUITE_P(Salvage, Repair, testing::Values(
    RepairCase{"FacesBeforeTheirSubChunks", Scene(Object(Vertices(3) + Chunk(0x4120, U16(9) + kTwoFaces + kGroup + kSmooth))),
               "#52 [4120] TRI_FACELIST in object \"Box\": 9 faces of 8 bytes do not fit in its body: count 9 lowered to 2, length 52 to 24, its sub-chunks dropped\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": what it holds was repaired: length 102 to 74\n"
               "#16 [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 112 to 84\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 118 to 90\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 134 to 106\n",
               Scene(Object(Vertices(3) + Chunk(0x4120, U16(2) + kTwoFaces)))},
    RepairCase{"FacesPastTheVertices", Scene(Object(Vertices(3) + Chunk(0x4120, U16(9) + kTwoFaces + Bytes(20, 'z')))),
               "#52 [4120] TRI_FACELIST in object \"Box\": 9 faces of 8 bytes do not fit in its body: count 9 lowered to 2, length 44 to 24\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": what it holds was repaired: length 94 to 74\n"
               "#16 [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 104 to 84\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 110 to 90\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 126 to 106\n",
               Scene(Object(Vertices(3) + Chunk(0x4120, U16(2) + kTwoFaces)))},
    RepairCase{"TrackWithNoHeader", Chunk(0x4D4D, Chunk(0xB000, Chunk(0xB002, kNodeHeader + Chunk(0xB020)))),
               "#22 [b020] position track in node \"Box\": a body of 0 bytes is shorter than the 14 bytes of its payload: dropped [short-body]\n"
               "#C [b002] INFO_BLOCK node \"Box\": what it holds was repaired: length 28 to 22\n"
               "#6 [b000] KEY_FRAMER: what it holds was repaired: length 34 to 28\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 40 to 34\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Chunk(0x4D4D, Chunk(0xB000, Chunk(0xB002, kNodeHeader)))},
    // A node that never had its header crashes lib3ds as one that lost it does.
    RepairCase{"NodeWithNoHeader",
               Chunk(0x4D4D, Chunk(0xB000, Chunk(0xB002, Chunk(0xB013, Bytes(12, 'p'))) + Chunk(0xB002, kNodeHeader))),
               "#C [b002] INFO_BLOCK: it has no node header (OBJ_PARAM): dropped [node-header]\n"
               "#6 [b000] KEY_FRAMER: what it holds was repaired: length 52 to 28\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 58 to 34\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Chunk(0x4D4D, Chunk(0xB000, Chunk(0xB002, kNodeHeader)))},
    RepairCase{"NodeHeaderWithNoFlags", Chunk(0x4D4D, Chunk(0xB000, Chunk(0xB002, Chunk(0xB010, Name("Box") + U16(0)) + Chunk(0xB013, Bytes(12, 'p'))))),
               "#C [b002] INFO_BLOCK node \"Box\": its node header (OBJ_PARAM) holds 2 bytes after its name, short of the 6 of its flags and parent: dropped [node-header]\n"
               "#6 [b000] KEY_FRAMER: what it holds was repaired: length 42 to 6\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 48 to 12\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Chunk(0x4D4D, Chunk(0xB000))},
    // A colour is a value only in a block or a light: elsewhere no reader takes it, and it stays.
    RepairCase{"EmptyColourOutsideABlock", Chunk(0x4D4D, Chunk(0x0010) + Chunk(0x3D3D, Chunk(0x0011))), "",
               Chunk(0x4D4D, Chunk(0x0010) + Chunk(0x3D3D, Chunk(0x0011)))},
    RepairCase{"PercentageWithNoValue", Material(kAmbient + Chunk(0xA040, Chunk(0x0030))),
               "#31 [30] INT_PERCENTAGE in material \"Red\": a body of 0 bytes is shorter than the 2 bytes of its payload: dropped [short-body]\n"
               "#2B [a040] MAT_SHININESS in material \"Red\": no value left in it: dropped\n"
               "#C [afff] MAT_BLOCK \"Red\": what it holds was repaired: length 43 to 31\n"
               "#6 [3d3d] EDIT3DS: what it holds was repaired: length 49 to 37\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 55 to 43\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Material(kAmbient)},
    RepairCase{"ColourWithItsValueDropped", Material(Chunk(0xA020, ChunkWithLength(0x0011, 40, Bytes("\xFF\0\0", 3))) + kAmbient),
               "#22 [11] COLOR_24 in material \"Red\": length 40 exceeds the 9 bytes left in its parent: dropped, with all that follows it in its parent (9 bytes in all)\n"
               "#1C [a020] COLOR_DIFFUSE in material \"Red\": no value left in it: dropped [empty-value]\n"
               "#C [afff] MAT_BLOCK \"Red\": what it holds was repaired: length 46 to 31\n"
               "#6 [3d3d] EDIT3DS: what it holds was repaired: length 52 to 37\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 58 to 43\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Material(kAmbient)}
));

// What was lost, said: the object or material a line concerns by its stored name (a long one
// cut), and what a container dropped before its lines held.
const Bytes kLongName = Bytes(70, 'n');
const Bytes kNoVertices = Chunk(0x4110, U16(3));

// A track of count keys, whatever its body holds, and a key at a frame with its position.
Bytes PositionTrack(int32_t count, const Bytes& keys) { return Chunk(0xB020, U16(0) + Bytes(8, '\0') + I32(count) + keys); }
Bytes Key(int32_t frame) { return I32(frame) + U16(0) + Floats({1, 2, 3}); }
Bytes Keyframer(const Bytes& node) { return Chunk(0x4D4D, Chunk(0xB000, node)); }

// The keyframer's mends: a count past its keys comes down to them (lib3ds reads millions of
// them from what follows), a key the body cuts goes, and each line names its node.
INSTANTIATE_TEST_SUITE_P(Keyframer, Repair, testing::Values(
    RepairCase{"TrackCountPastItsKeys", Keyframer(Chunk(0xB002, kNodeHeader + PositionTrack(10289153, Key(0)))),
               "#22 [b020] position track in node \"Box\": its count says 10289153 keys, its body holds 1 key: count 10289153 lowered to 1 [key-count]\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Keyframer(Chunk(0xB002, kNodeHeader + PositionTrack(1, Key(0))))},
    RepairCase{"TrackWithAKeyCut", Keyframer(Chunk(0xB002, kNodeHeader + PositionTrack(2, Key(0) + Key(5).substr(0, 9)))),
               "#22 [b020] position track in node \"Box\": its count says 2 keys, its body holds 1 key: count 2 lowered to 1, length 47 to 38 [key-count]\n"
               "#C [b002] INFO_BLOCK node \"Box\": what it holds was repaired: length 69 to 60\n"
               "#6 [b000] KEY_FRAMER: what it holds was repaired: length 75 to 66\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 81 to 72\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Keyframer(Chunk(0xB002, kNodeHeader + PositionTrack(1, Key(0))))},
    // A track whose count says no more than its keys is left as it is, keys out of order too.
    RepairCase{"TrackOfWholeKeysOutOfOrder", Keyframer(Chunk(0xB002, kNodeHeader + PositionTrack(2, Key(5) + Key(0)))), "",
               Keyframer(Chunk(0xB002, kNodeHeader + PositionTrack(2, Key(5) + Key(0))))},
    // The node's header is short: the node goes with what it holds, named by that header.
    RepairCase{"NodeHeaderShortOfItsParent",
               Keyframer(Chunk(0xB002, Chunk(0xB010, Name("Box") + U16(0) + U16(0) + Bytes(1, '\xff')) + PositionTrack(1, Key(0))) +
                         Chunk(0xB002, kNodeHeader)),
               "#C [b002] INFO_BLOCK node \"Box\": its node header (OBJ_PARAM) holds 5 bytes after its name, short of the 6 of its flags and parent: dropped [node-header]\n"
               "#6 [b000] KEY_FRAMER: what it holds was repaired: length 87 to 28\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 93 to 34\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Keyframer(Chunk(0xB002, kNodeHeader))}
));

// A camera or light object, and the node a writer writes for a static one: its id, its header
// and one key at frame 0 at where it stands.
Bytes Emitter(const std::string& name, const Bytes& chunk) { return Chunk(0x4000, Name(name) + chunk); }
Bytes StaticNode(uint16_t kind, uint16_t id, const std::string& name, std::initializer_list<float> at)
{
    return Chunk(kind, Chunk(0xB030, U16(id)) + Chunk(0xB010, Name(name) + U16(0) + U16(0) + U16(0xFFFF)) +
                           PositionTrack(1, I32(0) + U16(0) + Floats(at)));
}
const Bytes kCamera = Chunk(0x4700, Floats({0, -10, 0, 1, 2, 3, 0, 35}));
const Bytes kLight = Chunk(0x4600, Floats({5, 6, 7}) + Chunk(0x0010, Floats({1, 1, 1})));
const Bytes kBoxNode = Chunk(0xB002, Chunk(0xB030, U16(4)) + kNodeHeader);

// assimp refuses a file whose camera or light has no node: the repair adds one, with ids past
// the file's, where a keyframer comes after it.
INSTANTIATE_TEST_SUITE_P(MissingNodes, Repair, testing::Values(
    RepairCase{"CameraGetsItsNodeAndTarget",
               Chunk(0x4D4D, Chunk(0x3D3D, Emitter("Cam", kCamera)) + Chunk(0xB000, kBoxNode)),
               "#16 [4700] CAMERA: camera \"Cam\" has no camera node in the keyframer: a camera node (id 5) at its position and a target node (id 6) at its target added to the keyframer [node-missing]\n"
               "#3C [b000] KEY_FRAMER: what it holds was repaired: length 36 to 172\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 96 to 232\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Chunk(0x4D4D, Chunk(0x3D3D, Emitter("Cam", kCamera)) +
                                 Chunk(0xB000, kBoxNode + StaticNode(0xB003, 5, "Cam", {0, -10, 0}) +
                                                   StaticNode(0xB004, 6, "Cam", {1, 2, 3})))},
    RepairCase{"LightGetsItsNode",
               Chunk(0x4D4D, Chunk(0x3D3D, Emitter("Lamp", kLight)) + Chunk(0xB000, kBoxNode)),
               "#17 [4600] LIGHT: light \"Lamp\" has no light node in the keyframer: a light node (id 5) at its position added to the keyframer [node-missing]\n"
               "#3B [b000] KEY_FRAMER: what it holds was repaired: length 36 to 105\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 95 to 164\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Chunk(0x4D4D, Chunk(0x3D3D, Emitter("Lamp", kLight)) +
                                 Chunk(0xB000, kBoxNode + StaticNode(0xB005, 5, "Lamp", {5, 6, 7})))},
    // A keyframer before the editor has no place after the camera for its node: left as it is.
    RepairCase{"CameraAfterTheKeyframer", Chunk(0x4D4D, Chunk(0xB000, kBoxNode) + Chunk(0x3D3D, Emitter("Cam", kCamera))),
               "", Chunk(0x4D4D, Chunk(0xB000, kBoxNode) + Chunk(0x3D3D, Emitter("Cam", kCamera)))}
));

INSTANTIATE_TEST_SUITE_P(Said, Repair, testing::Values(
    RepairCase{"FaceListDroppedWithWhatItHeld", Scene(Object(kNoVertices + Faces(2, kGroup + kSmooth))),
               "#26 [4110] TRI_VERTEXLIST in object \"Box\": 3 elements of 12 bytes do not fit in its body: count 3 lowered to 0\n"
               "#2E [4120] TRI_FACELIST in object \"Box\": its mesh has no vertices left: dropped with TRI_MATERIAL \"M\" and TRI_SMOOTH\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": what it holds was repaired: length 66 to 14\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": warning: no faces left in mesh \"Box\"\n"
               "#16 [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 76 to 24\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 82 to 30\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 98 to 46\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Scene(Object(Chunk(0x4110, U16(0))))},
    RepairCase{"FaceListDroppedWithManyChunks", Scene(Object(kNoVertices + Faces(1, kGroup + kSmooth + kSmooth + kLocal + kLocal + kSmooth))),
               "#26 [4110] TRI_VERTEXLIST in object \"Box\": 3 elements of 12 bytes do not fit in its body: count 3 lowered to 0\n"
               "#2E [4120] TRI_FACELIST in object \"Box\": its mesh has no vertices left: dropped with TRI_MATERIAL \"M\", TRI_SMOOTH, TRI_SMOOTH, TRI_LOCAL, and 2 more chunks\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": what it holds was repaired: length 194 to 14\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": warning: no faces left in mesh \"Box\"\n"
               "#16 [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 204 to 24\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 210 to 30\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 226 to 46\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Scene(Object(Chunk(0x4110, U16(0))))},
    // Its name is past what a 64-byte field holds: cut to its first 63 bytes in the copy, and so
    // in the report's lines after that.
    RepairCase{"LongObjectNameCut", Scene(Chunk(0x4000, Name(kLongName) + Chunk(0x4100, Vertices(3) + ChunkWithLength(0x4160, 3, "")))),
               "#16 [4000] EDIT_OBJECT \"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\": its name of 70 bytes is past the 63 that a 64-byte name field holds: cut to its first 63 bytes [long-name]\n"
               "#95 [4160] TRI_LOCAL in object \"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\": length 3 is shorter than the 6-byte header: dropped, with all that follows it in its parent (6 bytes in all)\n"
               "#63 [4100] OBJ_TRIMESH in object \"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\": what it holds was repaired: length 56 to 50\n"
               "#63 [4100] OBJ_TRIMESH in object \"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\": warning: no faces left in mesh \"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\"\n"
               "#16 [4000] EDIT_OBJECT \"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\": what it holds was repaired: length 133 to 120\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 139 to 126\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 155 to 142\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Scene(Chunk(0x4000, Name(kLongName.substr(0, 63)) + Chunk(0x4100, Vertices(3))))},
    RepairCase{"NameOfTheInnermost", Scene(Object(Vertices(3) + Chunk(0x4160, "")) + Chunk(0xAFFF, Chunk(0xA000, Name("Red")) + Chunk(0xA010, Chunk(0x0011)))),
               "#52 [4160] TRI_LOCAL in object \"Box\": a body of 0 bytes is shorter than the 48 bytes of its payload: dropped [short-body]\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": what it holds was repaired: length 56 to 50\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": warning: no faces left in mesh \"Box\"\n"
               "#16 [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 66 to 60\n"
               "#6E [11] COLOR_24 in material \"Red\": a body of 0 bytes is shorter than the 3 bytes of its payload: dropped [short-body]\n"
               "#68 [a010] COLOR_AMBIENT in material \"Red\": no value left in it: dropped\n"
               "#58 [afff] MAT_BLOCK \"Red\": what it holds was repaired: length 28 to 16\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 100 to 82\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 116 to 98\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Scene(Object(Vertices(3)) + Chunk(0xAFFF, Chunk(0xA000, Name("Red"))))}
));

// One wrong length weighed against its neighbours: a parent too short for a sound child and
// what soundly follows it is extended, a chunk running past its parent is shrunk to its sound
// children; where no sound chain vouches for another length, the chunk goes as before.
const Bytes kRootBody = Chunk(0x0002, I32(3)) + Chunk(0x3D3D, Object(kMesh));
// An object's body without its header, 4 bytes of name and 102 of mesh, so that a case can put a
// header with a wrong length before it. The length that fits is 6 + 106 = 112, the value the
// repair has to find again. kRootBody serves the root in the same way, with 128 bytes and a right
// length of 134.
const Bytes kObjectBody = Name("Box") + Chunk(0x4100, kMesh);

// Seven chunks of a material, 84 bytes, after its specular colour block.
const Bytes kPercent = Chunk(0x0030, U16(30));
const Bytes kSpecularSiblings = Chunk(0xA041, kPercent) + Chunk(0xA050, kPercent) + Chunk(0xA052, kPercent) +
                                Chunk(0xA053, kPercent) + Chunk(0xA084, kPercent) + Chunk(0xA087, F32(1)) + Chunk(0xA08A) +
                                Chunk(0xA081);
const Bytes kShortVertices = ChunkWithLength(0x4110, 8, U16(3));
const Bytes kAfterShortVertices = Chunk(0x4170, Bytes(30, 'z'));
const Bytes kOneVertex = Chunk(0x4110, U16(1) + Bytes(12, 'v'));
const Bytes kLamp = Name("Lamp") + Chunk(0x4600, Floats({1, 2, 3}));
const Bytes kAfterLamp = Chunk(0x0041, Bytes(10, 'z'));
const Bytes kColour = Chunk(0x0011, Bytes("\xFF\0\0", 3));
const Bytes kRed = Chunk(0xA000, Name("Red"));

INSTANTIATE_TEST_SUITE_P(Weighed, Repair, testing::Values(
    RepairCase{"RootTooShortForItsChild", ChunkWithLength(0x4D4D, 30, kRootBody),
               "#0 [4d4d] MAIN3DS: length 30 is too small for its 2 sound children: set to 134\n", kSound},
    RepairCase{"RootEndingBetweenItsChildren", ChunkWithLength(0x4D4D, 16, kRootBody),
               "#0 [4d4d] MAIN3DS: length 16 is too small for its 2 sound children: set to 134\n", kSound},
    RepairCase{"MeshTooShortForItsFaceList", Scene(Chunk(0x4000, Name("Box") + ChunkWithLength(0x4100, 70, kMesh))),
               "#20 [4100] OBJ_TRIMESH in object \"Box\": length 70 is too small for its 2 sound children: set to 102\n", kSound},
    RepairCase{"ObjectRunningPastItsParent", Scene(ChunkWithLength(0x4000, 0xFFFF, kObjectBody) + kMaterial),
               "#16 [4000] EDIT_OBJECT: length 65535 is too big for its 1 sound child: set to 112\n", Scene(Object(kMesh) + kMaterial)},
    RepairCase{"ObjectOfLengthZero", Scene(ChunkWithLength(0x4000, 0, kObjectBody) + kMaterial),
               "#16 [4000] EDIT_OBJECT: length 0 is too small for its 1 sound child: set to 112\n", Scene(Object(kMesh) + kMaterial)},
    // The editor's length garbage, past its root: its children end at the root's end, a chunk of
    // the writer's own among them (an id no table names), which readers pass over as the walk does.
    RepairCase{"EditorRunningPastItsRootWithAWritersOwnChunk",
               Chunk(0x4D4D, Chunk(0x0002, I32(3)) + ChunkWithLength(0x3D3D, 0x01000000, Chunk(0xAFA1, "writer") + Object(kMesh))),
               "#10 [3d3d] EDIT3DS: length 16777216 is too big for its 1 sound child: set to 130\n",
               Scene(Chunk(0xAFA1, "writer") + Object(kMesh))},
    // The object's length too long, inside its parent: it takes the material after it, which
    // cannot be an object's, until the walk meets the fault its end makes.
    RepairCase{"ObjectTakingItsNeighbour", Scene(ChunkWithLength(0x4000, 112 + 20, kObjectBody) + kMaterial),
               "#16 [4000] EDIT_OBJECT: length 132 is too big for its 1 sound child: set to 112\n", Scene(Object(kMesh) + kMaterial)},
    // The face array: 2 faces in a face list of length 20 (too short for them), its sub-chunks after
    // them up to the mesh's end.
    RepairCase{"FaceListTooShortForItsFaces", Scene(Object(Vertices(3) + ChunkWithLength(0x4120, 20, Faces(2, kGroup + kSmooth).substr(6)))),
               "#52 [4120] TRI_FACELIST in object \"Box\": length 20 is too small for its 2 faces and 2 sound children: set to 52\n", kSound},
    // 40 faces listed, 23 there, then 4 stray bytes, then a smoothing list, in a cut root: no length
    // of the face list takes the list in as its sub-chunk, which would begin before its 40 faces
    // end; the faces are lowered to those there, and the list stays where it is.
    RepairCase{"FacesThatDoNotFitTakeInNoSibling",
               ChunkWithLength(0x4D4D, 1000, ChunkWithLength(0x4120, 196, Faces(23).substr(6).replace(0, 2, U16(40)) + Bytes(4, '\0')) +
                                                  Chunk(0x4150, Bytes(48, '\1'))),
               "#6 [4120] TRI_FACELIST: 40 faces of 8 bytes do not fit in its body: count 40 lowered to 23, length 196 to 192\n"
               "#0 [4d4d] MAIN3DS: cut by the file's end: length 1000 to 252\n",
               Chunk(0x4D4D, Faces(23) + Chunk(0x4150, Bytes(48, '\1')))},
    // Cut after the last face's three corners: the face is kept, its flags word lost with the cut.
    RepairCase{"CutAfterAFacesCorners", Cut(kSound, 96),
               "#52 [4120] TRI_FACELIST in object \"Box\": cut by the file's end: count 2 lowered to 1, length 52 to 16, its sub-chunks dropped, the last face's flags, cut, set to 0\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": cut by the file's end: length 102 to 66\n"
               "#16 [4000] EDIT_OBJECT \"Box\": cut by the file's end: length 112 to 76\n"
               "#10 [3d3d] EDIT3DS: cut by the file's end: length 118 to 82\n"
               "#0 [4d4d] MAIN3DS: cut by the file's end: length 134 to 98\n",
               Scene(Object(Vertices(3) + Chunk(0x4120, U16(1) + U16(0) + U16(1) + U16(2) + U16(0)))) },
    // Cut after the low byte of its third corner: in a mesh of at most 256 vertices the high
    // byte can only be 0, and the face is kept too.
    RepairCase{"CutAfterACornersLowByte", Cut(kSound, 95),
               "#52 [4120] TRI_FACELIST in object \"Box\": cut by the file's end: count 2 lowered to 1, length 52 to 16, its sub-chunks dropped, the last face's third corner, cut after its low byte, completed with 0 (its mesh has 3 vertices) and its flags set to 0\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": cut by the file's end: length 102 to 66\n"
               "#16 [4000] EDIT_OBJECT \"Box\": cut by the file's end: length 112 to 76\n"
               "#10 [3d3d] EDIT3DS: cut by the file's end: length 118 to 82\n"
               "#0 [4d4d] MAIN3DS: cut by the file's end: length 134 to 98\n",
               Scene(Object(Vertices(3) + Chunk(0x4120, U16(1) + U16(0) + U16(1) + U16(2) + U16(0)))) },
    // A colour that runs past its block, ending where the seventh of the material's chunks after
    // the block ends: a length of the block that held the colour would take in chunks the walk
    // read in their place, as bytes of the colour. The colour goes, and the chunks stay.
    RepairCase{"NoWeighedLengthTakesInASoundSibling",
               ChunkWithLength(0x4D4D, 300, ChunkWithLength(0xAFFF, 294, ChunkWithLength(0xA030, 15, Header(0x0011, 95) + "\1\2\3") + kSpecularSiblings)),
               "#12 [11] COLOR_24: length 95 exceeds the 9 bytes left in its parent: dropped, with all that follows it in its parent (9 bytes in all)\n"
               "#C [a030] COLOR_SPECULAR: no value left in it: dropped [empty-value]\n"
               "#6 [afff] MAT_BLOCK: cut by the file's end: length 294 to 98\n"
               "#0 [4d4d] MAIN3DS: cut by the file's end: length 300 to 104\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Chunk(0x4D4D, Chunk(0xAFFF, kSpecularSiblings))},
    // A vertex list too short for its count, whose vertices would end where the sound chunk after
    // it ends: that chunk is no vertex.
    RepairCase{"NoArrayTakesInASoundSibling", Scene(Object(kShortVertices + kAfterShortVertices + Faces(1))),
               "#26 [4110] TRI_VERTEXLIST in object \"Box\": 3 elements of 12 bytes do not fit in its body: count 3 lowered to 0\n"
               "#52 [4120] TRI_FACELIST in object \"Box\": its mesh has no vertices left: dropped\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": what it holds was repaired: length 66 to 50\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": warning: no faces left in mesh \"Box\"\n"
               "#16 [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 76 to 60\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 82 to 66\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 98 to 82\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Scene(Object(Chunk(0x4110, U16(0)) + kAfterShortVertices))},
    // A leaf that runs past its material up to the file's end, over the object after the
    // material, which the file's end cuts: the walk reads that object in its place all the
    // same, and its whole vertex list in it, which no length of the material takes in.
    RepairCase{"NoWeighedLengthTakesInWhatTheFileEndCuts",
               ChunkWithLength(0x4D4D, 300, ChunkWithLength(0x3D3D, 294, ChunkWithLength(0xAFFF, 24, Chunk(0xA000, Name("M")) + Header(0x5FBF, 50) + Bytes(4, '\0')) +
                                                                      ChunkWithLength(0x4000, 200, Name("Box") + ChunkWithLength(0x4100, 190, kOneVertex + "ffff")))),
               "#1A [5fbf] <unknown> in material \"M\": length 50 exceeds the 10 bytes left in its parent: dropped, with all that follows it in its parent (10 bytes in all)\n"
               "#C [afff] MAT_BLOCK \"M\": what it holds was repaired: length 24 to 14\n"
               "#48 in object \"Box\": cut by the file's end: 4 bytes of a 6-byte header: dropped\n"
               "#2E [4100] OBJ_TRIMESH in object \"Box\": cut by the file's end: length 190 to 26\n"
               "#2E [4100] OBJ_TRIMESH in object \"Box\": warning: no faces left in mesh \"Box\"\n"
               "#24 [4000] EDIT_OBJECT \"Box\": cut by the file's end: length 200 to 36\n"
               "#6 [3d3d] EDIT3DS: cut by the file's end: length 294 to 56\n"
               "#0 [4d4d] MAIN3DS: cut by the file's end: length 300 to 62\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0xAFFF, Chunk(0xA000, Name("M"))) + Chunk(0x4000, Name("Box") + Chunk(0x4100, kOneVertex))))},
    // An object inside an object, running past it to its parent's end: a shorter length of the
    // outer object would put the inner one where the walk reads a sound chunk after the outer.
    RepairCase{"NoWeighedLengthPutsAChunkOverASoundOne",
               Chunk(0x4D4D, Chunk(0x3D3D, ChunkWithLength(0x4000, 61, kLamp + Header(0x4000, 53) + Bytes(26, 'q')) + kAfterLamp + Bytes(5, '\0'))),
               "#29 [4000] EDIT_OBJECT in object \"Lamp\": length 53 exceeds the 32 bytes left in its parent: dropped, with all that follows it in its parent (32 bytes in all)\n"
               "#C [4000] EDIT_OBJECT \"Lamp\": what it holds was repaired: length 61 to 29\n"
               "#59: 5 bytes left where a 6-byte header is expected (slack): dropped\n"
               "#6 [3d3d] EDIT3DS: what it holds was repaired: length 88 to 51\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 94 to 57\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x4000, kLamp) + kAfterLamp))},
    // A colour block too long for its colour, holding a material's shininess and then a name
    // without its 0, before the material's own name: a length of the block that ended before
    // the shininess would put the broken name before the sound one, and the walk would stop at
    // it. The name is ended where it stands, and the material's name stays.
    RepairCase{"NoWeighedLengthPutsABrokenNameBeforeASoundOne",
               Scene(Chunk(0xAFFF, ChunkWithLength(0xA010, 39, kColour + Chunk(0xA040, kPercent) + Chunk(0xA000, "BBBB")) + kRed)),
               "#39 [a000] MAT_NAME: the name has no 0 before the chunk's end: ended with a 0 at #42, its last byte given up\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Scene(Chunk(0xAFFF, ChunkWithLength(0xA010, 39, kColour + Chunk(0xA040, kPercent) + Chunk(0xA000, Name("BBB"))) + kRed))},
    // The same where the name without its 0 is the chunk out of its place.
    RepairCase{"NoWeighedLengthMovesABrokenNameBeforeASoundOne",
               Scene(Chunk(0xAFFF, ChunkWithLength(0xA010, 25, kColour + Chunk(0xA000, "BBBB")) + kRed)),
               "#2B [a000] MAT_NAME: the name has no 0 before the chunk's end: ended with a 0 at #34, its last byte given up\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Scene(Chunk(0xAFFF, ChunkWithLength(0xA010, 25, kColour + Chunk(0xA000, Name("BBB"))) + kRed))},
    // The same where a chunk inside the shininess is broken first: the name without its 0 is
    // found after that fault.
    RepairCase{"NoWeighedLengthPutsABrokenNameBeforeASoundOneAfterAFault",
               Scene(Chunk(0xAFFF, ChunkWithLength(0xA010, 39, kColour + Chunk(0xA040, Header(0x0031, 0x7FFF) + "xx") + Chunk(0xA000, "BBBB")) + kRed)),
               "#31 [31] FLOAT_PERCENTAGE: length 32767 exceeds the 8 bytes left in its parent: dropped, with all that follows it in its parent (8 bytes in all)\n"
               "#2B [a040] MAT_SHININESS: no value left in it: dropped [empty-value]\n"
               "#39 [a000] MAT_NAME: the name has no 0 before the chunk's end: ended with a 0 at #42, its last byte given up\n"
               "#1C [a010] COLOR_AMBIENT: what it holds was repaired: length 39 to 25\n"
               "#16 [afff] MAT_BLOCK \"Red\": what it holds was repaired: length 55 to 41\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 61 to 47\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 77 to 63\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Scene(Chunk(0xAFFF, ChunkWithLength(0xA010, 25, kColour + Chunk(0xA000, Name("BBB"))) + kRed))},
    // A material whose name has no 0, followed by a material's name and colour out of their
    // place: a length of the material that took them in would put them behind its broken name,
    // where the walk of the mended file would stop. They stay where they are.
    RepairCase{"NoWeighedLengthPutsSoundChunksBehindABrokenOne",
               Scene(Chunk(0xAFFF, Chunk(0xA000, "BBBB")) + kRed + Chunk(0xA010, kColour) +
                     Chunk(0x4000, Name("Box") + Header(0x4100, 100) + "xxxx")),
               "#1C [a000] MAT_NAME: the name has no 0 before the chunk's end: ended with a 0 at #25, its last byte given up\n"
               "#49 [4100] OBJ_TRIMESH in object \"Box\": length 100 exceeds the 10 bytes left in its parent: dropped, with all that follows it in its parent (10 bytes in all)\n"
               "#3F [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 20 to 10\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 67 to 57\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 83 to 73\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Scene(Chunk(0xAFFF, Chunk(0xA000, Name("BBB"))) + kRed + Chunk(0xA010, kColour) + Chunk(0x4000, Name("Box")))},
    // Stray bytes after the mesh: nothing vouches for another length, and the object goes.
    RepairCase{"NoSoundChainToWeigh", Scene(ChunkWithLength(0x4000, 0xFFFF, kObjectBody + "xxx") + kMaterial),
               "#16 [4000] EDIT_OBJECT: length 65535 exceeds the 146 bytes left in its parent: dropped, with all that follows it in its parent (146 bytes in all)\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 152 to 6\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 168 to 22\n"
               "warning: no faces in the copy: importers refuse a file without faces\n", Scene("")}
));


// A leaf's length weighed against its payload's layout: where the layout's end begins a sound
// chain of its siblings up to its parent's end, and its own length does not, the layout's length
// is taken, and nothing of what follows is lost.
Bytes Track(uint16_t id, const Bytes& value, int32_t length = 0)
{
    const Bytes body = U16(0) + Bytes(8, '\0') + I32(1) + I32(0) + U16(0) + value;
    return length ? ChunkWithLength(id, length, body) : Chunk(id, body);
}
Bytes TrackNode(const Bytes& position)
{
    return Chunk(0xB002, Chunk(0xB030, U16(0)) + Chunk(0xB010, Name("Box") + U16(0) + U16(0) + U16(0xFFFF)) + position +
                             Track(0xB021, Floats({0, 0, 0, 1})) + Track(0xB022, Floats({1, 1, 1})));
}
Bytes WithKeyframer(const Bytes& node) { return Chunk(0x4D4D, kSound.substr(6) + Chunk(0xB000, node)); }
const Bytes kPosition = Track(0xB020, Floats({1, 2, 3}));
const Bytes kDummyNode = Chunk(0xB002, Chunk(0xB030, U16(1)) + Chunk(0xB010, Name("$$$DUMMY") + U16(0) + U16(0) + U16(0xFFFF)));
const Bytes kVertexBody = U16(3) + Bytes(36, 'v');
// The file as a text-mode transfer leaves it: each LF byte as CR LF, or each CR LF as LF.
Bytes CrLf(const Bytes& bytes)
{
    Bytes out;
    for (char byte : bytes)
        out += byte == '\n' ? Bytes("\r\n") : Bytes(1, byte);
    return out;
}
Bytes Lf(const Bytes& bytes)
{
    Bytes out;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
            out += bytes[i];
    return out;
}
// A scene whose vertices hold a CR LF pair.
const Bytes kWithCrLf = Scene(Object(Chunk(0x4110, U16(3) + Bytes(8, 'v') + "\r\n" + Bytes(26, 'v')) + Faces(2, kGroup + kSmooth)));

INSTANTIATE_TEST_SUITE_P(Layout, Repair, testing::Values(
    RepairCase{"VertexListOneByteLong", Scene(Object(ChunkWithLength(0x4110, 45, kVertexBody) + Faces(2, kGroup + kSmooth))),
               "#26 [4110] TRI_VERTEXLIST in object \"Box\": length 45 is too big for its 3 vertices, before a sound chain of 1 chunk, TRI_FACELIST: set to 44\n",
               kSound},
    // Its vertices do not fit: the array's own evidence, which comes first, says the same.
    RepairCase{"VertexListOneByteShort", Scene(Object(ChunkWithLength(0x4110, 43, kVertexBody) + Faces(2, kGroup + kSmooth))),
               "#26 [4110] TRI_VERTEXLIST in object \"Box\": length 43 is too small for its 3 vertices: set to 44\n",
               kSound},
    RepairCase{"PositionTrackOneByteLong", WithKeyframer(TrackNode(Track(0xB020, Floats({1, 2, 3}), 39))),
               "#AA [b020] position track in node \"Box\": length 39 is too big for its 1 key, before a sound chain of 2 chunks from rotation track on: set to 38\n",
               WithKeyframer(TrackNode(kPosition))},
    RepairCase{"PositionTrackOneByteShort", WithKeyframer(TrackNode(Track(0xB020, Floats({1, 2, 3}), 37))),
               "#AA [b020] position track in node \"Box\": length 37 is too small for its 1 key, before a sound chain of 2 chunks from rotation track on: set to 38\n",
               WithKeyframer(TrackNode(kPosition))},
    // The last track of a node one byte short: the byte left is no header, and the track's keys
    // end where its node does.
    RepairCase{"ScaleTrackOneByteShortAtItsNodesEnd",
               WithKeyframer(Chunk(0xB002, Chunk(0xB030, U16(0)) + Chunk(0xB010, Name("Box") + U16(0) + U16(0) + U16(0xFFFF)) +
                                               Track(0xB022, Floats({1, 1, 1}), 37)) + kDummyNode),
               "#AA [b022] scale track in node \"Box\": length 37 is too small for its 1 key, which end where its parent does: set to 38\n",
               WithKeyframer(Chunk(0xB002, Chunk(0xB030, U16(0)) + Chunk(0xB010, Name("Box") + U16(0) + U16(0) + U16(0xFFFF)) +
                                               Track(0xB022, Floats({1, 1, 1}))) + kDummyNode)},
    // The node header runs past its node, over the pivot after it: its layout ends where the pivot
    // begins.
    RepairCase{"NodeHeaderPastItsNode",
               WithKeyframer(Chunk(0xB002, ChunkWithLength(0xB010, 99, Name("Box") + U16(0) + U16(0) + U16(0xFFFF)) +
                                               Chunk(0xB013, Floats({0, 0, 0})))),
               "#92 [b010] OBJ_PARAM: length 99 is too big for its 16 bytes by its layout, before a sound chain of 1 chunk, OBJ_PIVOT: set to 16\n",
               WithKeyframer(Chunk(0xB002, Chunk(0xB010, Name("Box") + U16(0) + U16(0) + U16(0xFFFF)) + Chunk(0xB013, Floats({0, 0, 0}))))},
    RepairCase{"VersionLongerThanItsValue",
               Chunk(0x4D4D, ChunkWithLength(0x0002, 11, I32(3)) + Chunk(0x3D3D, Object(kMesh))),
               "#6 [2] VERSION: length 11 is too big for its 10 bytes by its layout, before a sound chain of 1 chunk, EDIT3DS: set to 10\n",
               kSound},
    // Every LF byte became CR LF: the file without them is the file as it was written.
    RepairCase{"TextModeTransferUndone", CrLf(kSound),
               "#8: a text-mode transfer: the 1 byte past the root's end is the 1 CR byte put before an LF byte, and the file without it is whole: the 1 CR byte before an LF byte removed\n",
               kSound},
    // A CR LF pair of the file's own becomes CR CR LF, and comes back.
    RepairCase{"TextModeTransferOfACrLfPair", CrLf(kWithCrLf),
               "#8: a text-mode transfer: the 2 bytes past the root's end are the 2 CR bytes put before LF bytes, and the file without them is whole: the 2 CR bytes before LF bytes removed\n",
               kWithCrLf},
    // As many bytes past the root as CR LF pairs in it, but the file without their CR bytes is
    // not whole (the pair is a chunk's id): no transfer, and the bytes after the root go.
    RepairCase{"TrailingBytesAsManyAsItsCrLfPairs", Chunk(0x4D4D, Chunk(0x0A0D, "abcd")) + "x",
               "#10: 1 byte after the root's end: dropped\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Chunk(0x4D4D, Chunk(0x0A0D, "abcd"))},
    // Every CR LF became LF: the file is short, its structure breaks inside, and no CR LF pair is
    // left. Said as the likely cause; the bytes are not guessed.
    RepairCase{"CrTakenFromBeforeLf", Lf(kWithCrLf),
               "#52 [3441] <unknown> in object \"Box\": length 33554432 exceeds the 52 bytes left in its parent: dropped, with all that follows it in its parent (51 bytes in all)\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": cut by the file's end: length 102 to 50\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": warning: no faces left in mesh \"Box\"\n"
               "#16 [4000] EDIT_OBJECT \"Box\": cut by the file's end: length 112 to 60\n"
               "#10 [3d3d] EDIT3DS: cut by the file's end: length 118 to 66\n"
               "#0 [4d4d] MAIN3DS: cut by the file's end: length 134 to 82\n"
               "#8: warning: likely a text-mode transfer that took a CR from before LF bytes: the root misses 1 byte, the file holds 2 LF bytes and no CR LF pair, and its structure breaks after the first of them; which lost a CR is not known\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Scene(Object(Chunk(0x4110, U16(3) + Bytes(8, 'v') + "\n" + Bytes(26, 'v') + " ")))},
    // A map file name whose 0 the body does not hold: readers read on past it. The name is its
    // layout's last field, and its last byte becomes the 0.
    RepairCase{"MapFileNameWithoutItsZero",
               Scene(Chunk(0xAFFF, Chunk(0xA000, Name("Red")) + Chunk(0xA200, Chunk(0xA300, "brick.png"))) + Object(kMesh)),
               "#2C [a300] MAP_FILENAME in material \"Red\": its name has no 0 before the body's end: ended with a 0 at #3A, its last byte given up [leaf-size]\n",
               Scene(Chunk(0xAFFF, Chunk(0xA000, Name("Red")) + Chunk(0xA200, Chunk(0xA300, Name("brick.pn")))) + Object(kMesh))},
    // What the layout's end holds is no sound chain to its parent's end: nothing to weigh by.
    RepairCase{"NoChainAtTheLayoutsEnd", Scene(Object(ChunkWithLength(0x4110, 45, kVertexBody) + "xxxx" + Faces(2, kGroup + kSmooth))),
               "#53 [7878] <unknown> in object \"Box\": length 876683384 exceeds the 55 bytes left in its parent: dropped, with all that follows it in its parent (55 bytes in all)\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": what it holds was repaired: length 106 to 51\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": warning: no faces left in mesh \"Box\"\n"
               "#16 [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 116 to 61\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 122 to 67\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 138 to 83\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Scene(Object(ChunkWithLength(0x4110, 45, kVertexBody + "x")))}
));

// What the checks find wrong in a mesh and the repair mends, each line with the check's id: the
// faces that name no vertex of their mesh go and their face list's groups and smoothing follow,
// a group's face past its list goes, a smoothing list gets a word per face, a float that is not
// finite becomes 0.
Bytes Face(uint16_t a, uint16_t b, uint16_t c) { return U16(a) + U16(b) + U16(c) + U16(7); }
// Like kGroup, but with face numbers of the case's choosing, in the order given, since the repair
// must keep the order of the entries that stay. The numbers may point past the face list; that is
// what GroupFacePastItsList is for. An empty list gives a group of 10 bytes with count 0, the form
// a group is left in when all its faces are gone.
Bytes Group(std::initializer_list<uint16_t> faces)
{
    Bytes entries;
    for (uint16_t face : faces)
        entries += U16(face);
    // The count comes from the list itself, so a group made here agrees with its own length and
    // any fault in it lies in the numbers. The cast is needed because size() is wider than the
    // 16-bit count in the file.
    return Chunk(0x4130, Name("M") + U16(static_cast<uint16_t>(faces.size())) + entries);
}
// The bad face is the middle one, so dropping it has to move the one after it from number 2 to
// number 1. The first and last differ in corner order, so the bytes of the copy show which two
// were kept. The fault depends on the mesh: corner 5 is past a mesh of 3 vertices.
const Bytes kThreeFaces = Face(0, 1, 2) + Face(0, 1, 5) + Face(2, 1, 0);
// Goes into the input as bytes, and the copy is compared as bytes too, so it does not matter that
// a NaN is unequal to itself.
const float kNan = std::numeric_limits<float>::quiet_NaN();
// Used with both signs, as both count as not finite; the report writes the negative one as
// -Infinity.
const float kInf = std::numeric_limits<float>::infinity();

// Dropping a face reaches into its list's sub-chunks. With faces 0, 1, 2 and face 1 dropped, group
// {0, 1, 2} loses its entry 1 and has 2 renumbered to 1, and the words 1, 2, 4 become 1, 4. A
// smoothing list that is short is padded against the old numbering before words are dropped: the
// lone 6 of three faces ends as 6, 0. Several faults of one kind in a chunk share a line, which
// names the first and counts the others. Vertices may follow the faces, so
// FacesWithAVertexListOfNone is judged only at the mesh's end.
INSTANTIATE_TEST_SUITE_P(Mends, Repair, testing::Values(
    RepairCase{"FacePastTheVerticesRenumbersItsList",
               Scene(Object(Vertices(3) + Chunk(0x4120, U16(3) + kThreeFaces + Group({0, 1, 2}) + Chunk(0x4150, I32(1) + I32(2) + I32(4))))),
               "#52 [4120] TRI_FACELIST in object \"Box\": face 1 names vertex 5, past the 3 vertices of its mesh: dropped, count 3 lowered to 2 [face-vertex]\n"
               "#72 [4130] TRI_MATERIAL in object \"Box\": its face list dropped 1 face: the 1 entry naming it dropped, the rest renumbered: count 3 lowered to 2, length 16 to 14 [face-vertex]\n"
               "#82 [4150] TRI_SMOOTH in object \"Box\": its face list dropped 1 face: the words of the dropped faces dropped, length 18 to 14 [face-vertex]\n"
               "#52 [4120] TRI_FACELIST in object \"Box\": what it holds was repaired: length 66 to 52\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": what it holds was repaired: length 116 to 102\n"
               "#16 [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 126 to 112\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 132 to 118\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 148 to 134\n",
               Scene(Object(Vertices(3) + Chunk(0x4120, U16(2) + Face(0, 1, 2) + Face(2, 1, 0) + Group({0, 1}) + Chunk(0x4150, I32(1) + I32(4)))))},
    RepairCase{"GroupFacePastItsList", Scene(Object(Vertices(3) + Faces(2, Group({1, 7, 0, 9})))),
               "#6A [4130] TRI_MATERIAL in object \"Box\": entry 1 names face 7, past the 2 faces of its face list (and 1 more entry): those entries dropped from the group: count 4 lowered to 2, length 18 to 14 [group-face]\n"
               "#52 [4120] TRI_FACELIST in object \"Box\": what it holds was repaired: length 42 to 38\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": what it holds was repaired: length 92 to 88\n"
               "#16 [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 102 to 98\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 108 to 104\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 124 to 120\n",
               Scene(Object(Vertices(3) + Faces(2, Group({1, 0}))))},
    RepairCase{"EveryFacePastTheVertices", Scene(Object(Vertices(2) + Faces(2, Group({0, 1}) + kSmooth))),
               "#46 [4120] TRI_FACELIST in object \"Box\": face 0 names vertex 2, past the 2 vertices of its mesh (and 1 more face): those faces dropped, count 2 lowered to 0 [face-vertex]\n"
               "#5E [4130] TRI_MATERIAL in object \"Box\": its face list dropped 2 faces: the 2 entries naming them dropped: count 2 lowered to 0, length 14 to 10 [face-vertex]\n"
               "#6C [4150] TRI_SMOOTH in object \"Box\": its face list dropped 2 faces: no face left for it: dropped [face-vertex]\n"
               "#46 [4120] TRI_FACELIST in object \"Box\": what it holds was repaired: length 52 to 18\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": what it holds was repaired: length 90 to 56\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": warning: no faces left in mesh \"Box\"\n"
               "#16 [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 100 to 66\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 106 to 72\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 122 to 88\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Scene(Object(Vertices(2) + Faces(0, Group({})))) },
    RepairCase{"SmoothingShortOfItsFaces", Scene(Object(Vertices(3) + Chunk(0x4120, U16(3) + kThreeFaces + Chunk(0x4150, I32(6))))),
               "#52 [4120] TRI_FACELIST in object \"Box\": face 1 names vertex 5, past the 3 vertices of its mesh: dropped, count 3 lowered to 2 [face-vertex]\n"
               "#72 [4150] TRI_SMOOTH in object \"Box\": 4 bytes for the 3 faces of its face list: padded with 0 (no group) for 1 face, length 10 to 14 [smoothing-count]\n"
               "#52 [4120] TRI_FACELIST in object \"Box\": what it holds was repaired: length 42 to 38\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": what it holds was repaired: length 92 to 88\n"
               "#16 [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 102 to 98\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 108 to 104\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 124 to 120\n",
               Scene(Object(Vertices(3) + Chunk(0x4120, U16(2) + Face(0, 1, 2) + Face(2, 1, 0) + Chunk(0x4150, I32(6) + I32(0)))))},
    // Its one word is the one face left's: nothing of the list changes, and no line says so.
    RepairCase{"SmoothingRightOnceTheFacesAreDropped",
               Scene(Object(Vertices(3) + Chunk(0x4120, U16(3) + Face(0, 1, 2) + Face(0, 1, 5) + Face(2, 1, 7) + Chunk(0x4150, I32(6))))),
               "#52 [4120] TRI_FACELIST in object \"Box\": face 1 names vertex 5, past the 3 vertices of its mesh (and 1 more face): those faces dropped, count 3 lowered to 1 [face-vertex]\n"
               "#52 [4120] TRI_FACELIST in object \"Box\": what it holds was repaired: length 42 to 26\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": what it holds was repaired: length 92 to 76\n"
               "#16 [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 102 to 86\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 108 to 92\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 124 to 108\n",
               Scene(Object(Vertices(3) + Chunk(0x4120, U16(1) + Face(0, 1, 2) + Chunk(0x4150, I32(6)))))},
    // Two words for three faces, the second face's 0 dropped with it and the third's padded with
    // 0: the list's bytes come out as they were, and no line says it changed.
    RepairCase{"SmoothingWordsComeOutAsTheyWere",
               Scene(Object(Vertices(3) + Chunk(0x4120, U16(3) + kThreeFaces + Chunk(0x4150, I32(6) + I32(0))))),
               "#52 [4120] TRI_FACELIST in object \"Box\": face 1 names vertex 5, past the 3 vertices of its mesh: dropped, count 3 lowered to 2 [face-vertex]\n"
               "#52 [4120] TRI_FACELIST in object \"Box\": what it holds was repaired: length 46 to 38\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": what it holds was repaired: length 96 to 88\n"
               "#16 [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 106 to 98\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 112 to 104\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 128 to 120\n",
               Scene(Object(Vertices(3) + Chunk(0x4120, U16(2) + Face(0, 1, 2) + Face(2, 1, 0) + Chunk(0x4150, I32(6) + I32(0)))))},
    // Five faces listed, two there, the second past the mesh's vertices, then a smoothing list:
    // the list goes with the faces after the first, and the line says so.
    RepairCase{"SubChunksAfterAFacePastTheVertices",
               Scene(Object(Vertices(3) + Chunk(0x4120, U16(5) + Face(0, 1, 2) + Face(0, 1, 9) + kSmooth))),
               "#52 [4120] TRI_FACELIST in object \"Box\": 5 faces of 8 bytes do not fit in its body: count 5 lowered to 1, length 38 to 16, its sub-chunks dropped\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": what it holds was repaired: length 88 to 66\n"
               "#16 [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 98 to 76\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 104 to 82\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 120 to 98\n",
               Scene(Object(Vertices(3) + Chunk(0x4120, U16(1) + Face(0, 1, 2)))) },
    RepairCase{"NonFiniteFloats",
               Scene(Object(Chunk(0x4110, U16(3) + Floats({1, kNan, kInf}) + Floats({1, 2, 3}) + Floats({4, 5, 6})) + Chunk(0x4140, U16(2) + Floats({0, 0, -kInf, 1})) + Faces(1))),
               "#26 [4110] TRI_VERTEXLIST in object \"Box\": vertex 0 has y = NaN (and 1 more float): set to 0 [non-finite]\n"
               "#52 [4140] TRI_MAPPINGCOORS in object \"Box\": mapping coordinate 1 has u = -Infinity: set to 0 [non-finite]\n",
               Scene(Object(Chunk(0x4110, U16(3) + Floats({1, 0, 0}) + Floats({1, 2, 3}) + Floats({4, 5, 6})) + Chunk(0x4140, U16(2) + Floats({0, 0, 0, 1})) + Faces(1)))},
    // Faces that come with no vertex to name: the mesh goes, as it closes.
    RepairCase{"FacesWithAVertexListOfNone", Scene(Object(Faces(2, kSmooth) + Vertices(0))),
               "#20 [4100] OBJ_TRIMESH in object \"Box\": its 2 faces have a vertex list of none: dropped [faces-without-vertices]\n"
               "#16 [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 62 to 10\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 68 to 16\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 84 to 32\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Scene(Chunk(0x4000, Name("Box")))},
    // Readers take a block's first chunk as its value: here another block, which goes with it.
    RepairCase{"ColourBlockWithNoValue", Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0xAFFF, Chunk(0xA000, Name("Red")) + Chunk(0xA020, kAmbient)))),
               "#1C [a020] COLOR_DIFFUSE in material \"Red\": it holds no colour chunk: dropped [empty-value]\n"
               "#C [afff] MAT_BLOCK \"Red\": what it holds was repaired: length 37 to 16\n"
               "#6 [3d3d] EDIT3DS: what it holds was repaired: length 43 to 22\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 49 to 28\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0xAFFF, Chunk(0xA000, Name("Red")))))}
));

// A container's id with one bit or byte off, its body that container's: the id is restored, and
// the copy is the file before the flip. Two at once take two passes, the inner one found once
// the outer one is a container again.
Bytes WithId(Bytes chunk, uint16_t id)
{
    chunk[0] = static_cast<char>(id & 0xFF);
    chunk[1] = static_cast<char>(id >> 8);
    return chunk;
}
const Bytes kEditor = Chunk(0x3D3D, Object(kMesh));

INSTANTIATE_TEST_SUITE_P(Restored, Repair, testing::Values(
    RepairCase{"FaceListAsTheLocalMatrix", Scene(Object(Vertices(3) + WithId(Faces(2, kGroup + kSmooth), 0x4160))),
               "#52 [4160] TRI_LOCAL in object \"Box\": id 4160 restored to 4120: its body is a face list of 2 faces, a material group and a smoothing list [unknown-container]\n",
               kSound},
    RepairCase{"ObjectOneBitOff", Scene(WithId(Object(kMesh), 0x4040)),
               "#16 [4040] <unknown>: id 4040 restored to 4000: its body is an EDIT_OBJECT named \"Box\" holding an OBJ_TRIMESH chunk [unknown-container]\n",
               kSound},
    RepairCase{"EditorOneBitOff", Chunk(0x4D4D, Chunk(0x0002, I32(3)) + WithId(kEditor, 0x3D7D)),
               "#10 [3d7d] <unknown>: id 3d7d restored to 3d3d: its body is an EDIT3DS holding an EDIT_OBJECT chunk [unknown-container]\n",
               kSound},
    RepairCase{"EditorAndItsFaceList",
               Chunk(0x4D4D, Chunk(0x0002, I32(3)) +
                                 WithId(Chunk(0x3D3D, Object(Vertices(3) + WithId(Faces(2, kGroup + kSmooth), 0x4160))), 0x3D7D)),
               "#10 [3d7d] <unknown>: id 3d7d restored to 3d3d: its body is an EDIT3DS holding an EDIT_OBJECT chunk [unknown-container]\n"
               "#52 [4160] TRI_LOCAL in object \"Box\": id 4160 restored to 4120: its body is a face list of 2 faces, a material group and a smoothing list [unknown-container]\n",
               kSound},
    // Faces past the mesh's vertices are no evidence of a face list: the leaf stays as it is,
    // its body too short for a local matrix.
    RepairCase{"NoFaceListPastTheVertices", Scene(Object(Vertices(2) + WithId(Faces(2, kGroup + kSmooth), 0x4160))),
               "#46 [4160] TRI_LOCAL in object \"Box\": a body of 46 bytes is shorter than the 48 bytes of its payload: dropped [short-body]\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": what it holds was repaired: length 90 to 38\n"
               "#20 [4100] OBJ_TRIMESH in object \"Box\": warning: no faces left in mesh \"Box\"\n"
               "#16 [4000] EDIT_OBJECT \"Box\": what it holds was repaired: length 100 to 48\n"
               "#10 [3d3d] EDIT3DS: what it holds was repaired: length 106 to 54\n"
               "#0 [4d4d] MAIN3DS: what it holds was repaired: length 122 to 70\n"
               "warning: no faces in the copy: importers refuse a file without faces\n",
               Scene(Object(Vertices(2)))}
));

// What the repair leaves, the checks find in its copy: each finding a warning with its place in
// the copy and its check's id, in text and JSON.
TEST(Repair, FindingsOnTheCopyAreWarnings)
{
    class CLines : public CRepairReport {
    public:
        void Add(const RepairNote& note) override { m_text += FormatNote(note) + "\n"; m_json += FormatNoteJson(note) + "\n"; }
        std::string m_text, m_json;
    } lines;
    // A name's byte past ASCII (é in the ANSI code page) is converted once, in text and JSON.
    const Bytes corners = Chunk(0x4110, U16(3) + Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}));
    const Bytes copy = Scene(Object(corners + Faces(2, Chunk(0x4130, Name("M\xE9") + U16(2) + U16(0) + U16(1)))));
    const MemoryFile file(copy);
    const int fd = open(file.Path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ReportCopyFindings(fd, ".", lines), 1);
    close(fd);
    EXPECT_EQ(lines.m_text, "the copy's #70: warning: material group of mesh \"Box\" names material \"M\xC3\xA9\", which "
                            "no material block defines [material-missing]\n");
    EXPECT_NE(lines.m_json.find("names material \\\"M\xC3\xA9\\\", which"), std::string::npos) << lines.m_json;
    EXPECT_EQ(lines.m_json.rfind("{\"format_version\": 1, \"kind\": \"warning\", \"copy_offset\": 112, "
                                 "\"check\": \"material-missing\", \"reason\": ", 0), 0u) << lines.m_json;
    // The command runs the checks only on a copy that holds a chunk they may look at: the quick
    // test must take in every id the checks do.
    for (unsigned id = 0; id <= 0xFFFF; ++id) {
        if (CCheckSink::Concerns(static_cast<WORD>(id))) {
            EXPECT_TRUE(MayConcernChecks(static_cast<WORD>(id))) << std::hex << id;
        }
    }
    EXPECT_EQ(FolderOf("models/box.3ds"), "models");
    EXPECT_EQ(FolderOf("box.3ds"), ".");
    EXPECT_EQ(FolderOf("-"), ".");
}

// What the copy holds against its input, as the summary says it.
struct HoldingsCase {
    // Given to SCOPED_TRACE, since the rows run inside one test and a failure would otherwise not
    // say which of them it came from.
    const char* name;
    // Both the counts and the byte total on the "of" side are measured on this damaged input, not
    // on the file it was before the damage.
    Bytes input;
    // The "of" numbers count what can be found in the input, not what it declares. CutInTheFaces
    // declares 4 faces, but 109 - 90 = 19 bytes hold 2 whole ones, so it says 2 of 2. In
    // ObjectTooLong the object is counted, while the mesh inside it and the material after it are
    // not, hence 0 of 0 for both. The closing words about no face being left appear in FacesLost,
    // where the input had 2, and not where it had 0.
    const char* said;
};

// A sound node of 40 bytes: its own header, kNodeHeader's 16 and a chunk of 18. In
// NodeWithoutItsHeader it stands before a node whose header is too short, so that the count reads
// 1 of 2 and the copy holds 6 + 6 + 40 = 52 bytes.
const Bytes kNode = Chunk(0xB002, kNodeHeader + Chunk(0xB013, Bytes(12, 'p')));

// One named row each, in the repair's suite and room.
const HoldingsCase kHoldings[] = {
    HoldingsCase{"Sound", Scene(Object(kMesh) + kMaterial),
                 "the copy holds 1 of 1 objects, 1 of 1 meshes, 2 of 2 faces, 1 of 1 materials, 0 of 0 nodes, 165 of 165 bytes"},
    HoldingsCase{"FacesLost", Scene(Object(kNoVertices + Faces(2, kGroup + kSmooth))),
                 "the copy holds 1 of 1 objects, 1 of 1 meshes, 0 of 2 faces, 0 of 0 materials, 0 of 0 nodes, 46 of 98 bytes; "
                 "no face of the input's 2 is left"},
    // Stray bytes after its mesh: no sound chain vouches for another length, and it goes.
    HoldingsCase{"ObjectTooLong", Scene(ChunkWithLength(0x4000, 400, Name("Box") + Chunk(0x4100, kMesh) + "xxx") + kMaterial),
                 "the copy holds 0 of 1 objects, 0 of 0 meshes, 0 of 0 faces, 0 of 0 materials, 0 of 0 nodes, 22 of 168 bytes"},
    HoldingsCase{"NodeWithoutItsHeader", Chunk(0x4D4D, Chunk(0xB000, kNode + Chunk(0xB002, Chunk(0xB010, Name("Box") + U16(0)) + Chunk(0xB013, Bytes(12, 'p'))))),
                 "the copy holds 0 of 0 objects, 0 of 0 meshes, 0 of 0 faces, 0 of 0 materials, 1 of 2 nodes, 52 of 88 bytes"},
    // A camera's node and its target's added to the keyframer: more nodes than the input's.
    HoldingsCase{"NodesAdded", Chunk(0x4D4D, Chunk(0x3D3D, Emitter("Cam", kCamera)) + Chunk(0xB000, kBoxNode)),
                 "the copy holds 1 of 1 objects, 0 of 0 meshes, 0 of 0 faces, 0 of 0 materials, 3 nodes (the input's 1 and 2 added), 232 bytes (the input's 96)"},
    // The faces the file declares beside those the copy keeps, and the whole ones where the copy
    // keeps fewer.
    HoldingsCase{"CutInTheFaces", Cut(Scene(Object(Vertices(3) + Faces(4))), 109),
                 "the copy holds 1 of 1 objects, 1 of 1 meshes, 2 of 4 faces, 0 of 0 materials, 0 of 0 nodes, 106 of 109 bytes"},
    HoldingsCase{"CutInTheFacesAfterOnePastTheVertices",
                 Cut(Scene(Object(Vertices(3) + Chunk(0x4120, U16(4) + Face(0, 1, 2) + Face(0, 1, 5) + Face(0, 1, 2) + Face(0, 1, 2)))), 109),
                 "the copy holds 1 of 1 objects, 1 of 1 meshes, 1 of 4 faces (2 whole in the input), 0 of 0 materials, 0 of 0 nodes, 98 of 109 bytes"},
};

// Checks the counting and the sentence together, by repairing real input instead of filling in
// counts by hand. A change in what the repair keeps can therefore alter these expectations as well
// as those of the suites above.
TEST(Repair, HoldingsAgainstTheInput)
{
    for (const HoldingsCase& c : kHoldings) {
        SCOPED_TRACE(c.name);
        const RepairRun run = fixture::Repair(c.input);
        // The two sizes are passed beside the counts, copy first and input second, in the same
        // order as the counts. Swapping them would give a sentence that still reads well but says
        // the wrong thing, such as 98 of 46 bytes.
        EXPECT_EQ(FormatHoldings(run.copyHolds, run.inputHolds, static_cast<LONGLONG>(run.copy.size()),
                                 static_cast<LONGLONG>(c.input.size())),
                  c.said);
    }
}

// The real models that Debian's assimp-testmodels ships, each sent through a text-mode transfer
// (every LF byte as CR LF): the copy is the model byte for byte, in one change.
TEST(Repair, TextModeTransferOfRealModels)
{
    const std::string folder = "/usr/share/assimp/models/3DS/";
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        GTEST_SKIP() << folder << " is missing (assimp-testmodels)";
    int models = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() < 4 || strcasecmp(name.c_str() + name.size() - 4, ".3ds") != 0)
            continue;
        const Bytes model = ReadFile(folder + name);
        const RepairRun run = fixture::Repair(CrLf(model));
        EXPECT_EQ(run.copy, model) << name;
        EXPECT_EQ(run.outcome, CRepairSink::REPAIRED) << name;
        EXPECT_EQ(run.report.find('\n'), run.report.size() - 1) << name << ": " << run.report;
        EXPECT_NE(run.report.find("CR bytes before LF bytes removed"), std::string::npos) << name << ": " << run.report;
        EXPECT_EQ(CheckRepair(CrLf(model)), "") << name;
        ++models;
    }
    closedir(dir);
    EXPECT_GT(models, 0);
}

// A file cut inside its root's header, or that is not 3DS: nothing to rescue, and no copy.
TEST(Repair, NothingToRescue)
{
    // Three ways to have no root: 4 bytes of a root header that needs 6, no bytes at all, and a
    // whole header's worth of bytes that do not start with the root's id. The last is given with
    // its length, because it has zeros inside that would end a plain string. CutInAHeader above is
    // the contrast: there the root itself is whole, and a copy is made.
    for (const Bytes& bytes : {Cut(kSound, 4), Bytes(), Bytes("PK\x03\x04\x14\x00\x00\x00", 8)}) {
        const RepairRun run = fixture::Repair(bytes);
        // The outcome has to be told apart from SOUND by its own value: the report is empty in
        // both cases, so a caller who looked only at the lines would take a file with no root for
        // one that needs no repair.
        EXPECT_EQ(run.outcome, CRepairSink::NO_ROOT);
        // Only the opening words are fixed, since the reason after them may differ among the three
        // inputs. The full text is printed if they do not match.
        EXPECT_EQ(run.failure.rfind("nothing to rescue: ", 0), 0u) << run.failure;
        EXPECT_EQ(run.report, "");
        // No copy means no bytes, not even an empty root chunk. CutInAVersion shows the other side
        // of the limit: with the root's header whole, a bare 6-byte root is still written.
        EXPECT_EQ(run.copy, "");
    }
}

} // namespace
