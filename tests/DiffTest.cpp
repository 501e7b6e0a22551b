// kivrel-diff: the table of comparisons its users rely on (an insertion that moves every offset is
// one change, a reordered list is moves, a damaged file's diagnostic is an item), the alignment's
// fallback on a level too far apart, and the command's status, quiet form and JSON Lines.
#include "diff/Align.h"
#include "diff/DiffPrinter.h"
#include "diff/SpoolSink.h"
#include "diff/TreeDiff.h"
#include "diff/ValueOrigin.h"
#include "reader/ChunkReader.h"
#include "tests/support/ChunkWriter.h"
#include "tests/support/DamagedFiles.h"
#include "tests/support/RepairRun.h"
#include "tests/support/Run.h"
#include "tests/support/Samples.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <random>
#include <sstream>

using namespace fixture;

namespace {

constexpr uint16_t MAIN3DS = 0x4D4D, VERSION = 0x0002, EDIT3DS = 0x3D3D, MAT_BLOCK = 0xAFFF, MAT_NAME = 0xA000,
                   EDIT_OBJECT = 0x4000, OBJ_TRIMESH = 0x4100, TRI_VERTEXLIST = 0x4110, OBJ_PARAM = 0xB010, LIGHT = 0x4600,
                   COLOR_F = 0x0010, UNKNOWN = 0x7777;

struct Scene {
    std::vector<std::string> materials = {"Red", "Green", "Blue"};
    std::vector<std::string> objects = {"Box", "Ball"};
    // Three floats a vertex, so index 4 is vertex 1's y (4 / 3 = 1, remainder 1). The tests that
    // set vertices[4] rely on this.
    std::vector<float> vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};  // of every object
    bool insertFront = false;  // an unknown chunk before everything in the editor

    Bytes Build() const
    {
        Bytes edit;
        if (insertFront)
            edit += Chunk(UNKNOWN, I32(42));
        for (const std::string& material : materials)
            edit += Chunk(MAT_BLOCK, Chunk(MAT_NAME, Name(material)));
        Bytes list = U16(static_cast<uint16_t>(vertices.size() / 3));
        for (float v : vertices)
            list += F32(v);
        for (const std::string& object : objects)
            edit += Chunk(EDIT_OBJECT, Name(object) + Chunk(OBJ_TRIMESH, Chunk(TRI_VERTEXLIST, list)));
        return Chunk(MAIN3DS, Chunk(VERSION, I32(3)) + Chunk(EDIT3DS, edit));
    }
};

// What one run reported, in the order reported. byPosition counts the calls that say a level was
// paired by position instead of aligned.
struct DiffResult {
    bool read = false;
    std::vector<Change> changes;
    int byPosition = 0;
};

// Reads the bytes through a temporary file into the caller's spool. The walk returned points at
// that spool, so the spool must outlive it. The order is fixed: open, load, finish, and only then
// take the walk's ends from the sink. The checks are EXPECT because gtest's ASSERT cannot be used
// in a function that returns a value.
SpooledWalk Spool(const Bytes& bytes, CSpool& spool, bool values)
{
    TempFile file(bytes);
    std::string reason;
    EXPECT_TRUE(spool.Open(reason)) << reason;
    CSpoolSink sink(spool, values);
    CChunkReader reader;
    reader.Load(file.Path().c_str(), sink);
    EXPECT_TRUE(spool.Finish(reason)) << reason;
    return SpooledWalk{&spool, sink.TopEnd(), sink.TopLast()};
}

// Both spools are locals declared ahead of the walks and stay alive until Run is done.
// options.values goes to the two sinks as well as to the comparison, so both sides are spooled
// alike. The changes are copied into the result as they arrive.
DiffResult Diff(const Bytes& old, const Bytes& now, DiffOptions options = {})
{
    CSpool oldSpool, newSpool;
    const SpooledWalk a = Spool(old, oldSpool, options.values), b = Spool(now, newSpool, options.values);
    DiffResult result;
    result.read = CTreeDiff(a, b, options).Run([&](const Change& change) { result.changes.push_back(change); },
                                               [&](const std::vector<std::string>&, size_t, size_t) { ++result.byPosition; });
    return result;
}

std::string Describe(const std::vector<Change>& changes)
{
    std::ostringstream text;
    for (const Change& change : changes) {
        text << ChangeKindName(change.kind) << ' ' << PathText(change.path);
        for (const FieldChange& field : change.fields) {
            if (!field.array) {
                text << " {" << field.field << ": " << field.old.text << " -> " << field.now.text << '}';
                continue;
            }
            // An array: the ranges of the elements that differ, and the counts where they do.
            text << " {" << field.field << ":";
            for (const auto& [first, last] : field.ranges)
                text << " [" << first << (last != first ? "-" + std::to_string(last) : "") << ']';
            if (field.oldCount != field.newCount)
                text << " count " << field.oldCount << " -> " << field.newCount;
            text << '}';
        }
        text << '\n';
    }
    return text.str();
}

// The values 0 to count - 1 are all distinct, and the inserted -1 equals none of them, so each old
// sibling has exactly one equal partner on the other side.
Bytes Siblings(int count, bool insertFront)
{
    Bytes edit;
    if (insertFront)
        edit += Chunk(UNKNOWN, I32(-1));
    for (int i = 0; i < count; ++i)
        edit += Chunk(UNKNOWN, I32(i));
    return Chunk(MAIN3DS, Chunk(EDIT3DS, edit));
}

// One object whose vertex list says count and holds the floats given.
Bytes Mesh(uint16_t count, const std::vector<float>& floats)
{
    Bytes list = U16(count);
    for (float v : floats)
        list += F32(v);
    return Chunk(MAIN3DS, Chunk(EDIT3DS, Chunk(EDIT_OBJECT, Name("Box") + Chunk(OBJ_TRIMESH, Chunk(TRI_VERTEXLIST, list)))));
}

// A material whose diffuse colour (or shininess) block holds the value chunks given.
Bytes Material(const std::string& name, const Bytes& diffuse, uint16_t block = 0xA020)
{
    return Chunk(MAT_BLOCK, Chunk(MAT_NAME, Name(name)) + Chunk(block, diffuse));
}

Bytes Rgb24(uint8_t r, uint8_t g, uint8_t b, uint16_t id = 0x0011)
{
    return Chunk(id, Bytes{static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)});
}

// An object whose mesh holds the vertices and the faces (three corners each) given.
Bytes Object(const std::string& name, const std::vector<float>& vertices, const std::vector<uint16_t>& corners)
{
    Bytes list = U16(static_cast<uint16_t>(vertices.size() / 3));
    for (float v : vertices)
        list += F32(v);
    Bytes faces = U16(static_cast<uint16_t>(corners.size() / 3));
    for (size_t i = 0; i < corners.size(); i += 3)
        faces += U16(corners[i]) + U16(corners[i + 1]) + U16(corners[i + 2]) + U16(7);
    return Chunk(EDIT_OBJECT, Name(name) + Chunk(OBJ_TRIMESH, Chunk(TRI_VERTEXLIST, list) + Chunk(0x4120, faces)));
}

