// kivrel-dump's handling of its inputs and descriptors, as a shell runs it: standard input as a
// pipe or a file, closed descriptors, hostile arguments and names.
#include "tests/support/ChunkWriter.h"
#include "tests/support/Run.h"
#include "tests/support/Samples.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace fixture;

namespace {

const std::string kDump = KIVREL_DUMP_PATH;

// Runs a shell command line with the dump as $0 and the given words as $1, $2 ...
RunResult Shell(const std::string& line, const std::vector<std::string>& words = {})
{
    std::vector<std::string> argv{"/bin/sh", "-c", line, kDump};
    argv.insert(argv.end(), words.begin(), words.end());
    return RunProgram(argv);
}

// The files every way of reading standard input must show as it shows them by name. Each is
// made when its test runs: every test process registers every case, and the largest are
// megabytes.
struct InputCase {
    const char* name;
    Bytes (*make)();
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

// Many small chunks around one body far longer than the stream keeps: the stream reads on past
// it, drops it, and the chunks after it still come in order.
Bytes ManyChunksAndALongBody()
{
    Bytes body;
    for (int i = 0; i < 100000; ++i)
        body += Chunk(0x0010);
    body += Chunk(0x4000, Name("Far") + Chunk(0x4100, Chunk(0x4110, Array(1, 12)) + Chunk(0x1234, Bytes(3 << 20, 'x'))));
    for (int i = 0; i < 100000; ++i)
        body += Chunk(0x0011, "abc");
    return Chunk(0x4D4D, Chunk(0x3D3D, body));
}

const InputCase g_inputCases[] = {
    {"SampleBox", SampleBox},
    {"SampleScene", SampleScene},
    {"SampleDamaged", SampleDamaged},
    {"Empty", [] { return Bytes(); }},
    {"ShorterThanAHeader", [] { return Bytes("MM\x10"); }},
    {"UnknownFormat", [] { return Bytes("not a 3ds file"); }},
    {"Slack", [] { return ChunkWithLength(0x4D4D, 20, ""); }},
    {"OutOfBound", [] { return Chunk(0x4D4D, Header(0x3D3D, 99)); }},
    {"OutOfBandArray", [] { return Chunk(0x4D4D, Chunk(0x4110, U16(9))); }},
    // A header that reaches past its parent's body: the walk steps back to that body's end.
    {"HeaderPastItsParent", [] { return Chunk(0x4D4D, Chunk(0x3D3D, "abc") + Chunk(0x0002, I32(3))); }},
    {"NameWithoutItsZero", [] { return Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x4000, "Box"))); }},
    {"CutInsideTheLastBody", [] { return WorkedExample().substr(0, 50); }},
    {"CutInsideAName", [] { return WorkedExample().substr(0, 24); }},
    {"TrailingBytes", [] { return WorkedExample() + "tail"; }},
    {"TwoRootsJoined", [] { return WorkedExample() + WorkedExample(); }},
    {"LongTrailing", [] { return WorkedExample() + Bytes(3 << 20, 'z') + WorkedExample(); }},
    {"LongName", [] { return Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x4000, Name(Bytes(300000, 'n'))))); }},
    {"ManyChunksAndALongBody", ManyChunksAndALongBody},
    {"ManyChunksCutInTheLongBody", [] { return ManyChunksAndALongBody().substr(0, 2 << 20); }},
};

// Compares two outputs, showing where they part: gtest's own diff of two long texts takes
// memory as the product of their lines.
testing::AssertionResult SameOutput(const std::string& got, const std::string& expected)
{
    if (got == expected)
        return testing::AssertionSuccess();
    size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    const size_t from = expected.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t start = from == std::string::npos ? 0 : from + 1;
    return testing::AssertionFailure() << "outputs part at byte " << at << " of " << expected.size() << " expected, "
                                       << got.size() << " got:\n  expected: " << expected.substr(start, 200)
                                       << "\n  got:      " << got.substr(start, 200);
}

class StandardInputCase : public testing::TestWithParam<InputCase> {};

INSTANTIATE_TEST_SUITE_P(Files, StandardInputCase, testing::ValuesIn(g_inputCases),
                         [](const auto& c) { return std::string(c.param.name); });

