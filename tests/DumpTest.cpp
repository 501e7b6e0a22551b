// kivrel-dump as a user runs it: the real binary, its output and its exit status.
#include "tests/support/ChunkWriter.h"
#include "tests/support/Run.h"
#include "tests/support/Samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace fixture;

namespace {

// What a run over more than one file writes after a file's size: its modification time.
std::string ModifiedAt(const std::string& path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return ", \"mtime_ns\": " + std::to_string(static_cast<long long>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
}

const std::string kDump = KIVREL_DUMP_PATH;

// Runs a shell command line with the dump as $0 and the given words as $1, $2 ...
RunResult Shell(const std::string& line, const std::vector<std::string>& words)
{
    std::vector<std::string> argv{"/bin/sh", "-c", line, kDump};
    argv.insert(argv.end(), words.begin(), words.end());
    return RunProgram(argv);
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

// Each item with its facts, values as fields; the file with its size, the form with its version.
TEST(Dump, JsonOneObjectPerFile)
{
    TempFile file(WorkedExample());
    RunResult run = RunProgram({kDump, "--json", file.Path(), "/nonexistent/x.3ds"});
    EXPECT_EQ(run.status, 2);  // a file that cannot be opened
    EXPECT_EQ(run.out,
              "{\"format_version\": 1, \"file\": \"" + file.Path() + "\", \"items\": ["
              "{\"depth\": 0, \"kind\": \"chunk\", \"text\": \"[4d4d]:52 root\", \"offset\": 0, \"size\": 58, \"id\": 19789, \"id_hex\": \"4d4d\", \"name\": \"MAIN3DS\"}, "
              "{\"depth\": 1, \"kind\": \"chunk\", \"text\": \"[2]:4 - VERSION\", \"offset\": 6, \"size\": 10, \"id\": 2, \"id_hex\": \"0002\", \"name\": \"VERSION\"}, "
              "{\"depth\": 2, \"kind\": \"detail\", \"text\": \"--version=3\", \"version\": 3}, "
              "{\"depth\": 1, \"kind\": \"chunk\", \"text\": \"[3d3d]:36 - EDIT3DS\", \"offset\": 16, \"size\": 42, \"id\": 15677, \"id_hex\": \"3d3d\", \"name\": \"EDIT3DS\"}, "
              "{\"depth\": 2, \"kind\": \"chunk\", \"text\": \"[4000]:30 - EDIT_OBJECT - \\\"Box\\\"\", \"offset\": 22, \"size\": 36, \"id\": 16384, \"id_hex\": \"4000\", \"name\": \"EDIT_OBJECT\", \"stored_name\": \"Box\"}, "
              "{\"depth\": 3, \"kind\": \"chunk\", \"text\": \"[4100]:20 - OBJ_TRIMESH\", \"offset\": 32, \"size\": 26, \"id\": 16640, \"id_hex\": \"4100\", \"name\": \"OBJ_TRIMESH\"}, "
              "{\"depth\": 4, \"kind\": \"chunk\", \"text\": \"[4110]:14 - TRI_VERTEXLIST\", \"offset\": 38, \"size\": 20, \"id\": 16656, \"id_hex\": \"4110\", \"name\": \"TRI_VERTEXLIST\"}, "
              "{\"depth\": 5, \"kind\": \"detail\", \"text\": \"--vertex[1]\", \"array\": \"vertex\", \"count\": 1}], \"file_size\": 58" + ModifiedAt(file.Path()) + "}\n"
              "{\"format_version\": 1, \"file\": \"/nonexistent/x.3ds\", \"items\": ["
              "{\"depth\": 0, \"kind\": \"diagnostic\", \"text\": \"file not found!\", \"reason\": \"No such file or directory\"}]}\n"
              "{\"format_version\":1,\"kind\":\"run_summary\",\"files\":2,\"resumed\":0,\"outcomes\":{\"sound\":1,\"unreadable\":1}}\n");
}

// JSON Lines: the same items, one a line, each with its file, its index and its parent's index,
// and after a file's last item a line that ends it, with the count and the file's size.
TEST(Dump, JsonLinesOneLinePerItem)
{
    TempFile file(Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x4000, Name("A") + Chunk(0x4100))) + Chunk(0x0002, I32(7))));
    RunResult run = RunProgram({kDump, "--json-lines", file.Path(), "/nonexistent/x.3ds"});
    EXPECT_EQ(run.status, 2);
    const std::string head = "{\"format_version\": 1, \"file\": \"" + file.Path() + "\", ";
    EXPECT_EQ(run.out,
              head + "\"index\": 0, \"depth\": 0, \"kind\": \"chunk\", \"text\": \"[4d4d]:30 root\", \"offset\": 0, \"size\": 36, \"id\": 19789, \"id_hex\": \"4d4d\", \"name\": \"MAIN3DS\"}\n" +
              head + "\"index\": 1, \"parent\": 0, \"depth\": 1, \"kind\": \"chunk\", \"text\": \"[3d3d]:14 - EDIT3DS\", \"offset\": 6, \"size\": 20, \"id\": 15677, \"id_hex\": \"3d3d\", \"name\": \"EDIT3DS\"}\n" +
              head + "\"index\": 2, \"parent\": 1, \"depth\": 2, \"kind\": \"chunk\", \"text\": \"[4000]:8 - EDIT_OBJECT - \\\"A\\\"\", \"offset\": 12, \"size\": 14, \"id\": 16384, \"id_hex\": \"4000\", \"name\": \"EDIT_OBJECT\", \"stored_name\": \"A\"}\n" +
              head + "\"index\": 3, \"parent\": 2, \"depth\": 3, \"kind\": \"chunk\", \"text\": \"[4100]:0 - OBJ_TRIMESH\", \"offset\": 20, \"size\": 6, \"id\": 16640, \"id_hex\": \"4100\", \"name\": \"OBJ_TRIMESH\"}\n" +
              head + "\"index\": 4, \"parent\": 0, \"depth\": 1, \"kind\": \"chunk\", \"text\": \"[2]:4 - VERSION\", \"offset\": 26, \"size\": 10, \"id\": 2, \"id_hex\": \"0002\", \"name\": \"VERSION\"}\n" +
              head + "\"index\": 5, \"parent\": 4, \"depth\": 2, \"kind\": \"detail\", \"text\": \"--version=7\", \"version\": 7}\n" +
              head + "\"kind\": \"end\", \"item_count\": 6, \"file_size\": 36" + ModifiedAt(file.Path()) + "}\n"
              "{\"format_version\": 1, \"file\": \"/nonexistent/x.3ds\", \"index\": 0, \"depth\": 0, \"kind\": \"diagnostic\", \"text\": \"file not found!\", \"reason\": \"No such file or directory\"}\n"
              "{\"format_version\": 1, \"file\": \"/nonexistent/x.3ds\", \"kind\": \"end\", \"item_count\": 1}\n"
              "{\"format_version\":1,\"kind\":\"run_summary\",\"files\":2,\"resumed\":0,\"outcomes\":{\"sound\":1,\"unreadable\":1}}\n");
}