Bytes Cut(Bytes bytes, size_t by)
{
    bytes.resize(bytes.size() - by);
    return bytes;
}

// One row of the table. An empty expected text means that no change may be reported.
struct DiffCase {
    const char* name;
    Bytes old;
    Bytes now;
    double tolerance;
    // The changes expected, one line each: kind, path, and the fields that differ.
    const char* expected;
};

// Takes a plain function pointer, so only lambdas without captures fit. Returning the scene by
// value lets a row call Build on it directly.
Scene With(void (*change)(Scene&))
{
    Scene scene;
    change(scene);
    return scene;
}

std::vector<DiffCase> AllDiffCases()
{
    const Bytes scene = Scene().Build();
    Bytes damaged = scene;
    // The last vertex list's length now runs past its mesh.
    const size_t at = damaged.rfind(std::string("\x10\x41", 2));
    damaged[at + 2] = static_cast<char>(damaged[at + 2] + 40);
    return {
        {"Identical", scene, scene, 0, ""},
        {"InsertedChunkMovesEveryOffset", scene, With([](Scene& s) { s.insertFront = true; }).Build(), 0,
         "added EDIT3DS / [7777] <unknown>\n"},
        {"RenamedObject", scene, With([](Scene& s) { s.objects[1] = "Sphere"; }).Build(), 0,
         "changed EDIT3DS / EDIT_OBJECT \"Sphere\" {stored name: \"Ball\" -> \"Sphere\"}\n"},
        {"ReorderedMaterials", scene, With([](Scene& s) { s.materials = {"Blue", "Red", "Green"}; }).Build(), 0,
         "moved EDIT3DS / MAT_BLOCK \"Blue\"\n"},
        {"ChangedVertex", scene, With([](Scene& s) { s.vertices[4] = 0.5f; }).Build(), 0,
         "changed EDIT3DS / EDIT_OBJECT \"Box\" / OBJ_TRIMESH / TRI_VERTEXLIST {vertices: [1]}\n"
         "changed EDIT3DS / EDIT_OBJECT \"Ball\" / OBJ_TRIMESH / TRI_VERTEXLIST {vertices: [1]}\n"},
        {"FloatChangeInsideTolerance", scene, With([](Scene& s) { s.vertices[4] = 0.001f; }).Build(), 0.01, ""},
        {"FloatChangeOutsideTolerance", scene, With([](Scene& s) { s.vertices[4] = 0.02f; }).Build(), 0.01,
         "changed EDIT3DS / EDIT_OBJECT \"Box\" / OBJ_TRIMESH / TRI_VERTEXLIST {vertices: [1]}\n"
         "changed EDIT3DS / EDIT_OBJECT \"Ball\" / OBJ_TRIMESH / TRI_VERTEXLIST {vertices: [1]}\n"},
        // Two unnamed materials, the first with a node header where none belongs: that header
        // gone, each material is still compared with its own.
        {"StrayNodeHeaderNamesNoContainer",
         Chunk(MAIN3DS, Chunk(MAT_BLOCK, Chunk(OBJ_PARAM, Name("X") + U16(0) + U16(0) + U16(0xFFFF)) + Chunk(UNKNOWN, I32(1))) +
                            Chunk(MAT_BLOCK, Chunk(UNKNOWN, I32(2)))),
         Chunk(MAIN3DS, Chunk(MAT_BLOCK, Chunk(UNKNOWN, I32(1))) + Chunk(MAT_BLOCK, Chunk(UNKNOWN, I32(3)))), 0,
         "removed MAT_BLOCK / OBJ_PARAM \"X\"\n"
         "changed MAT_BLOCK / [7777] <unknown> {bytes: 4 bytes: 02 00 00 00 -> 4 bytes: 03 00 00 00}\n"},
        // Of two unnamed materials, the first gone and the second changed: the one left is
        // compared with the one it is like, not with the first.
        {"OfTwoLikeSiblingsTheOneItIsLike",
         Chunk(MAIN3DS, Chunk(MAT_BLOCK, Chunk(UNKNOWN, I32(1))) +
                            Chunk(MAT_BLOCK, Chunk(UNKNOWN, I32(2)) + Chunk(UNKNOWN + 1, I32(3)))),
         Chunk(MAIN3DS, Chunk(MAT_BLOCK, Chunk(UNKNOWN, I32(2)))), 0,
         "removed MAT_BLOCK\nremoved MAT_BLOCK / [7778] <unknown>\n"},
        // Of two unnamed materials the first emptied: the empty one that stays is not moved past
        // its copy.
        {"NoMovePastACopy",
         Chunk(MAIN3DS, Chunk(MAT_BLOCK, Chunk(UNKNOWN, I32(1))) + Chunk(MAT_BLOCK) + Chunk(UNKNOWN + 1, I32(2))),
         Chunk(MAIN3DS, Chunk(MAT_BLOCK) + Chunk(MAT_BLOCK)), 0,
         "removed MAT_BLOCK / [7777] <unknown>\nremoved [7778] <unknown>\n"},
        // Of two unnamed materials sharing no child with the one left, that one is the second,
        // the one of its length.
        {"OfTwoLikeSiblingsTheOneOfItsLength",
         Chunk(MAIN3DS, Chunk(MAT_BLOCK, Chunk(UNKNOWN, I32(1)) + Chunk(UNKNOWN, I32(2)) + Chunk(UNKNOWN, I32(3))) +
                            Chunk(MAT_BLOCK, Chunk(UNKNOWN + 1, I32(1)))),
         Chunk(MAIN3DS, Chunk(MAT_BLOCK)), 0, "removed MAT_BLOCK\nremoved MAT_BLOCK / [7778] <unknown>\n"},
        // Two empty materials, the first emptied, with an editor emptied between them: neither
        // the material nor the editor moved.
        {"NoMoveAcrossCopies",
         Chunk(MAIN3DS, Chunk(MAT_BLOCK, Chunk(UNKNOWN, I32(1))) + Chunk(EDIT3DS, Chunk(UNKNOWN + 1, I32(2))) +
                            Chunk(MAT_BLOCK) + Chunk(VERSION, I32(3)) + Chunk(UNKNOWN + 2, I32(4))),
         Chunk(MAIN3DS, Chunk(MAT_BLOCK) + Chunk(EDIT3DS) + Chunk(MAT_BLOCK) + Chunk(VERSION, I32(3))), 0,
         "removed MAT_BLOCK / [7777] <unknown>\nremoved EDIT3DS / [7778] <unknown>\nremoved [7779] <unknown>\n"},
        // Of two lights, the one left holds the first one's position and the second one's length.
        {"OfTwoLikeSiblingsTheOneWithItsValues",
         Chunk(MAIN3DS, Chunk(LIGHT, Floats({1, 2, 3}) + Chunk(UNKNOWN, I32(1))) + Chunk(LIGHT, Floats({4, 5, 6}))),
         Chunk(MAIN3DS, Chunk(LIGHT, Floats({1, 2, 3}))), 0,
         "removed LIGHT\nremoved LIGHT / [7777] <unknown>\n"},
        // Two groups of one material, both changed, the first's length now nearer the second's:
        // each is still paired with itself, in their order.
        {"OfTwoLikeSiblingsEachInItsOrder",
         Chunk(MAIN3DS, Chunk(0x4120, U16(0) + Chunk(0x4130, Name("M") + U16(2) + U16(5) + U16(6)) +
                                          Chunk(0x4130, Name("M") + U16(5) + U16(0) + U16(1) + U16(2) + U16(3) + U16(4)))),
         Chunk(MAIN3DS, Chunk(0x4120, U16(0) + Chunk(0x4130, Name("M") + U16(0)) +
                                          Chunk(0x4130, Name("M") + U16(3) + U16(0) + U16(1) + U16(2)))),
         0,
         "changed TRI_FACELIST / TRI_MATERIAL \"M\" {length: 14 -> 10} {count: 2 -> 0} {faces: [0-1] count 2 -> 0}\n"
         "changed TRI_FACELIST / TRI_MATERIAL \"M\" {length: 20 -> 16} {count: 5 -> 3} {faces: [3-4] count 5 -> 3}\n"},
        // Floats that differ by the tolerance exactly are equal: "or less".
        {"FloatChangeOfExactlyTheTolerance", scene, With([](Scene& s) { s.vertices[4] = 0.5f; }).Build(), 0.5, ""},
        // A float that is not a number, the same on both sides, is no change; the vertex beside it is.
        {"UnchangedNaNIsNoChange", With([](Scene& s) { s.vertices[0] = NAN; }).Build(),
         With([](Scene& s) {
             s.vertices[0] = NAN;
             s.vertices[4] = 0.5f;
         }).Build(),
         0,
         "changed EDIT3DS / EDIT_OBJECT \"Box\" / OBJ_TRIMESH / TRI_VERTEXLIST {vertices: [1]}\n"
         "changed EDIT3DS / EDIT_OBJECT \"Ball\" / OBJ_TRIMESH / TRI_VERTEXLIST {vertices: [1]}\n"},
        // A count past the body on one side: its note comes before the elements, which are
        // compared all the same.
        {"NoteOfACountPastTheBodyHidesNoElement", Mesh(5, {0, 0, 0, 1, 0, 0, 0, 1, 0}),
         Mesh(3, {7, 0, 0, 1, 0, 0, 0, 1, 0}), 0,
         "changed EDIT3DS / EDIT_OBJECT \"Box\" / OBJ_TRIMESH / TRI_VERTEXLIST {detail: \"\" -> \"--vertex[3]\"} "
         "{count: 5 -> 3} {vertices: [0]} {note: \"the count says 5 vertices, the body holds 3\" -> (none)}\n"
         "removed EDIT3DS / EDIT_OBJECT \"Box\" / OBJ_TRIMESH / TRI_VERTEXLIST / #out of band array\n"},
        // The file's end cuts the list on one side: its note comes after the elements it holds.
        {"NoteOfTheFileEndHidesNoElement", Cut(Mesh(3, {0, 0, 0, 1, 0, 0, 0, 1, 0}), 6),
         Mesh(2, {7, 0, 0, 1, 0, 0}), 0,
         "removed # slack\n"
         "changed EDIT3DS / EDIT_OBJECT \"Box\" / OBJ_TRIMESH / TRI_VERTEXLIST {length: 44 -> 32} "
         "{detail: \"--vertex[3]\" -> \"--vertex[2]\"} {count: 3 -> 2} {vertices: [0]} "
         "{note: \"the file ends after 2 of the 3 vertices\" -> (none)}\n"},
        // Bytes after a payload's values are compared as bytes.
        {"BytesAfterTheValuesDiffer", Chunk(MAIN3DS, Chunk(COLOR_F, Floats({1, 2, 3}) + I32(1))),
         Chunk(MAIN3DS, Chunk(COLOR_F, Floats({1, 2, 3}) + I32(2))), 0,
         "changed COLOR_FLOAT {bytes: 4 bytes: 01 00 00 00 -> 4 bytes: 02 00 00 00}\n"},
        {"BytesAfterTheValuesOnOneSide", Chunk(MAIN3DS, Chunk(COLOR_F, Floats({1, 2, 3}) + I32(1))),
         Chunk(MAIN3DS, Chunk(COLOR_F, Floats({1, 2, 3}))), 0,
         "changed COLOR_FLOAT {length: 22 -> 18} {bytes: 4 bytes: 01 00 00 00 -> (none)} "
         "{note: \"4 bytes follow the rgb\" -> (none)}\n"},
        // A chunk the tree has no name for is named by what it holds, in the path as on its line.
        {"UnlabelledChunkNamedByItsPayload", Chunk(MAIN3DS, Chunk(0xB000, Chunk(0xB009, I32(1)))),
         Chunk(MAIN3DS, Chunk(0xB000, Chunk(0xB009, I32(2)))), 0, "changed KEY_FRAMER / [b009] current frame {frame: 1 -> 2}\n"},
        // A value written in another encoding is one change: the encodings, and the value where
        // it differs past the coarser step.
        {"Colour24AsFloatIsTheSameValue", Chunk(MAIN3DS, Material("Red", Rgb24(255, 0, 0))),
         Chunk(MAIN3DS, Material("Red", Chunk(COLOR_F, Floats({1, 0, 0})))), 0,
         "changed MAT_BLOCK \"Red\" / COLOR_DIFFUSE / COLOR_FLOAT "
         "{encoding: COLOR_24 (255, 0, 0) -> COLOR_FLOAT (1, 0, 0)}\n"},
        {"Colour24AsFloatWithinTheStep", Chunk(MAIN3DS, Material("Red", Rgb24(128, 0, 3))),
         Chunk(MAIN3DS, Material("Red", Chunk(COLOR_F, Floats({0.5f, 0, 0.01f})))), 0,
         "changed MAT_BLOCK \"Red\" / COLOR_DIFFUSE / COLOR_FLOAT "
         "{encoding: COLOR_24 (128, 0, 3) -> COLOR_FLOAT (0.5, 0, 0.01)}\n"},
        {"Colour24AsFloatPastTheStep", Chunk(MAIN3DS, Material("Red", Rgb24(255, 0, 0))),
         Chunk(MAIN3DS, Material("Red", Chunk(COLOR_F, Floats({0.99f, 0, 0})))), 0,
         "changed MAT_BLOCK \"Red\" / COLOR_DIFFUSE / COLOR_FLOAT "
         "{encoding: COLOR_24 (255, 0, 0) -> COLOR_FLOAT (0.99, 0, 0)} {rgb: (255, 0, 0) -> (0.99, 0, 0)}\n"},
        // A 24-bit colour and its gamma-corrected twin, one float colour instead: it stands for
        // the first, and the twin is gone.
        {"FloatColourStandsForTheOneOfItsGamma",
         Chunk(MAIN3DS, Material("Red", Rgb24(255, 0, 0) + Rgb24(250, 0, 0, 0x0012))),
         Chunk(MAIN3DS, Material("Red", Chunk(COLOR_F, Floats({1, 0, 0})))), 0,
         "removed MAT_BLOCK \"Red\" / COLOR_DIFFUSE / [0012] gamma-corrected colour (24-bit)\n"
         "changed MAT_BLOCK \"Red\" / COLOR_DIFFUSE / COLOR_FLOAT "
         "{encoding: COLOR_24 (255, 0, 0) -> COLOR_FLOAT (1, 0, 0)}\n"},
        {"IntegerPercentAsFloat", Chunk(MAIN3DS, Material("Red", Chunk(0x0030, U16(50)), 0xA040)),
         Chunk(MAIN3DS, Material("Red", Chunk(0x0031, F32(50.2f)), 0xA040)), 0,
         "changed MAT_BLOCK \"Red\" / MAT_SHININESS / FLOAT_PERCENTAGE "
         "{encoding: INT_PERCENTAGE 50 -> FLOAT_PERCENTAGE 50.2}\n"},
        {"IntegerPercentAsAFraction", Chunk(MAIN3DS, Material("Red", Chunk(0x0030, U16(100)), 0xA040)),
         Chunk(MAIN3DS, Material("Red", Chunk(0x0031, F32(1)), 0xA040)), 0,
         "changed MAT_BLOCK \"Red\" / MAT_SHININESS / FLOAT_PERCENTAGE "
         "{encoding: INT_PERCENTAGE 100 -> FLOAT_PERCENTAGE 1 (a fraction of 1)}\n"},
        {"IntegerPercentAsFloatPastTheStep", Chunk(MAIN3DS, Material("Red", Chunk(0x0030, U16(50)), 0xA040)),
         Chunk(MAIN3DS, Material("Red", Chunk(0x0031, F32(60)), 0xA040)), 0,
         "changed MAT_BLOCK \"Red\" / MAT_SHININESS / FLOAT_PERCENTAGE "
         "{encoding: INT_PERCENTAGE 50 -> FLOAT_PERCENTAGE 60} {percent: 50 -> 60}\n"},
        // An exporter renamed every material: each pairs with the one of its colours, wherever
        // it stands, and the one that holds another is added.
        {"RenamedMaterialsPairByTheirColours",
         Chunk(MAIN3DS, Chunk(EDIT3DS, Material("red", Rgb24(255, 0, 0)) + Material("yellow", Rgb24(255, 255, 0)))),
         Chunk(MAIN3DS, Chunk(EDIT3DS, Material("Default_0", Chunk(COLOR_F, Floats({0, 0, 0}))) +
                                       Material("red_1", Chunk(COLOR_F, Floats({1, 0, 0}))) +
                                       Material("yellow_2", Chunk(COLOR_F, Floats({1, 1, 0}))))),
         0,
         "added EDIT3DS / MAT_BLOCK \"Default_0\"\n"
         "changed EDIT3DS / MAT_BLOCK \"red_1\" {renamed: \"red\" -> \"red_1\"}\n"
         "changed EDIT3DS / MAT_BLOCK \"red_1\" / COLOR_DIFFUSE / COLOR_FLOAT "
         "{encoding: COLOR_24 (255, 0, 0) -> COLOR_FLOAT (1, 0, 0)}\n"
         "changed EDIT3DS / MAT_BLOCK \"yellow_2\" {renamed: \"yellow\" -> \"yellow_2\"}\n"
         "changed EDIT3DS / MAT_BLOCK \"yellow_2\" / COLOR_DIFFUSE / COLOR_FLOAT "
         "{encoding: COLOR_24 (255, 255, 0) -> COLOR_FLOAT (1, 1, 0)}\n"},
        // A keyframer node renamed with its object, its track the same: said renamed once; its
        // header's flags, which changed too, are still said.
        {"RenamedNodePairsByItsTrack",
         Chunk(MAIN3DS, Chunk(0xB000, Chunk(0xB002, Chunk(OBJ_PARAM, Name("Box") + U16(0) + U16(0) + U16(0xFFFF)) +
                                                        Chunk(0xB020, U16(0) + Bytes(8, '\0') + I32(1) + I32(0) + U16(0) +
                                                                          Floats({1, 2, 3}))))),
         Chunk(MAIN3DS, Chunk(0xB000, Chunk(0xB002, Chunk(OBJ_PARAM, Name("Box_0") + U16(0x0800) + U16(0) + U16(0xFFFF)) +
                                                        Chunk(0xB020, U16(0) + Bytes(8, '\0') + I32(1) + I32(0) + U16(0) +
                                                                          Floats({1, 2, 3}))))),
         0,
         "changed KEY_FRAMER / INFO_BLOCK \"Box_0\" {renamed: \"Box\" -> \"Box_0\"}\n"
         "changed KEY_FRAMER / INFO_BLOCK \"Box_0\" / OBJ_PARAM \"Box_0\" {flags 1: 0x0000 -> 0x0800 (hidden)}\n"},
        // An object renamed, its vertices in another order and its faces reindexed, after a new
        // one of another geometry: it pairs with its own.
        {"RenamedObjectPairsByItsGeometry",
         Chunk(MAIN3DS, Chunk(EDIT3DS, Object("Box", {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {0, 1, 2, 1, 3, 2}))),
         Chunk(MAIN3DS, Chunk(EDIT3DS, Object("Plane", {0, 0, 0, 2, 0, 0, 0, 2, 0}, {0, 1, 2}) +
                                       Object("Box_0", {1, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0}, {3, 2, 1, 2, 0, 1}))),
         0,
         "added EDIT3DS / EDIT_OBJECT \"Plane\"\n"
         "changed EDIT3DS / EDIT_OBJECT \"Box_0\" {stored name: \"Box\" -> \"Box_0\"}\n"
         "changed EDIT3DS / EDIT_OBJECT \"Box_0\" / OBJ_TRIMESH "
         "{geometry: 4 vertices, 2 faces -> 4 vertices, 2 faces: the same geometry, reindexed}\n"},
        // One transform maps one mesh onto the other: said once, not vertex by vertex.
        {"MeshTurnedByAQuarterAboutX",
         Chunk(MAIN3DS, Object("Box", {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 3}, {0, 1, 2, 0, 2, 3})),
         Chunk(MAIN3DS, Object("Box", {0, 0, 0, 2, 0, 0, 0, 0, -1, 0, 3, 0}, {0, 1, 2, 0, 2, 3})), 0,
         "changed EDIT_OBJECT \"Box\" / OBJ_TRIMESH "
         "{geometry: 4 vertices, 2 faces -> 4 vertices, 2 faces: all 4 vertices rotated by -90° about X}\n"},
        {"MeshScaledAndSplit",
         Chunk(MAIN3DS, Object("Box", {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 3}, {0, 1, 2, 0, 2, 3})),
         Chunk(MAIN3DS, Object("Box", {0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 6}, {0, 1, 2, 3, 4, 5})), 0,
         "changed EDIT_OBJECT \"Box\" / OBJ_TRIMESH "
         "{geometry: 4 vertices, 2 faces -> 6 vertices, 2 faces: all 6 vertices scaled by 2, reindexed}\n"},
        // Another shape altogether is no transform: its vertices are listed.
        {"MeshOfAnotherShapeIsNoTransform",
         Chunk(MAIN3DS, Object("Box", {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 3}, {0, 1, 2, 0, 2, 3})),
         Chunk(MAIN3DS, Object("Box", {0, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1, 3}, {0, 1, 2, 0, 2, 3})), 0,
         "changed EDIT_OBJECT \"Box\" / OBJ_TRIMESH / TRI_VERTEXLIST {vertices: [3]}\n"},
        // A map the vocabulary keeps as a leaf: its sub-chunks' values named by what each holds.
        {"SubChunkValuesNamedByWhatTheyHold",
         Chunk(MAIN3DS, Chunk(MAT_BLOCK, Chunk(0xA204, Chunk(0xA354, F32(1)) + Chunk(0xA356, F32(1))))),
         Chunk(MAIN3DS, Chunk(MAT_BLOCK, Chunk(0xA204, Chunk(0xA354, F32(1)) + Chunk(0xA356, F32(2))))), 0,
         "changed MAT_BLOCK / [a204] specular map {[a356] map v scale / scale: 1 -> 2}\n"},
        {"HundredThousandSiblingsOneInsertedAtTheFront", Siblings(100000, false), Siblings(100000, true), 0,
         "added EDIT3DS / [7777] <unknown>\n"},
    };
}

// gtest finds this by argument lookup, so it must stay in DiffCase's namespace. Without it a
// failing case would be printed as the raw bytes of the struct.
void PrintTo(const DiffCase& c, std::ostream* out)
{
    *out << c.name;
}

class DiffCases : public testing::TestWithParam<DiffCase> {};

TEST_P(DiffCases, ReportsExactlyTheChanges)
{
    const DiffCase& c = GetParam();
    DiffOptions options;
    // Only the tolerance varies by row; the other options keep their defaults, and the vertex rows
    // need values to be compared.
    options.tolerance = c.tolerance;
    const DiffResult result = Diff(c.old, c.now, options);
    ASSERT_TRUE(result.read);
    EXPECT_EQ(Describe(result.changes), c.expected);
    // No row may fall back to pairing by position, not even the one with 100000 siblings: a long
    // level with a single edit must still be aligned.
    EXPECT_EQ(result.byPosition, 0);
}

// gtest needs these names to be unique and made of letters, digits and underscores, so a new row's
// name must keep to that.
std::string CaseName(const testing::TestParamInfo<DiffCase>& param)
{
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Diff, DiffCases, testing::ValuesIn(AllDiffCases()), CaseName);

TEST(Diff, ChangedVertexSaysWhichElementsAndBothValues)
{
    const DiffResult result = Diff(Scene().Build(), With([](Scene& s) { s.vertices[4] = 0.5f; }).Build());
    // One change for each of the two objects, as they share the vertex list; the first is looked
    // at in detail.
    ASSERT_EQ(result.changes.size(), 2u);
    const Change& change = result.changes[0];
    // The float is overwritten by another of the same size, so nothing in the file moves.
    EXPECT_EQ(change.old.offset, change.now.offset);
    ASSERT_EQ(change.fields.size(), 1u);
    const FieldChange& field = change.fields[0];
    ASSERT_TRUE(field.array);
    // Differences are counted by element, not by float: one changed y makes one differing vertex.
    EXPECT_EQ(field.differing, 1u);
    ASSERT_EQ(field.ranges.size(), 1u);
    // A range holds its first and last index, both included, so a lone element 1 is (1, 1).
    EXPECT_EQ(field.ranges[0], std::make_pair(1u, 1u));
    ASSERT_EQ(field.samples.size(), 1u);
    EXPECT_EQ(field.samples[0].old.text, "x=1 y=0 z=0");
    EXPECT_EQ(field.samples[0].now.text, "x=1 y=0.5 z=0");
    EXPECT_EQ(field.samples[0].now.json, "{\"x\":1,\"y\":0.5,\"z\":0}");
}

TEST(Diff, ArrayRangesJoinNeighboursAndCountAddedElements)
{
    Scene old;
    // A single object keeps the result to one change.
    old.objects = {"Box"};
    Scene now = old;
    now.vertices = {0, 0, 0, 9, 9, 9, 9, 9, 9, 5, 5, 5};  // 1 and 2 differ, 3 is new
    const DiffResult result = Diff(old.Build(), now.Build());
    ASSERT_EQ(result.changes.size(), 1u) << Describe(result.changes);
    // The vertex count changes too, so the array field is searched for and not taken by its index.
    const FieldChange* vertices = nullptr;
    for (const FieldChange& field : result.changes[0].fields)
        if (field.array)
            vertices = &field;
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(vertices->oldCount, 3u);
    EXPECT_EQ(vertices->newCount, 4u);
    EXPECT_EQ(vertices->differing, 3u);
    ASSERT_EQ(vertices->ranges.size(), 1u);
    // Elements 1 and 2 differ and element 3 exists only in the new list; being neighbours they
    // join into one range, and the added one counts as differing.
    EXPECT_EQ(vertices->ranges[0], std::make_pair(1u, 3u));
    ASSERT_EQ(vertices->samples.size(), 3u);
    // The third sample is element 3, which has no old value to show.
    EXPECT_FALSE(vertices->samples[2].old.present);
}

TEST(Diff, DamagedNewShowsItsDiagnosticAsAdded)
{
    const Bytes old = SampleScene(), now = SampleDamaged();
    const DiffResult result = Diff(old, now);
    ASSERT_TRUE(result.read);
    std::vector<std::string> added;
    // An item that is not a chunk is a diagnostic. The filter drops added chunks and other kinds
    // of change, and the comparison below also fixes the order of the names.
    for (const Change& change : result.changes)
        if (change.kind == Change::ADDED && !change.now.chunk)
            added.push_back(change.now.name);
    EXPECT_EQ(added, (std::vector<std::string>{"#[a200]: out of bound!", "#out of band array", "# slack"}))
        << Describe(result.changes);
    // The other way round the same diagnostics are removed.
    const DiffResult back = Diff(now, old);
    // Adds 1 for each removed diagnostic; the total must match the three names found in the other
    // direction.
    int removed = 0;
    for (const Change& change : back.changes)
        removed += change.kind == Change::REMOVED && !change.old.chunk;
    EXPECT_EQ(removed, 3);
}

TEST(Diff, WithoutValuesOnlyTheStructureCounts)
{
    DiffOptions options;
    // The flag reaches the sinks through Diff, so the vertex change goes unseen, while a renamed
    // object is still one change: a name counts as structure.
    options.values = false;
    EXPECT_TRUE(Diff(Scene().Build(), With([](Scene& s) { s.vertices[4] = 0.5f; }).Build(), options).changes.empty());
    EXPECT_EQ(Diff(Scene().Build(), With([](Scene& s) { s.objects[0] = "Cube"; }).Build(), options).changes.size(), 1u);
}

TEST(Diff, LevelTooFarApartIsMatchedByPositionAndSaysSo)
{
    // Every sibling differs on both sides: more edits than the alignment takes.
    Bytes a, b;
    // The old side holds 0, 1, 2 and so on, the new side -1, -2, -3, so no value occurs on both.
    // An edit script would have to remove all MAX_EDITS siblings and add as many.
    for (uint32_t i = 0; i < MAX_EDITS; ++i) {
        a += Chunk(UNKNOWN, I32(static_cast<int32_t>(i)));
        b += Chunk(UNKNOWN, I32(-1 - static_cast<int32_t>(i)));
    }
    const DiffResult result = Diff(Chunk(MAIN3DS, a), Chunk(MAIN3DS, b));
    ASSERT_TRUE(result.read);
    // Only the one level under the root is too far apart, so the notice comes once.
    EXPECT_EQ(result.byPosition, 1);
    // Pairing by position gives one change per pair, not a removal plus an addition for each.
    ASSERT_EQ(result.changes.size(), MAX_EDITS);
    // Pair 5 is old value 5 against new value -6. All siblings have the same size, so both sit at
    // the same offset.
    EXPECT_EQ(result.changes[5].kind, Change::CHANGED);
    EXPECT_EQ(result.changes[5].old.offset, result.changes[5].now.offset);
}

TEST(Diff, AlignmentPairsByKeyAcrossGapsAsMoves)
{
    // a b c d -> d a b c: d moved; a b c kept.
    auto sibling = [](uint64_t key) { return Sibling{key, key * 7, 0, 1, true}; };
    const std::vector<Sibling> old = {sibling(1), sibling(2), sibling(3), sibling(4)};
    const std::vector<Sibling> now = {sibling(4), sibling(1), sibling(2), sibling(3)};
    const Alignment alignment = Align(old, now);
    // Kept pairs produce no op, so the list holds only the move: old index 3 to new index 0.
    ASSERT_EQ(alignment.ops.size(), 1u);
    EXPECT_EQ(alignment.ops[0].kind, AlignOp::MOVED);
    EXPECT_EQ(alignment.ops[0].old, 3u);
    EXPECT_EQ(alignment.ops[0].now, 0u);
}

// A file against itself says nothing, whatever damage the generator put in it.
TEST(DiffProperty, GeneratedFileAgainstItselfIsEmpty)
{
    // One generator yields all 500 files in turn, so a failure is named by its index and
    // reproduced by running the sequence up to it.
    CDamagedFiles files(24);
    for (int i = 0; i < 500; ++i) {
        const Bytes file = files.File();
        const DiffResult result = Diff(file, file);
        // Damage must not stop the comparison: the run has to succeed for every generated file.
        ASSERT_TRUE(result.read) << "file " << i;
        ASSERT_TRUE(result.changes.empty()) << "file " << i << ":\n" << Describe(result.changes);
    }
}

// Against kivrel-repair: a sound file's copy is the file, so the diff is empty; a repaired copy
// adds no diagnostic, its values never part ways with the input's, and its own repair changes
// nothing the diff would see.
TEST(DiffProperty, RepairedCopyAgainstItsFile)
{
    int repaired = 0, sound = 0;
    for (unsigned seed = 1; seed <= 500; ++seed) {
        const Bytes file = CDamagedFiles(seed).File();
        const RepairRun run = Repair(file);
        if (!run.failure.empty() || run.outcome == CRepairSink::NO_ROOT || run.outcome == CRepairSink::UNREADABLE)
            continue;
        const DiffResult result = Diff(file, run.copy);
        ASSERT_TRUE(result.read);
        if (run.outcome == CRepairSink::SOUND) {
            ++sound;
            EXPECT_EQ(Describe(result.changes), "") << "seed " << seed;
            continue;
        }
        ++repaired;
        for (const Change& change : result.changes) {
            EXPECT_FALSE(change.kind == Change::ADDED && !change.now.chunk)
                << "seed " << seed << ": the copy has a diagnostic\n" << Describe(result.changes) << run.report;
            // The copy's values are the input's, a count or a cut aside: the comparison of the
            // two never parts ways, whatever notes the input's values carry.
            for (const FieldChange& field : change.fields)
                EXPECT_EQ(field.field.find("values"), std::string::npos)
                    << "seed " << seed << ": the values part ways\n" << Describe(result.changes);
        }
        EXPECT_EQ(Describe(Diff(run.copy, Repair(run.copy).copy).changes), "") << "seed " << seed;
    }
    EXPECT_GT(repaired, 50);
    EXPECT_GT(sound, 10);
}

// The command itself: its status as diff's, -q, and JSON Lines.
struct CommandFiles {
    TempFile old{Scene().Build()};
    TempFile same{Scene().Build()};
    TempFile renamed{With([](Scene& s) { s.objects[0] = "Cube"; }).Build()};
};

TEST(DiffCommand, StatusAsDiff)
{
    CommandFiles files;
    // The statuses are 0 for equal files, 1 for different ones and 2 for trouble.
    EXPECT_EQ(RunProgram({KIVREL_DIFF_PATH, files.old.Path(), files.same.Path()}).status, 0);
    const RunResult differ = RunProgram({KIVREL_DIFF_PATH, files.old.Path(), files.renamed.Path()});
    EXPECT_EQ(differ.status, 1);
    // Here the path ends its line, unlike in Describe, which puts the fields on the same line.
    EXPECT_NE(differ.out.find("changed EDIT3DS / EDIT_OBJECT \"Cube\"\n"), std::string::npos) << differ.out;
    const RunResult missing = RunProgram({KIVREL_DIFF_PATH, files.old.Path(), "/nonexistent/x.3ds"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "kivrel-diff: /nonexistent/x.3ds: No such file or directory\n");
    // Wrong usage also ends with 2: a missing second file, a negative tolerance, and two options
    // that contradict each other.
    EXPECT_EQ(RunProgram({KIVREL_DIFF_PATH, files.old.Path()}).status, 2);
    EXPECT_EQ(RunProgram({KIVREL_DIFF_PATH, "--float-tolerance", "-1", files.old.Path(), files.same.Path()}).status, 2);
    EXPECT_EQ(RunProgram({KIVREL_DIFF_PATH, "--values", "--no-values", files.old.Path(), files.same.Path()}).status, 2);
}

TEST(DiffCommand, QuietSaysOnlyWhetherTheyDiffer)
{
    CommandFiles files;
    const RunResult same = RunProgram({KIVREL_DIFF_PATH, "-q", files.old.Path(), files.same.Path()});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, "");
    const RunResult differ = RunProgram({KIVREL_DIFF_PATH, "-q", files.old.Path(), files.renamed.Path()});
    EXPECT_EQ(differ.status, 1);
    // The message is compared whole, so in quiet mode no change may be listed beside it.
    EXPECT_EQ(differ.out, "Files " + files.old.Path() + " and " + files.renamed.Path() + " differ\n");
}

TEST(DiffCommand, JsonLinesAChangeALineThenTheSummary)
{
    CommandFiles files;
    const RunResult run = RunProgram({KIVREL_DIFF_PATH, "--json", files.old.Path(), files.renamed.Path()});
    EXPECT_EQ(run.status, 1);
    std::istringstream lines(run.out);
    std::vector<nlohmann::json> objects;
    // parse throws on a line that is not complete JSON, an empty one included, so each line must
    // be a value by itself.
    for (std::string line; std::getline(lines, line);)
        objects.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(objects.size(), 2u) << run.out;
    EXPECT_EQ(objects[0]["kind"], "changed");
    // The path is an array with one string per level. A braced list of plain strings becomes a
    // JSON array, while the list of string-led pairs on the next line becomes an object.
    EXPECT_EQ(objects[0]["path"], nlohmann::json({"EDIT3DS", "EDIT_OBJECT \"Cube\""}));
    EXPECT_EQ(objects[0]["fields"][0], nlohmann::json({{"field", "stored name"}, {"old", "Box"}, {"new", "Cube"}}));
    // The renamed object is the same distance into both files, as only bytes after its start
    // differ in size.
    EXPECT_EQ(objects[0]["old"]["offset"], objects[0]["new"]["offset"]);
    EXPECT_EQ(objects[1]["kind"], "summary");
    // The summary counts the changes and not itself.
    EXPECT_EQ(objects[1]["changes"], 1);
    EXPECT_EQ(objects[1]["same"], false);
}

// --summary: what each side holds in the scene's terms, and what a round trip dropped; the same
// in the JSON summary line, always.
TEST(DiffCommand, SummarySaysWhatARoundTripDropped)
{
    const Bytes track = U16(0) + Bytes(8, '\0') + I32(2) + I32(0) + U16(0) + Floats({0, 0, 0}) + I32(10) + U16(0) +
                        Floats({1, 0, 0});
    const Bytes keyframer =
        Chunk(0xB000, Chunk(0xB002, Chunk(OBJ_PARAM, Name("Box") + U16(0) + U16(0) + U16(0xFFFF)) + Chunk(0xB020, track)));
    auto scene = [&](bool written) {
        const Bytes map = written ? Chunk(0xA200, Chunk(0xA300, Name("tex.png"))) : Bytes();
        const Bytes smoothing = written ? Chunk(0x4150, I32(1)) : Bytes();
        const Bytes mesh = Chunk(TRI_VERTEXLIST, U16(3) + Floats({0, 0, 0, 1, 0, 0, 0, 1, 0})) +
                           Chunk(0x4120, U16(1) + U16(0) + U16(1) + U16(2) + U16(7) + smoothing);
        return Chunk(MAIN3DS, Chunk(EDIT3DS, Chunk(MAT_BLOCK, Chunk(MAT_NAME, Name("Box")) + map) +
                                                 Chunk(EDIT_OBJECT, Name("Box") + Chunk(OBJ_TRIMESH, mesh))) +
                                  (written ? keyframer : Bytes()));
    };
    ScratchFolder folder;
    const std::string old = folder.Path("old.3ds"), now = folder.Path("new.3ds");
    WriteFile(old, scene(true));
    WriteFile(now, scene(false));
    WriteFile(folder.Path("TEX.PNG"), "");
    const RunResult run = RunProgram({KIVREL_DIFF_PATH, "--summary", old, now});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "--- " + old + "\n+++ " + now + "\n"
                       "objects: 1 → 1\nmeshes: 1 → 1\nvertices: 3 → 3\nfaces: 1 → 1\nfaces in smoothing groups: 1 → 0\n"
                       "mapping coordinates: 0 → 0\nmaterials: 1 → 1\nmaps: 1 → 0\nmap files found: 1 → 0\n"
                       "lights: 0 → 0\ncameras: 0 → 0\nnodes: 1 → 0\ntracks: 1 → 0\nkeys: 2 → 0\n"
                       "smoothing: 1 face in groups → 0 (the list was not written)\n"
                       "maps: 1 → 0 (MAP_TEXTURE of \"Box\" dropped)\n"
                       "map files found: 1 → 0\n"
                       "nodes: 1 → 0 (the keyframer was not written)\n"
                       "tracks: 1 → 0 (the animation was not written: 2 keys)\n");
    const RunResult json = RunProgram({KIVREL_DIFF_PATH, "--json", old, now});
    const nlohmann::json summary = nlohmann::json::parse(json.out.substr(json.out.rfind("{\"format_version\"")));
    EXPECT_EQ(summary["summary"]["old"]["faces_in_smoothing_groups"], 1);
    EXPECT_EQ(summary["summary"]["new"]["maps"], 0);
    EXPECT_EQ(summary["summary"]["lines"][1], "maps: 1 \u2192 0 (MAP_TEXTURE of \"Box\" dropped)");
    // Standard input is beside no folder: its map files are not looked for, nor said lost.
    const RunResult piped = RunShell("exec \"$0\" --summary \"$1\" - < \"$1\"", {KIVREL_DIFF_PATH, old});
    EXPECT_NE(piped.out.find("\nmap files found: 1 → -\n"), std::string::npos) << piped.out;
    EXPECT_EQ(piped.out.find("map files found: 1 → 0"), std::string::npos) << piped.out;
    // A mesh split at its seams, the same geometry: the vertices' count says why it changed.
    WriteFile(old, Chunk(MAIN3DS, Object("Box", {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 3}, {0, 1, 2, 0, 2, 3})));
    WriteFile(now, Chunk(MAIN3DS, Object("Box", {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3}, {0, 1, 2, 3, 4, 5})));
    const RunResult split = RunProgram({KIVREL_DIFF_PATH, "--summary", old, now});
    EXPECT_NE(split.out.find("\nvertices: 4 → 6 (1 mesh holds the same geometry, reindexed or turned)\n"), std::string::npos)
        << split.out;
}