// A pipe, a pipe that stalls twice, and a file on standard input show what the name shows, in
// both forms, with the same status.
TEST_P(StandardInputCase, ShowsWhatTheNameShows)
{
    const Bytes bytes = GetParam().make();
    TempFile file(bytes);
    const size_t third = bytes.size() / 3;
    const std::string stall = "{ head -c " + std::to_string(third) + " \"$1\"; sleep 0.2; tail -c +" +
                              std::to_string(third + 1) + " \"$1\" | { head -c " + std::to_string(third) +
                              "; sleep 0.2; cat; }; }";
    for (const char* form : {"", "--json"}) {
        const RunResult byName = Shell("\"$0\" " + std::string(form) + " \"$1\"", {file.Path()});
        std::string expected = byName.out;
        if (*form) {
            const std::string named = "{\"format_version\": 1, \"file\": \"" + file.Path() + "\"";
            ASSERT_EQ(expected.compare(0, named.size(), named), 0);
            expected.replace(0, named.size(), "{\"format_version\": 1, \"file\": \"-\"");
        }
        for (const std::string& line : {"cat \"$1\" | \"$0\" " + std::string(form) + " -",
                                        stall + " | \"$0\" " + std::string(form) + " -",
                                        "\"$0\" " + std::string(form) + " - < \"$1\""}) {
            const RunResult run = Shell(line, {file.Path()});
            EXPECT_EQ(run.status, byName.status) << line;
            EXPECT_TRUE(SameOutput(run.out, expected)) << line;
            EXPECT_EQ(run.err, byName.err) << line;
        }
    }
}

// A stream cut short shows what the file cut at the same place shows by name.
TEST_P(StandardInputCase, CutStreamShowsWhatTheCutFileShows)
{
    const Bytes bytes = GetParam().make();
    for (size_t cut : {size_t{7}, bytes.size() / 2, bytes.size() > 0 ? bytes.size() - 1 : 0}) {
        if (cut > bytes.size())
            continue;
        TempFile whole(bytes);
        TempFile cutFile(bytes.substr(0, cut));
        const RunResult byName = RunProgram({kDump, cutFile.Path()});
        const RunResult run = Shell("head -c " + std::to_string(cut) + " \"$1\" | \"$0\" -", {whole.Path()});
        EXPECT_EQ(run.status, byName.status) << cut;
        EXPECT_TRUE(SameOutput(run.out, byName.out)) << cut;
    }
}

// The dump with pipes on its standard input and output.
struct PipedDump {
    pid_t pid = -1;
    int in = -1;   // what the dump reads
    int out = -1;  // what it prints
};

PipedDump StartPipedDump(const std::vector<std::string>& args)
{
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv{const_cast<char*>(kDump.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    PipedDump dump;
    if (posix_spawn(&dump.pid, kDump.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        dump.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    dump.in = in[1];
    dump.out = out[0];
    return dump;
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t wrote = write(fd, bytes.data(), bytes.size());
        if (wrote <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(wrote));
    }
    return true;
}

// Reads until the text holds a newline or the given text, or the dump has said nothing for
// timeoutMs.
std::string ReadFirstLine(int fd, int timeoutMs, std::string_view until = "\n")
{
    std::string got;
    char block[4096];
    while (got.find(until) == std::string::npos) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, timeoutMs) != 1)
            break;
        const ssize_t n = read(fd, block, sizeof block);
        if (n <= 0)
            break;
        got.append(block, static_cast<size_t>(n));
    }
    return got;
}

std::string ReadRest(int fd)
{
    std::string got;
    char block[65536];
    for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;)
        got.append(block, static_cast<size_t>(n));
    return got;
}

