// kivrel-repair as its users run it: exit statuses, the copy and the report, OUT never FILE and
// never replaced without --force, no temporary file left, standard input and output, JSON Lines.
#include "tests/support/ChunkWriter.h"
#include "tests/support/Run.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace fixture;

namespace {

const std::string kRepair = KIVREL_REPAIR_PATH;
const std::string kDump = KIVREL_DUMP_PATH;

const Bytes kSound = Chunk(0x4D4D, Chunk(0x0002, I32(3)) +
                                       Chunk(0x3D3D, Chunk(0x4000, Name("Box") + Chunk(0x4100, Chunk(0x4110, U16(1) + Bytes(12, 'v')) +
                                                                                          Chunk(0x4120, U16(1) + Bytes(8, '\0'))))));
const Bytes kCut = kSound.substr(0, kSound.size() - 3);

// A folder of its own for each test, so that what is left in it can be listed.
class RepairCommand : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kivrel-repair-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override
    {
        for (const std::string& name : Names())
            unlink((m_folder + "/" + name).c_str());
        rmdir(m_folder.c_str());
    }
    std::string Path(const std::string& name) const { return m_folder + "/" + name; }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        if (DIR* dir = opendir(m_folder.c_str())) {
            while (const dirent* entry = readdir(dir))
                if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                    names.push_back(entry->d_name);
            closedir(dir);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string m_folder;
};

TEST_F(RepairCommand, SoundFileIsCopiedSilently)
{
    WriteFile(Path("in.3ds"), kSound);
    const RunResult run = RunProgram({kRepair, "-o", Path("out.3ds"), Path("in.3ds")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile(Path("out.3ds")), kSound);
}

TEST_F(RepairCommand, CutFileIsRepairedAndReported)
{
    WriteFile(Path("cut.3ds"), kCut);
    const RunResult run = RunProgram({kRepair, Path("cut.3ds")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("#3A [4120] TRI_FACELIST: cut by the file's end: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("#0 [4d4d] MAIN3DS: cut by the file's end: length " + std::to_string(kSound.size())),
              std::string::npos) << run.err;
    EXPECT_NE(run.err.find("kivrel-repair: " + Path("cut.3ds") + ": "), std::string::npos) << run.err;
    // Without -o the copy is beside FILE, and reads back whole; FILE is as it was.
    EXPECT_EQ(RunProgram({kDump, "-q", Path("cut.repaired.3ds")}).status, 0);
    EXPECT_EQ(ReadFile(Path("cut.3ds")), kCut);
    EXPECT_EQ(Names(), (std::vector<std::string>{"cut.3ds", "cut.repaired.3ds"}));

    // Its repair is itself.
    const RunResult again = RunProgram({kRepair, "-o", Path("again.3ds"), Path("cut.repaired.3ds")});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(ReadFile(Path("again.3ds")), ReadFile(Path("cut.repaired.3ds")));
}

TEST_F(RepairCommand, DryRunWritesNothing)
{
    WriteFile(Path("cut.3ds"), kCut);
    const RunResult run = RunProgram({kRepair, "-n", "-o", Path("out.3ds"), Path("cut.3ds")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("nothing written (--dry-run)"), std::string::npos) << run.err;
    EXPECT_EQ(Names(), std::vector<std::string>{"cut.3ds"});
}

TEST_F(RepairCommand, OutIsNeverFile)
{
    WriteFile(Path("in.3ds"), kCut);
    ASSERT_EQ(link(Path("in.3ds").c_str(), Path("hard.3ds").c_str()), 0);
    ASSERT_EQ(symlink("in.3ds", Path("soft.3ds").c_str()), 0);
    for (const char* out : {"in.3ds", "hard.3ds", "soft.3ds"}) {
        const RunResult run = RunProgram({kRepair, "-f", "-o", Path(out), Path("in.3ds")});
        EXPECT_EQ(run.status, 2) << out;
        EXPECT_NE(run.err.find("FILE is never written"), std::string::npos) << run.err;
    }
    EXPECT_EQ(ReadFile(Path("in.3ds")), kCut);
    EXPECT_EQ(Names(), (std::vector<std::string>{"hard.3ds", "in.3ds", "soft.3ds"}));
}

TEST_F(RepairCommand, ExistingOutIsReplacedOnlyWithForce)
{
    WriteFile(Path("cut.3ds"), kCut);
    WriteFile(Path("out.3ds"), "keep me");
    const RunResult refused = RunProgram({kRepair, "-o", Path("out.3ds"), Path("cut.3ds")});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("exists (--force replaces it)"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFile(Path("out.3ds")), "keep me");
    const RunResult forced = RunProgram({kRepair, "--force", "-o", Path("out.3ds"), Path("cut.3ds")});
    EXPECT_EQ(forced.status, 1);
    EXPECT_EQ(RunProgram({kDump, "-q", Path("out.3ds")}).status, 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"cut.3ds", "out.3ds"}));
}

TEST_F(RepairCommand, NothingToRescueLeavesNoFile)
{
    WriteFile(Path("tiny.3ds"), kSound.substr(0, 3));
    WriteFile(Path("zip.3ds"), "PK\x03\x04 not 3DS");
    for (const char* in : {"tiny.3ds", "zip.3ds", "missing.3ds"}) {
        const RunResult run = RunProgram({kRepair, "-o", Path("out.3ds"), Path(in)});
        EXPECT_EQ(run.status, 2) << in;
        EXPECT_NE(run.err.find("kivrel-repair: " + Path(in) + ": "), std::string::npos) << run.err;
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"tiny.3ds", "zip.3ds"}));
}

TEST_F(RepairCommand, StandardInputAndOutputThroughPipes)
{
    WriteFile(Path("cut.3ds"), kCut);
    ASSERT_EQ(RunProgram({kRepair, "-o", Path("ref.3ds"), Path("cut.3ds")}).status, 1);
    const RunResult run = RunProgram(
        {"/bin/sh", "-c", "cat \"$1\" | \"$0\" - -o - 2>/dev/null | cat > \"$2\"", kRepair, Path("cut.3ds"), Path("piped.3ds")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFile(Path("piped.3ds")), ReadFile(Path("ref.3ds")));
}

TEST_F(RepairCommand, JsonLines)
{
    WriteFile(Path("cut.3ds"), kCut);
    const RunResult run = RunProgram({kRepair, "--json", "-n", Path("cut.3ds")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(run.out.substr(start, end - start));
    ASSERT_GE(lines.size(), 2u) << run.out;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind("{\"kind\": \"", 0), 0u) << lines[i];
    EXPECT_NE(lines[0].find("\"action\": \""), std::string::npos) << lines[0];
    EXPECT_EQ(lines.back().rfind("{\"kind\": \"summary\", \"file\": \"" + Path("cut.3ds") + "\", \"status\": 1, \"changes\": ", 0),
              0u) << lines.back();
    // The copy cannot share standard output with the report.
    EXPECT_EQ(RunProgram({kRepair, "--json", "-o", "-", Path("cut.3ds")}).status, 2);
}

} // namespace
