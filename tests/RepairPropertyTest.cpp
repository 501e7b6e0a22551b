// The repair's promises (tests/support/RepairCheck.h) over thousands of generated files, whole
// and damaged (the reader's differential test's generator, tests/support/DamagedFiles.h), and
// over the real shapes of a scene, cut at every length.
#include "tests/support/ChunkWriter.h"
#include "tests/support/DamagedFiles.h"
#include "tests/support/RepairCheck.h"
#include "tests/support/RepairRun.h"
#include "tests/support/Samples.h"
#include "tests/support/TreeText.h"

#include <gtest/gtest.h>

#include <string>

using namespace fixture;

namespace {

// Whether a report's changes mend a mesh's contents.
bool Mends(const std::string& changes)
{
    for (const char* id : {" [face-vertex]\n", " [group-face]\n", " [smoothing-count]\n", " [non-finite]\n"})
        if (changes.find(id) != std::string::npos)
            return true;
    return false;
}

// Each seed gives a file of any structure and a scene whose meshes hold wrong contents: the
// repair keeps its promises on both, and the checks find no error in either copy but those the
// repair leaves alone.
TEST(RepairProperty, GeneratedFiles)
{
    int repaired = 0, sound = 0, mended = 0;
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        CDamagedFiles generator(seed);
        const Bytes file = generator.File();
        const Bytes scene = generator.SceneFile();
        for (const Bytes* bytes : {&file, &scene}) {
            CRepairSink::Outcome outcome;
            ASSERT_EQ(CheckRepair(*bytes, &outcome), "") << "seed " << seed << "\n" << LoadAndRender(*bytes) << Repair(*bytes).report;
            if (bytes == &file) {
                repaired += outcome == CRepairSink::REPAIRED;
                sound += outcome == CRepairSink::SOUND;
            }
            if (outcome != CRepairSink::REPAIRED && outcome != CRepairSink::SOUND)
                continue;
            const RepairRun run = Repair(*bytes);
            ASSERT_EQ(CheckCopyFindings(run.copy), "") << "seed " << seed << "\n" << LoadAndRender(*bytes) << run.report;
            mended += bytes == &scene && Mends(run.changes);
        }
    }
    // The generator must reach both sides, and the scenes the mends.
    EXPECT_GT(repaired, 600);
    EXPECT_GT(sound, 100);
    EXPECT_GT(mended, 600);
}

TEST(RepairProperty, SamplesCutAtEveryLength)
{
    for (const Bytes& sample : {SampleScene(), SampleDamaged()})
        for (size_t size = 0; size <= sample.size(); ++size)
            ASSERT_EQ(CheckRepair(sample.substr(0, size)), "") << "cut at " << size;
}

} // namespace