// A grid of count vertices, and a face on every vertex but the last row's.
std::vector<float> GridVertices(int count)
{
    std::vector<float> vertices;
    for (int i = 0; i < count; ++i)
        vertices.insert(vertices.end(), {static_cast<float>(i % 100), static_cast<float>(i / 100), 0});
    return vertices;
}

std::vector<uint16_t> GridFaces(int count)
{
    std::vector<uint16_t> corners;
    for (int i = 0; i + 101 < count; ++i)
        corners.insert(corners.end(), {static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 100)});
    return corners;
}

// One side walked as the command walks a file: large payloads summarised, read again from the
// file, open a second time, when they are compared.
struct SummarisedSide {
    CFileStream again;
    CValueOrigin origin{again};
    CSpool spool;
    SpooledWalk walk{};

    explicit SummarisedSide(const std::string& path, LONGLONG summaryOver = CSpoolSink::SUMMARY_OVER)
    {
        std::string reason;
        EXPECT_TRUE(spool.Open(reason)) << reason;
        EXPECT_TRUE(again.Open(path.c_str()));
        spool.SetOrigin(&origin);
        CSpoolSink sink(spool, true, summaryOver);
        CChunkReader reader;
        reader.Load(path.c_str(), sink);
        EXPECT_TRUE(spool.Finish(reason)) << reason;
        walk = SpooledWalk{&spool, sink.TopEnd(), sink.TopLast()};
    }
};