// Every JSON object names its file, so -H has nothing to add to a JSON form: it is refused, as
// is asking for both forms, rather than silently ignored.
TEST(Dump, FileNamePrefixIsRefusedWithJson)
{
    TempFile file(WorkedExample());
    for (std::vector<std::string> args : {std::vector<std::string>{"-H", "--json"}, {"--json-lines", "-H"},
                                          {"--with-filename", "--json"}, {"--json", "--json-lines"}}) {
        args.insert(args.begin(), kDump);
        args.push_back(file.Path());
        RunResult run = RunProgram(args);
        EXPECT_EQ(run.status, 2) << args[1] << " " << args[2];
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(args[1] == "--json" && args[2] == "--json-lines" ? "exclude each other"
                                                                                 : "every JSON object names its file"),
                  std::string::npos)
            << run.err;
    }
}

// A diagnostic line shows where its fault lies in the offset column, and its reason in
// parentheses after its text; JSON has both as fields.
TEST(Dump, DiagnosticsAreLocated)
{
    TempFile file(Chunk(0x4D4D, Chunk(0x3D3D, Header(0x4000, 99) + "zz") + Chunk(0x4110, U16(9) + Bytes(8, '\0'))));
    RunResult text = RunProgram({kDump, file.Path()});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.out,
              "        #0          36  [4d4d]:30 root\n"
              "        #6          14    [3d3d]:8 - EDIT3DS\n"
              "        #C                  #[4000]: out of bound! (length 99 exceeds the 8 bytes left in its parent)\n"
              "       #14          16    [4110]:10 - TRI_VERTEXLIST\n"
              "       #1A                  #out of band array (9 elements of 12 bytes do not fit in the 8 bytes after the count)\n");
    RunResult json = RunProgram({kDump, "--json", file.Path()});
    EXPECT_NE(json.out.find("{\"depth\": 2, \"kind\": \"diagnostic\", \"text\": \"#[4000]: out of bound!\", "
                            "\"offset\": 12, \"reason\": \"length 99 exceeds the 8 bytes left in its parent\"}"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("{\"depth\": 2, \"kind\": \"diagnostic\", \"text\": \"#out of band array\", \"offset\": 26, "
                            "\"reason\": \"9 elements of 12 bytes do not fit in the 8 bytes after the count\"}"),
              std::string::npos)
        << json.out;
}