// Files the repair's fuzzer found breaking a promise, made again by hand: a sound chunk must
// stay, or go with what the report says goes.
TEST(RepairProperty, WhatTheFuzzerFoundKeepsThePromises)
{
    using namespace fixture;
    Bytes faces;
    for (int i = 0; i < 23; ++i)
        faces += U16(0) + U16(1) + U16(2) + U16(7);
    const Bytes pct = Chunk(0x0030, U16(30));
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        // 40 faces listed, 23 there, a smoothing list after the face list in a cut root: a length
        // that took the list in had its bytes kept as faces.
        {"a face list's weighed length",
         ChunkWithLength(0x4D4D, 1000, ChunkWithLength(0x4120, 196, U16(40) + faces + Bytes(4, '\0')) + Chunk(0x4150, Bytes(48, '\1')))},
        // A keyframer whose child runs 6 bytes past it: a length that took the child in cut
        // through the header of the keyframer after it.
        {"a parent's weighed length",
         Chunk(0x4D4D, Chunk(0xB000, Header(0xB008, 12)) + Chunk(0xB000, Chunk(0xB000, "")) + Chunk(0xB000, Chunk(0xB008, "")))},
        // The same past a chunk its parent's parent does not hold (a mesh version in a material):
        // the walk found it whole all the same.
        {"a parent's weighed length, past a chunk out of its place",
         ChunkWithLength(0x4D4D, 62570,
                         ChunkWithLength(0xAFFF, 160, ChunkWithLength(0xA030, 47, Header(0x3C00, 51) + Bytes(35, 'c')) +
                                                          ChunkWithLength(0x3D3E, 11, I32(4) + Bytes(1, '\0')) + Header(0x08A1, 0) +
                                                          Bytes(1, 'z')))},
        // A percentage block holding a material's chunks, its length mended: the texture map
        // after them, its first child broken, then holds the file name the input's walk found
        // after the block, which goes with the rest of the map, as the report says.
        {"a broken chunk before a sound one, after a weighed length",
         ChunkWithLength(0x4D4D, 390250,
                         ChunkWithLength(0xAFFF, 158,
                                         ChunkWithLength(0xA041, 50, pct + Chunk(0xA050, pct) + Chunk(0xA100, U16(3))) +
                                             Header(0xA200, 41) + Header(0x0030, 0x02000008) + Bytes("d\0", 2) +
                                             Chunk(0xA300, Bytes("tex.png\0\0\0\0\0\0", 13)) + Bytes(8, 'x')))},
        // A material group that goes with its face list when the mesh has no vertex left (the
        // report: "dropped with TRI_MATERIAL "M""), the list itself not sound (a sub-chunk's
        // length past it).
        {"a face list dropped with its group",
         Chunk(0x4D4D, Chunk(0x0002, I32(3)) +
                           Chunk(0x3D3D, Chunk(0x4000, Name("Box") + Chunk(0x4100, Chunk(0x4110, U16(512)) +
                                                                                Chunk(0x4120, U16(1) + faces.substr(0, 8) +
                                                                                                  Chunk(0x4130, Name("M") + U16(1) + U16(0)) +
                                                                                                  Header(0x4150, 0x7FFFFFFF))))))},
        // A colour block whose last child runs past it, in a material cut short: the block's
        // mended length moved the sound chunk after it out of the copy, unsaid (CI's fuzzing).
        {"a sound chunk after a block whose length was mended",
         ChunkWithLength(0x4D4D, 810,
                         ChunkWithLength(0xAFFF, 132,
                                         ChunkWithLength(0xA010, 36, Chunk(0x0011, Bytes("\x3c\x14\x0f", 3)) +
                                                                         Chunk(0xA020, Chunk(0x0011, Bytes("\xb2\x4a\x34", 3))) +
                                                                         Header(0xA030, 24)) +
                                             Chunk(0x0016, Bytes("\0\0\x34\x42\0\0\0\0\0\0\x34\x42", 12))))},
        // A mesh's id with one bit changed (4100 to 4108), in a file the walk finds whole: the id
        // restored, the repair walks the mesh and mends what it holds (CI's fuzzing).
        {"a sound file whose mesh's id was restored",
         Bytes("\x4d\x4d\xa7\x00\x00\x00\x02\x00\x0a\x00\x00\x00\x03\x00\x00\x00\x3d\x3d\x97\x00\x00\x00\x3e\x3d\x0a\x00\x00\x00\x03\x00\x00\x00\x00\x40\x87\x00\x00\x00\x4f\x62\x6a\x30\x00\x08\x41\x7c\x00\x00\x00\x20\x41\x32\x00\x00\x00\x01\x00\x00\x00\x07\x00\x01\x00\x05\x00\x30\x41\x12\x00\x00\x00\x4d\x69\x73\x73\x69\x6e\x67\x00\x02\x00\x00\x00\x30\x41\x10\x00\x00\x00\x4d\x69\x73\x73\x69\x6e\x67\x00\x00\x00\x10\x41\x44\x00\x00\x00\x10\x00\x07\x00\x00\x00\x78\x10\x00\x08\x00\x00\x00\x78\x78\x20\x41\x65\x00\x00\x00\x40\xf6\x28\x0c\xc1\x33\x33\xeb\x40\xcd\x8c\x4c\xc0\x9a\x99\x09\x41\x7b\x14\xfe\x40\x33\x32\x33\xc0\x00\x00\x80\xff\x33\x33\x13\xc1\x29\x5c\x03\xc1\xf6\x28\x84\xc0", 167)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckRepair(c.file), "") << c.name;
}

// The promises are judged on the report's changes, not on what its lines say: an object whose
// name reads "warning: " does not make the drop of a short leaf inside it a warning.
TEST(RepairProperty, ANameThatSaysWarningIsAName)
{
    using namespace fixture;
    // The object is damaged after the leaf, so the leaf is a sound chunk no sound chunk holds.
    const Bytes file =
        Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x4000, Name("NNwarning: NN") + Chunk(0xB00A, "xxx") + Header(0x4700, 1))));
    const RepairRun run = Repair(file);
    ASSERT_NE(run.report.find("warning: NN\": a body of 3 bytes"), std::string::npos) << run.report;
    EXPECT_EQ(CheckRepair(file), "");
}

// The promises are judged on the report as the command prints it: a newline in a name is shown
// escaped, and does not split the change that mends a face of that object in two.
TEST(RepairProperty, ANameWithANewlineIsOneLine)
{
    using namespace fixture;
    // A sound walk whose face names a vertex past its mesh's: the one change is the check's mend.
    const Bytes faces = Chunk(0x4120, U16(1) + U16(0) + U16(1) + U16(5) + U16(7));
    const Bytes file = Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x4000, Name("a\nb") + Chunk(0x4100, Chunk(0x4110, U16(3) + Bytes(36, 'v')) + faces))));
    const RepairRun run = Repair(file);
    ASSERT_NE(run.changes.find("in object \"a\\x0ab\": face 0 names vertex 5"), std::string::npos) << run.changes;
    EXPECT_EQ(CheckRepair(file), "");
}