// The changes as JSON Lines, every field of each.
std::string Printed(const std::vector<Change>& changes)
{
    std::string out;
    CJsonDiffPrinter printer(out, "old.3ds", "new.3ds");
    for (const Change& change : changes)
        printer.AddChange(change);
    return out;
}

std::string PrintedDiff(const SpooledWalk& old, const SpooledWalk& now, const DiffOptions& options)
{
    std::vector<Change> changes;
    EXPECT_TRUE(CTreeDiff(old, now, options).Run([&](const Change& change) { changes.push_back(change); },
                                                 [](const std::vector<std::string>&, size_t, size_t) {}));
    return Printed(changes);
}

// Every payload summarised and read again from the file says what it says kept whole, on
// generated files, damaged ones included, against copies with a few bytes changed.
TEST(DiffProperty, SummarisedValuesSayWhatKeptValuesSay)
{
    std::mt19937 random(35);
    int differing = 0;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        const Bytes file = seed % 2 ? CDamagedFiles(seed).File() : CDamagedFiles(seed).SceneFile();
        Bytes copy = file;
        for (int n = 1 + static_cast<int>(random() % 3); n > 0 && !copy.empty(); --n)
            copy[random() % copy.size()] = static_cast<char>(random());
        for (const double tolerance : {0.0, 0.5}) {
            DiffOptions options;
            options.tolerance = tolerance;
            CSpool oldSpool, newSpool;
            const std::string kept = PrintedDiff(Spool(file, oldSpool, true), Spool(copy, newSpool, true), options);
            TempFile old(file), now(copy);
            SummarisedSide a(old.Path(), 0), b(now.Path(), 0);
            EXPECT_EQ(PrintedDiff(a.walk, b.walk, options), kept) << "seed " << seed;
            EXPECT_FALSE(a.origin.Failed() || b.origin.Failed()) << "seed " << seed << a.origin.FailReason();
            differing += !kept.empty();
        }
    }
    EXPECT_GT(differing, 200);
}