// The first lines come while the input is still coming: the dump prints them as soon as the
// pipe has nothing more for it, not when its output buffer fills or the input ends.
TEST(DumpStandardInput, FirstLineComesBeforeTheInputEnds)
{
    const Bytes bytes = SampleScene();
    TempFile file(bytes);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-"}, {"--json", "-"}, {"-H", "-"}}) {
        const RunResult byName = RunProgram({kDump, file.Path()});
        PipedDump dump = StartPipedDump(args);
        ASSERT_GT(dump.pid, 0);
        ASSERT_TRUE(WriteAll(dump.in, bytes.substr(0, 40)));
        // A JSON object is one line: its first item shows that the output has begun.
        const bool json = args[0] == "--json";
        const std::string first = ReadFirstLine(dump.out, 10000, json ? "MAIN3DS" : "\n");
        if (json) {
            ASSERT_NE(first.find("MAIN3DS"), std::string::npos) << "no item while the input was open";
            const std::string head = "{\"format_version\": 1, \"file\": \"-\", ";
            EXPECT_EQ(first.substr(0, head.size()), head);
        } else {
            ASSERT_NE(first.find('\n'), std::string::npos) << "no line while the input was open";
            const std::string line = byName.out.substr(0, byName.out.find('\n') + 1);
            EXPECT_EQ(first.substr(0, first.find('\n') + 1), args[0] == "-H" ? "-:" + line : line);
        }
        ASSERT_TRUE(WriteAll(dump.in, bytes.substr(40)));
        close(dump.in);
        const std::string all = first + ReadRest(dump.out);
        close(dump.out);
        int status = 0;
        ASSERT_EQ(waitpid(dump.pid, &status, 0), dump.pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == byName.status);
        if (args[0] == "-") {
            EXPECT_TRUE(SameOutput(all, byName.out));
        }
    }
}

