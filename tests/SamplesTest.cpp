// The files in samples/ are what the chunk writer makes, and each one's dump is the one pinned in
// tests/golden/: a change to the reader or the printer that alters a single line shows here.
// After a change meant to alter them, `make golden` writes them again from the build.
#include "tests/support/ChunkWriter.h"
#include "tests/support/Run.h"
#include "tests/support/Samples.h"

#include <gtest/gtest.h>

using namespace fixture;

namespace {

const std::string kSource = KIVREL_SOURCE_DIR;

TEST(Samples, AreMadeByTheChunkWriter)
{
    for (const Sample& sample : AllSamples())
        EXPECT_EQ(ReadFile(kSource + "/samples/" + sample.name), sample.bytes)
            << sample.name << " is stale: run kivrel-make-samples samples";
}

TEST(Samples, DumpsMatchTheGoldenOnes)
{
    for (const Sample& sample : AllSamples()) {
        const std::string base = sample.name.substr(0, sample.name.find('.'));
        RunResult text = RunProgram({KIVREL_DUMP_PATH, kSource + "/samples/" + sample.name});
        EXPECT_EQ(text.out, ReadFile(kSource + "/tests/golden/" + base + ".txt")) << sample.name;
        RunResult json = RunProgram({KIVREL_DUMP_PATH, "--json", "samples/" + sample.name});
        EXPECT_EQ(json.out, ReadFile(kSource + "/tests/golden/" + base + ".json")) << sample.name;
        RunResult lines = RunProgram({KIVREL_DUMP_PATH, "--json-lines", "samples/" + sample.name});
        EXPECT_EQ(lines.out, ReadFile(kSource + "/tests/golden/" + base + ".jsonl")) << sample.name;
    }
}

} // namespace