// A mesh of 20,000 vertices spools in a small part of its bytes, and its one changed vertex is
// found all the same; a file that changes between the walk and the comparison is said to have.
TEST(Diff, LargeArraysSpoolAsTheirDigest)
{
    std::vector<float> moved = GridVertices(20000);
    moved[3 * 17000] = -1;
    const Bytes oldBytes = Chunk(MAIN3DS, Chunk(EDIT3DS, Object("Grid", GridVertices(20000), GridFaces(20000))));
    TempFile old(oldBytes), now(Chunk(MAIN3DS, Chunk(EDIT3DS, Object("Grid", moved, GridFaces(20000)))));
    SummarisedSide a(old.Path()), b(now.Path());
    EXPECT_LT(a.spool.Size() * 10, oldBytes.size()) << a.spool.Size();
    std::vector<Change> changes;
    EXPECT_TRUE(CTreeDiff(a.walk, b.walk, {}).Run([&](const Change& change) { changes.push_back(change); },
                                                  [](const std::vector<std::string>&, size_t, size_t) {}));
    EXPECT_EQ(Describe(changes), "changed EDIT3DS / EDIT_OBJECT \"Grid\" / OBJ_TRIMESH / TRI_VERTEXLIST {vertices: [17000]}\n");
    EXPECT_FALSE(a.origin.Failed() || b.origin.Failed()) << a.origin.FailReason() << b.origin.FailReason();

    // The same length, another vertex moved after the walk.
    SummarisedSide c(now.Path());
    moved[3 * 5] = 7;
    WriteFile(now.Path(), Chunk(MAIN3DS, Chunk(EDIT3DS, Object("Grid", moved, GridFaces(20000)))));
    changes.clear();
    CTreeDiff(a.walk, c.walk, {}).Run([&](const Change& change) { changes.push_back(change); },
                                      [](const std::vector<std::string>&, size_t, size_t) {});
    EXPECT_TRUE(c.origin.Failed());
    EXPECT_EQ(c.origin.FailReason(), "the file changed while it was compared");
}