// A regular file on standard input is read from where its offset stands, as cat reads it.
TEST(DumpStandardInput, RegularFileIsReadFromItsOffset)
{
    const Bytes bytes = WorkedExample();
    TempFile rest(bytes);
    TempFile file("0123456789" + bytes);
    const RunResult expected = RunProgram({kDump, rest.Path()});
    const RunResult run = Shell("{ dd bs=10 count=1 of=/dev/null 2>/dev/null; \"$0\" -; } < \"$1\"", {file.Path()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, expected.out);
}

// A stream that never ends does not keep the dump reading: no 3DS header in its first bytes
// says so at once, and what follows a root is counted up to a bound.
TEST(DumpStandardInput, EndlessInputEnds)
{
    TempFile file(WorkedExample());
    const RunResult zeros = Shell("timeout 20 \"$0\" - < /dev/zero");
    EXPECT_EQ(zeros.status, 1);
    EXPECT_EQ(zeros.out, "        #0              unknown format: [0] (the first chunk's id is 0, not the 4d4d of a 3DS file)\n");
    const RunResult yes = Shell("yes | { timeout 20 \"$0\" -; echo \"status $?\" >&2; } | head -1");
    EXPECT_EQ(yes.out, "        #0              unknown format: [a79] (the first chunk's id is a79, not the 4d4d of a 3DS file)\n");
    EXPECT_EQ(yes.err, "status 1\n");
    const RunResult after = Shell("{ cat \"$1\"; cat /dev/zero; } | timeout 20 \"$0\" -", {file.Path()});
    EXPECT_EQ(after.status, 1);
    const std::string last = after.out.substr(after.out.rfind('\n', after.out.size() - 2) + 1);
    EXPECT_NE(last.find("# slack ("), std::string::npos) << last;
    // The count stopped at the bound: a lower bound, and said as one.
    EXPECT_NE(last.find("(at least "), std::string::npos) << last;
    EXPECT_NE(last.find("bytes follow the root's end)"), std::string::npos) << last;
}

// Standard input is read once: a later `-` says so, as its fault, on its line and on standard
// error; and no `-` keeps a descriptor open, so that many of them under a low limit leave a
// regular file after them readable.
TEST(DumpStandardInput, ASecondDashSaysTheInputWasRead)
{
    TempFile file(WorkedExample());
    const RunResult whole = RunProgram({kDump, file.Path()});
    const RunResult run = Shell("\"$0\" - - < \"$1\"", {file.Path()});
    EXPECT_EQ(run.status, 2);  // the second cannot be read
    EXPECT_EQ(run.out, "==> standard input <==\n" + whole.out + "\n==> standard input <==\n"
                       "                        file not found! (standard input was already read)\n\n");
    EXPECT_EQ(run.err, "kivrel-dump: -: standard input was already read\n");
    // With jobs, the first `-` alone reads it, whichever job takes it.
    const RunResult jobs = Shell("\"$0\" -j 2 - - < \"$1\"", {file.Path()});
    EXPECT_EQ(jobs.status, run.status);
    EXPECT_EQ(jobs.out, run.out);
    EXPECT_EQ(jobs.err, run.err);
    const RunResult json = Shell("\"$0\" --json - - < \"$1\"", {file.Path()});
    EXPECT_NE(json.out.find("\"reason\": \"standard input was already read\""), std::string::npos);

    std::string dashes;
    for (int i = 0; i < 70; ++i)
        dashes += " -";
    const RunResult many = Shell("ulimit -n 16 && cat \"$1\" | \"$0\"" + dashes + " \"$1\"", {file.Path()});
    EXPECT_EQ(many.status, 2);
    ASSERT_GE(many.out.size(), whole.out.size() + 1);
    EXPECT_EQ(many.out.substr(many.out.size() - whole.out.size() - 1), whole.out + "\n");
    EXPECT_EQ(many.err.find("Too many open files"), std::string::npos);
}

// Closed standard descriptors hold /dev/null before anything is opened: no file lands on them.
// A closed standard output is an output error unless nothing is to be printed; a closed
// standard input is no input.
TEST(DumpStandardInput, ClosedDescriptors)
{
    TempFile file(WorkedExample());
    const std::string closedOut = "kivrel-dump: cannot write the output: standard output is closed\n";
    for (const char* line : {"\"$0\" - < \"$1\" >&-", "cat \"$1\" | \"$0\" --json - >&-", "\"$0\" \"$1\" >&-",
                             "\"$0\" --version >&-"}) {
        const RunResult run = Shell(line, {file.Path()});
        EXPECT_EQ(run.status, 2) << line;
        EXPECT_EQ(run.err, closedOut) << line;
    }
    EXPECT_EQ(Shell("cat \"$1\" | \"$0\" -q - >&-", {file.Path()}).status, 0);
    EXPECT_EQ(Shell("\"$0\" -q \"$1\" \"$1\" >&- 2>&-", {file.Path()}).status, 0);

    const RunResult noInput = Shell("\"$0\" - <&-");
    EXPECT_EQ(noInput.status, 2);
    EXPECT_EQ(noInput.out, "                        file not found! (Bad file descriptor)\n");
    EXPECT_EQ(noInput.err, "kivrel-dump: -: Bad file descriptor\n");
    const RunResult byName = Shell("\"$0\" \"$1\" <&-", {file.Path()});
    EXPECT_EQ(byName.status, 0);
    EXPECT_EQ(byName.out, RunProgram({kDump, file.Path()}).out);
}

// A read the system refuses is its own fault, on its line and on standard error: /proc/self/mem
// at address 0, which nothing maps, fails with EIO; a standard input open for writing only
// fails with EBADF, as a pipe's device and as a file.
TEST(DumpStandardInput, ReadErrorsAreSaid)
{
    const RunResult mem = RunProgram({kDump, "/proc/self/mem"});
    EXPECT_EQ(mem.status, 2);
    EXPECT_EQ(mem.out, "        #0              read error: Input/output error\n");
    EXPECT_EQ(mem.err, "kivrel-dump: /proc/self/mem: read error: Input/output error\n");

    TempFile file(WorkedExample());
    for (const char* line : {"\"$0\" - 0>/dev/null", "\"$0\" - 0>>\"$1\""}) {
        const RunResult run = Shell(line, {file.Path()});
        EXPECT_EQ(run.status, 2) << line;
        EXPECT_EQ(run.out, "        #0              read error: Bad file descriptor\n") << line;
        EXPECT_EQ(run.err, "kivrel-dump: -: read error: Bad file descriptor\n") << line;
    }
}

// CLI11's messages repeat the arguments as typed: an argument that is an option nobody knows,
// or an extra value, reaches standard error escaped as file names are.
TEST(DumpCommand, UsageErrorsEscapeTheArguments)
{
    const std::string hostile = "--\x1b]0;owned\x07\x1b[2J\xC2\x9B\xE2\x80\xAE\xE2\x81\xA6.3ds";
    const std::string shown = "--\\x1b]0;owned\\x07\\x1b[2J\\xc2\\x9b\\xe2\\x80\\xae\\xe2\\x81\\xa6.3ds";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{hostile}, {"--json=" + hostile, "x.3ds"}, {"x.3ds", "--quiet", hostile}}) {
        std::vector<std::string> argv{kDump};
        argv.insert(argv.end(), args.begin(), args.end());
        const RunResult run = RunProgram(argv);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_FALSE(HoldsRawControl(run.err)) << run.err;
        EXPECT_NE(run.err.find(shown.substr(2)), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Try 'kivrel-dump --help' for more information.\n"), std::string::npos);
    }
}

