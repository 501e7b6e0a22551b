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

TEST(RepairProperty, GeneratedFiles)
{
    int repaired = 0, sound = 0;
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        const Bytes bytes = CDamagedFiles(seed).File();
        CRepairSink::Outcome outcome;
        ASSERT_EQ(CheckRepair(bytes, &outcome), "") << "seed " << seed << "\n" << LoadAndRender(bytes) << Repair(bytes).report;
        repaired += outcome == CRepairSink::REPAIRED;
        sound += outcome == CRepairSink::SOUND;
    }
    // The generator must reach both sides.
    EXPECT_GT(repaired, 600);
    EXPECT_GT(sound, 100);
}

TEST(RepairProperty, SamplesCutAtEveryLength)
{
    for (const Bytes& sample : {SampleScene(), SampleDamaged()})
        for (size_t size = 0; size <= sample.size(); ++size)
            ASSERT_EQ(CheckRepair(sample.substr(0, size)), "") << "cut at " << size;
}

} // namespace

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