// A mesh's arrays, past what a spool keeps value by value, are compared from the file again:
// the diff names the changed element, and says what it says of a file read from a pipe, whose
// values are all kept.
TEST(DiffCommand, LargeArraysComparedAsFromAPipe)
{
    std::vector<float> moved = GridVertices(2000);
    moved[3 * 1234 + 2] = 5;
    TempFile old(Chunk(MAIN3DS, Chunk(EDIT3DS, Object("Grid", GridVertices(2000), GridFaces(2000))))),
        now(Chunk(MAIN3DS, Chunk(EDIT3DS, Object("Grid", moved, GridFaces(2000)))));
    const RunResult text = RunProgram({KIVREL_DIFF_PATH, old.Path(), now.Path()});
    EXPECT_EQ(text.status, 1) << text.err;
    EXPECT_EQ(text.out, "--- " + old.Path() + "\n+++ " + now.Path() + "\n"
                        "       #1D        #1D  changed EDIT3DS / EDIT_OBJECT \"Grid\" / OBJ_TRIMESH / TRI_VERTEXLIST\n"
                        "                         vertices: 1 differ at [1234]\n"
                        "                       - [1234] x=34 y=12 z=0\n"
                        "                       + [1234] x=34 y=12 z=5\n");
    struct Form {
        const char* option;
        int status;
    };
    for (const Form form : {Form{"--values", 1}, Form{"--json", 1}, Form{"--float-tolerance=0.5", 1},
                            Form{"--float-tolerance=5", 0}}) {
        const RunResult files = RunProgram({KIVREL_DIFF_PATH, form.option, old.Path(), now.Path()});
        const RunResult piped =
            RunShell("exec \"$0\" \"$1\" - \"$2\" < \"$3\"", {KIVREL_DIFF_PATH, form.option, now.Path(), old.Path()});
        EXPECT_EQ(files.status, form.status) << form.option << files.err;
        EXPECT_EQ(files.err, "") << form.option;
        EXPECT_EQ(piped.status, form.status) << form.option << piped.err;
        // The first file's name aside (and, in JSON, the summary line, where it is named).
        std::string expected = files.out;
        if (std::string(form.option) == "--json")
            expected.resize(expected.rfind("{\"format_version\":1,\"kind\":\"summary\""));
        else if (expected.starts_with("--- " + old.Path()))
            expected.replace(4, old.Path().size(), "-");
        EXPECT_EQ(piped.out.substr(0, expected.size()), expected) << form.option;
    }
}

// Memory that runs out is trouble, said: a level of a million siblings that all differ, under
// a ceiling on the address space that leaves room for a small pair.
TEST(DiffCommand, OutOfMemoryIsTroubleNotAnAbort)
{
    if (UnderAddressSanitizer())
        GTEST_SKIP() << "the sanitizer's shadow memory takes more address space than any ceiling leaves";
    Bytes ones, others;
    for (int i = 0; i < 1000000; ++i) {
        ones += Chunk(UNKNOWN);
        others += Chunk(UNKNOWN + 1);
    }
    TempFile old(Chunk(MAIN3DS, ones)), now(Chunk(MAIN3DS, others));
    CommandFiles small;
    const std::string limited = "ulimit -v 48000; exec \"$0\" -q \"$1\" \"$2\"";
    EXPECT_EQ(RunShell(limited, {KIVREL_DIFF_PATH, small.old.Path(), small.renamed.Path()}).status, 1);
    const RunResult run = RunShell(limited, {KIVREL_DIFF_PATH, old.Path(), now.Path()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "kivrel-diff: out of memory\n");
}

} // namespace