// Embeddings, overrides and isolates in a name would reorder the terminal's line: shown as
// bytes, in headers and messages; other text outside ASCII stays.
TEST(DumpCommand, BidirectionalControlsInNamesAreEscaped)
{
    char dir[] = "/tmp/kivrel-dir-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string name = std::string(dir) + "/\xE2\x80\xAA" "a\xE2\x80\xAE" "b\xE2\x81\xA6" "c\xE2\x81\xA9\xE2\x80\x8F\xC3\xA9.3ds";
    const std::string shown = std::string(dir) + "/\\xe2\\x80\\xaaa\\xe2\\x80\\xaeb\\xe2\\x81\\xa6c\\xe2\\x81\\xa9\xE2\x80\x8F\xC3\xA9.3ds";
    WriteFile(name, WorkedExample());
    const RunResult run = RunProgram({kDump, name, name});
    EXPECT_EQ(run.out.substr(0, shown.size() + 9), "==> " + shown + " <==\n");
    const RunResult prefixed = RunProgram({kDump, "-H", name});
    EXPECT_EQ(prefixed.out.substr(0, shown.size() + 1), shown + ":");
    std::remove(name.c_str());
    const RunResult gone = RunProgram({kDump, name});
    EXPECT_EQ(gone.err, "kivrel-dump: " + shown + ": No such file or directory\n");
    rmdir(dir);
}

// A person who reads a damaged tree on a terminal learns that kivrel-repair writes a sound
// copy: one line on standard error after the trees, when it is a terminal, for a fault the
// repair mends, in the text form alone.
TEST(DumpCommand, TerminalGetsTheRepairHint)
{
    TempFile damaged(SampleDamaged());
    TempFile sound(WorkedExample());
    TempFile notThreeDs("not a 3ds file");
    char dir[] = "/tmp/kivrel-dir-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string spaced = std::string(dir) + "/two words.3ds";
    WriteFile(spaced, SampleDamaged());
    const std::string hint = "kivrel-dump: hint: kivrel-repair ";
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string said;  // empty: no hint
    };
    const std::vector<Row> rows = {
        {"damaged", {damaged.Path()}, hint + damaged.Path() + " writes a sound copy of the damaged file"},
        {"a name to quote", {spaced}, hint + "'" + spaced + "' writes a sound copy of the damaged file"},
        {"two damaged", {damaged.Path(), sound.Path(), damaged.Path()},
         "kivrel-dump: 3 files: 2 damaged, 1 sound\n" + hint + "FILE writes a sound copy of a damaged FILE (2 here)"},
        {"sound", {sound.Path()}, ""},
        {"no 3DS root", {notThreeDs.Path()}, ""},
        {"JSON", {"--json", damaged.Path()}, ""},
        {"JSON Lines", {"--json-lines", damaged.Path()}, ""},
        {"quiet", {"-q", damaged.Path()}, ""},
    };
    for (const Row& row : rows) {
        int master, slave;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        std::vector<std::string> argv{kDump};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        const int status = WaitProgram(StartProgram(argv, -1, slave), 10000);
        close(slave);
        EXPECT_EQ(status, row.args[0] == sound.Path() ? 0 : 1) << row.name;
        // All the terminal got: the dump has ended, so reading stops where nothing more comes.
        std::string err;
        char block[4096];
        for (pollfd ready{master, POLLIN, 0}; poll(&ready, 1, 100) == 1;) {
            const ssize_t n = read(master, block, sizeof block);
            if (n <= 0)
                break;
            err.append(block, static_cast<size_t>(n));
        }
        close(master);
        std::erase(err, '\r');
        EXPECT_EQ(err, row.said.empty() ? std::string() : row.said + "\n") << row.name;
    }
    // Standard error that is not a terminal gets no hint.
    EXPECT_EQ(RunProgram({kDump, damaged.Path()}).err, "");
    std::remove(spaced.c_str());
    rmdir(dir);
}

} // namespace