// Indentation stops growing at depth 50; deeper lines say their depth instead.
TEST(Dump, DeepLinesStayShort)
{
    Bytes chunk = Chunk(0x0010);
    for (int level = 0; level < 54; ++level)
        chunk = Chunk(0x3D3D, chunk);
    TempFile file(Chunk(0x4D4D, chunk));
    RunResult run = RunProgram({kDump, file.Path()});
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(run.out.substr(start, end - start));
    ASSERT_EQ(lines.size(), 56u);
    const std::string columns = lines[50].substr(0, 22);
    EXPECT_EQ(lines[50], columns + std::string(102, ' ') + "[3d3d]:" + std::to_string(6 * 5) + " - EDIT3DS");
    EXPECT_EQ(lines[51].substr(22), std::string(102, ' ') + "(depth 51) [3d3d]:24 - EDIT3DS");
    EXPECT_EQ(lines[55].substr(22), std::string(102, ' ') + "(depth 55) [10]:0 - COLOR_FLOAT");
}

TEST(Dump, NamesAreEscapedForTheTerminalAndForJson)
{
    TempFile file(Chunk(0x4D4D, Chunk(0xA000, Name("a\x1B" "b\nc\xE9\x81\x7F"))));
    RunResult text = RunProgram({kDump, file.Path()});
    EXPECT_EQ(text.out,
              "        #0          21  [4d4d]:15 root\n"
              "        #6          15    [a000]:9 - MAT_NAME - \"a\\x1bb\\x0ac\xC3\xA9\\x81\\x7f\"\n");
    // JSON escapes every control character, C1 and DEL included, so no raw control byte is left.
    RunResult json = RunProgram({kDump, "--json", file.Path()});
    EXPECT_NE(json.out.find("\"text\": \"[a000]:9 - MAT_NAME - \\\"a\\u001bb\\nc\xC3\xA9\\u0081\\u007f\\\"\", "),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"name\": \"MAT_NAME\", \"stored_name\": \"a\\u001bb\\nc\xC3\xA9\\u0081\\u007f\"}"),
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
                       "        #1              unknown format: [50] (the file holds 1 byte, fewer than a 6-byte header)\n"
                       "\n");
    // With the file's name on every line, as grep -H puts it, no headers are needed.
    RunResult named = RunProgram({kDump, "-H", a.Path(), b.Path()});
    EXPECT_EQ(named.out, a.Path() + ":        #0           6  [4d4d]:0 root\n" +
                         b.Path() + ":        #1              unknown format: [50] (the file holds 1 byte, fewer than a 6-byte header)\n");
}

// "-" is standard input, a pipe or a file; standard input is named as head names it.
TEST(Dump, DashReadsStandardInput)
{
    TempFile file(WorkedExample());
    const std::string expected = RunProgram({kDump, file.Path()}).out;
    for (const char* line : {"cat \"$1\" | \"$0\" -", "\"$0\" - < \"$1\""}) {
        RunResult run = Shell(line, {file.Path()});
        EXPECT_EQ(run.status, 0) << line;
        EXPECT_EQ(run.out, expected) << line;
    }
    RunResult headed = Shell("cat \"$1\" | \"$0\" - \"$1\"", {file.Path()});
    EXPECT_EQ(headed.out.substr(0, 23), "==> standard input <==\n");
    // Its size is the bytes read.
    RunResult json = Shell("cat \"$1\" | \"$0\" --json -", {file.Path()});
    EXPECT_EQ(json.out.find("{\"format_version\": 1, \"file\": \"-\", \"items\": ["), 0u) << json.out;
    EXPECT_NE(json.out.find("}], \"file_size\": 58}\n"), std::string::npos) << json.out;
}

// A file that cannot be opened keeps its line, and says why on standard error.
TEST(Dump, OpenFailuresSayWhy)
{
    char dir[] = "/tmp/kivrel-dir-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string missing = std::string(dir) + "/missing.3ds";
    RunResult run = RunProgram({kDump, missing, dir});
    EXPECT_EQ(run.status, 2);  // as kivrel-check and kivrel-repair answer for such a file
    EXPECT_EQ(run.err, "kivrel-dump: " + missing + ": No such file or directory\n"
                       "kivrel-dump: " + dir + ": Is a directory\n");
    EXPECT_NE(run.out.find("                        file not found! (No such file or directory)\n"), std::string::npos);
    // Quiet prints nothing on standard output, but still says why, as grep -q does.
    RunResult quiet = RunProgram({kDump, "-q", missing});
    EXPECT_EQ(quiet.status, 2);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "kivrel-dump: " + missing + ": No such file or directory\n");
    rmdir(dir);
}

