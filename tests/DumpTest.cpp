// kivrel-dump as a user runs it: the real binary, its output and its exit status.
#include "tests/support/ChunkWriter.h"
#include "tests/support/Run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace fixture;

namespace {

const std::string kDump = KIVREL_DUMP_PATH;

Bytes WorkedExample()
{
    Bytes mesh = Chunk(0x4100, Chunk(0x4110, Array(1, 12)));
    return Chunk(0x4D4D, Chunk(0x0002, I32(3)) + Chunk(0x3D3D, Chunk(0x4000, Name("Box") + mesh)));
}

TEST(Dump, TextColumnsAndIndentation)
{
    TempFile file(WorkedExample());
    RunResult run = RunProgram({kDump, file.Path()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "        #0          58  [4d4d]:52 root\n"
              "        #6          10    [2]:4 - VERSION\n"
              "                            --version=3\n"
              "       #10          42    [3d3d]:36 - EDIT3DS\n"
              "       #16          36      [4000]:30 - EDIT_OBJECT - \"Box\"\n"
              "       #20          26        [4100]:20 - OBJ_TRIMESH\n"
              "       #26          20          [4110]:14 - TRI_VERTEXLIST\n"
              "                                  --vertex[1]\n");
}

TEST(Dump, JsonOneObjectPerFile)
{
    TempFile file(WorkedExample());
    RunResult run = RunProgram({kDump, "--json", file.Path(), "/nonexistent/x.3ds"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "{\"file\": \"" + file.Path() + "\", \"items\": ["
              "{\"depth\": 0, \"kind\": \"chunk\", \"text\": \"[4d4d]:52 root\", \"offset\": 0, \"size\": 58}, "
              "{\"depth\": 1, \"kind\": \"chunk\", \"text\": \"[2]:4 - VERSION\", \"offset\": 6, \"size\": 10}, "
              "{\"depth\": 2, \"kind\": \"detail\", \"text\": \"--version=3\"}, "
              "{\"depth\": 1, \"kind\": \"chunk\", \"text\": \"[3d3d]:36 - EDIT3DS\", \"offset\": 16, \"size\": 42}, "
              "{\"depth\": 2, \"kind\": \"chunk\", \"text\": \"[4000]:30 - EDIT_OBJECT - \\\"Box\\\"\", \"offset\": 22, \"size\": 36}, "
              "{\"depth\": 3, \"kind\": \"chunk\", \"text\": \"[4100]:20 - OBJ_TRIMESH\", \"offset\": 32, \"size\": 26}, "
              "{\"depth\": 4, \"kind\": \"chunk\", \"text\": \"[4110]:14 - TRI_VERTEXLIST\", \"offset\": 38, \"size\": 20}, "
              "{\"depth\": 5, \"kind\": \"detail\", \"text\": \"--vertex[1]\"}]}\n"
              "{\"file\": \"/nonexistent/x.3ds\", \"items\": ["
              "{\"depth\": 0, \"kind\": \"diagnostic\", \"text\": \"file not found!\"}]}\n");
}

TEST(Dump, NamesAreEscapedForTheTerminalAndForJson)
{
    TempFile file(Chunk(0x4D4D, Chunk(0xA000, Name("a\x1B" "b\nc\xE9\x81"))));
    RunResult text = RunProgram({kDump, file.Path()});
    EXPECT_EQ(text.out,
              "        #0          20  [4d4d]:14 root\n"
              "        #6          14    [a000]:8 - MAT_NAME - \"a\\x1bb\\x0ac\xC3\xA9\\x81\"\n");
    RunResult json = RunProgram({kDump, "--json", file.Path()});
    EXPECT_NE(json.out.find("\"text\": \"[a000]:8 - MAT_NAME - \\\"a\\u001bb\\nc\xC3\xA9\xC2\x81\\\"\""),
              std::string::npos)
        << json.out;
}

TEST(Dump, SeveralFilesAreHeadedAndSeparated)
{
    TempFile a(Chunk(0x4D4D));
    TempFile b("\x50");
    RunResult run = RunProgram({kDump, a.Path(), b.Path()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "==> " + a.Path() + " <==\n"
                       "        #0           6  [4d4d]:0 root\n"
                       "\n"
                       "==> " + b.Path() + " <==\n"
                       "                        unknown format: [50]\n"
                       "\n");
}

struct StatusCase {
    const char* name;
    Bytes bytes;
    int status;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class DumpStatus : public testing::TestWithParam<StatusCase> {};

// 1 exactly when some line of the tree is a diagnostic; detail lines do not count. Quiet mode
// answers the same and prints nothing.
TEST_P(DumpStatus, MatchesTheDiagnostics)
{
    TempFile file(GetParam().bytes);
    EXPECT_EQ(RunProgram({kDump, file.Path()}).status, GetParam().status);
    RunResult quiet = RunProgram({kDump, "-q", file.Path()});
    EXPECT_EQ(quiet.status, GetParam().status);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(RunProgram({kDump, "--quiet", "--json", file.Path()}).out, "");
}

INSTANTIATE_TEST_SUITE_P(Files, DumpStatus, testing::Values(
    StatusCase{"Whole", WorkedExample(), 0},
    StatusCase{"Slack", ChunkWithLength(0x4D4D, 20, ""), 1},
    StatusCase{"OutOfBound", Chunk(0x4D4D, Header(0x3D3D, 99)), 1},
    StatusCase{"OutOfBandArray", Chunk(0x4D4D, Chunk(0x4110, U16(9))), 1},
    StatusCase{"UnknownFormat", "not a 3ds file", 1}
));

TEST(Dump, UsageErrors)
{
    for (std::vector<std::string> args : {std::vector<std::string>{kDump},
                                          std::vector<std::string>{kDump, "--bogus", "x.3ds"}}) {
        RunResult run = RunProgram(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        ASSERT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
        EXPECT_NE(run.err.find("--help"), std::string::npos);
    }
    EXPECT_NE(RunProgram({kDump, "--bogus", "x.3ds"}).err.find("--bogus"), std::string::npos);
    EXPECT_EQ(RunProgram({kDump, "/nonexistent.3ds"}).status, 1);
}

TEST(Dump, VersionAndHelp)
{
    RunResult version = RunProgram({kDump, "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "kivrel-dump 1.0.0.1\n");
    RunResult help = RunProgram({kDump, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--json"), std::string::npos);
    EXPECT_NE(help.out.find("Exit status"), std::string::npos);
}

// The reader of the pipe leaves after one line; the dump ends without a word on stderr.
TEST(Dump, EndsQuietlyWhenThePipeCloses)
{
    Bytes body;
    for (int i = 0; i < 200000; ++i)
        body += Chunk(0x0010);
    TempFile file(Chunk(0x4D4D, body));
    RunResult run = RunProgram({"/bin/sh", "-c", "\"$0\" \"$1\" | head -n 1", kDump, file.Path()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "        #0     1200006  [4d4d]:1200000 root\n");
    EXPECT_EQ(run.err, "");
}

} // namespace