// A name that is not valid UTF-8 or holds a control (here C1's CSI, C2 9B) cannot reach the
// terminal raw, in a header or in a message.
TEST(Dump, FileNamesAreEscaped)
{
    char dir[] = "/tmp/kivrel-dir-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string name = std::string(dir) + "/a\xC2\x9B" "b\xFF\xC3\xA9.3ds";
    const std::string shown = std::string(dir) + "/a\\xc2\\x9bb\\xff\xC3\xA9.3ds";
    WriteFile(name, Chunk(0x4D4D));
    RunResult run = RunProgram({kDump, name, name});
    EXPECT_EQ(run.out.substr(0, shown.size() + 9), "==> " + shown + " <==\n");
    std::remove(name.c_str());
    RunResult gone = RunProgram({kDump, name});
    EXPECT_EQ(gone.err, "kivrel-dump: " + shown + ": No such file or directory\n");
    rmdir(dir);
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
    StatusCase{"UnknownFormat", "not a 3ds file", 1},
    // Cut inside the last chunk's body, where nothing is read: the root's length tells.
    StatusCase{"CutInsideTheLastBody", WorkedExample().substr(0, 50), 1}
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
    EXPECT_EQ(RunProgram({kDump, "/nonexistent.3ds"}).status, 2);
}

TEST(Dump, VersionAndHelp)
{
    RunResult version = RunProgram({kDump, "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "kivrel-dump " KIVREL_VERSION "\n");
    RunResult help = RunProgram({kDump, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: kivrel-dump [OPTIONS] FILE...\n"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--with-filename"), std::string::npos);
    EXPECT_NE(help.out.find("Exit status"), std::string::npos);
    EXPECT_EQ(help.out.find("TEXT"), std::string::npos) << help.out;
}

// Output that cannot be written is an error, whatever was asked for.
TEST(Dump, UnwritableOutputIsStatus2)
{
    TempFile file(WorkedExample());
    for (const char* args : {"\"$1\"", "--json \"$1\"", "--help", "--version"}) {
        RunResult run = Shell(std::string("\"$0\" ") + args + " > /dev/full", {file.Path()});
        EXPECT_EQ(run.status, 2) << args;
    }
}

// The reader of the pipe leaves after one line; the dump ends without a word on stderr.
TEST(Dump, EndsQuietlyWhenThePipeCloses)
{
    Bytes body;
    for (int i = 0; i < 200000; ++i)
        body += Chunk(0x0010);
    TempFile file(Chunk(0x4D4D, body));
    RunResult run = Shell("\"$0\" \"$1\" | head -n 1", {file.Path()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "        #0     1200006  [4d4d]:1200000 root\n");
    EXPECT_EQ(run.err, "");
}

// A name as long as the file allows costs the dump no more than the reader's copy of it: under
// an address space of the program's own and twice the name, each form prints the whole tree;
// under half the name, the tree ends with "# out of memory" and the status is 1, not an abort.
TEST(Dump, ALongNameNeedsNoMoreThanTwiceItsLength)
{
    if (UnderAddressSanitizer())
        GTEST_SKIP() << "the sanitizer's shadow memory takes more address space than any ceiling leaves";
    const size_t length = size_t{64} << 20;
    TempFile file(Chunk(0x4D4D, Chunk(0x4000, Name(std::string(length, 'n'))) + Chunk(0xB000)));
    TempFile out("");
    const size_t own = 32 << 10, name = length >> 10;  // KiB, as ulimit -v counts
    for (const std::string form : {"", "--json", "--json-lines"}) {
        for (const auto& [limit, status] : {std::pair{own + 2 * name, 0}, std::pair{own + name / 2, 1}}) {
            const RunResult run = Shell("ulimit -v " + std::to_string(limit) + "; \"$0\" " + form +
                                            " \"$1\" > \"$2\"; s=$?; tail -c 1000 \"$2\"; exit $s",
                                        {file.Path(), out.Path()});
            EXPECT_EQ(run.status, status) << form << " under " << limit << " KiB: " << run.err;
            const bool whole = run.out.find("KEY_FRAMER") != std::string::npos;
            EXPECT_EQ(whole, status == 0) << form << " under " << limit << " KiB: " << run.out;
            EXPECT_EQ(run.out.find("# out of memory") != std::string::npos, status == 1) << form << ": " << run.out;
        }
    }
}

} // namespace
