// kivrel-repair as its users run it: exit statuses, the copy and the report, OUT never FILE and
// never replaced without --force, standard input and output, closed descriptors, what it says
// and where, JSON Lines. What OUT may be and what a run that is killed leaves: RepairOutTest.
#include "tests/support/ChunkWriter.h"
#include "tests/support/RepairRun.h"
#include "tests/support/Run.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fixture;

namespace {

const std::string kRepair = KIVREL_REPAIR_PATH;
const std::string kDump = KIVREL_DUMP_PATH;

const Bytes kSound = Chunk(0x4D4D, Chunk(0x0002, I32(3)) +
                                       Chunk(0x3D3D, Chunk(0x4000, Name("Box") + Chunk(0x4100, Chunk(0x4110, U16(1) + Bytes(12, 'v')) +
                                                                                          Chunk(0x4120, U16(1) + Bytes(8, '\0'))))));
// Cut inside its face's corners: no face is left.
const Bytes kCut = kSound.substr(0, kSound.size() - 4);

// Runs a shell command line with the repair as $0 and the given words as $1, $2 ...
RunResult Shell(const std::string& line, std::vector<std::string> words = {})
{
    words.insert(words.begin(), kRepair);
    return RunShell(line, words);
}

int Spawn(const std::vector<std::string>& argv, int in, int err, int timeoutMs)
{
    return WaitProgram(StartProgram(argv, in, err), timeoutMs);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

class RepairCommand : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_folder.Path(name); }
    std::vector<std::string> Names() const { return m_folder.Names(); }
    const Bytes m_repaired = Repair(kCut).copy;
    ScratchFolder m_folder;
};

TEST_F(RepairCommand, SoundFileIsCopiedSilently)
{
    WriteFile(Path("in.3ds"), kSound);
    const RunResult run = RunProgram({kRepair, "-o", Path("out.3ds"), Path("in.3ds")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile(Path("out.3ds")), kSound);
}

// Without -o a sound FILE is said to be sound and gets no copy of itself; standard output, where
// a pipeline waits for the bytes, still gets them.
TEST_F(RepairCommand, SoundFileWithoutOutGetsNoCopy)
{
    WriteFile(Path("in.3ds"), kSound);
    const RunResult run = RunProgram({kRepair, Path("in.3ds")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "kivrel-repair: " + Path("in.3ds") + ": sound; nothing written\n");
    const RunResult json = RunProgram({kRepair, "--json", Path("in.3ds")});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out.find("\"out\""), std::string::npos) << json.out;
    EXPECT_EQ(Names(), std::vector<std::string>{"in.3ds"});
    EXPECT_EQ(Shell("cat \"$1\" | \"$0\" - | cat > \"$2\"", {Path("in.3ds"), Path("piped.3ds")}).status, 0);
    EXPECT_EQ(ReadFile(Path("piped.3ds")), kSound);
}

// A file with errors that no fix mends (a camera the keyframer has no node for, a camera whose
// far range is at its near one) is left as it is, exit status 0, and each error is named: a
// warning with its check's id and place, and the closing line says which checks; in JSON the
// warnings are lines of their own and the summary counts them.
TEST_F(RepairCommand, ErrorsWithoutAFixAreNamed)
{
    const Bytes camera = Chunk(0x4000, Name("Cam") + Chunk(0x4700, Floats({0, 0, 0, 1, 1, 1, 0, 35}) +
                                                                     Chunk(0x4720, Floats({10, 10}))));
    const Bytes node = Chunk(0xB002, Chunk(0xB030, U16(0)) + Chunk(0xB010, Name("Box") + U16(0) + U16(0) + U16(0xFFFF)));
    // The keyframer of 36 bytes from #10, before the editor: no node can be added after the
    // camera. kSound's editor from #34, its object "Box" of 52 bytes from #3A: the camera's object
    // at #6E, its camera at #78.
    const Bytes editorBody = kSound.substr(16 + 6);
    const std::string cam = Path("cam.3ds");
    WriteFile(cam, Chunk(0x4D4D, Chunk(0x0002, I32(3)) + Chunk(0xB000, node) + Chunk(0x3D3D, editorBody + camera)));
    const RunResult run = RunProgram({kRepair, cam});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("#78: warning: camera \"Cam\" has no camera node in the keyframer (an error the repair has "
                           "no fix for) [node-missing]\n"),
              std::string::npos) << run.err;
    EXPECT_NE(run.err.find("[camera-range]\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("kivrel-repair: " + cam + ": no change made; 2 errors the repair has no fix for "
                           "(camera-range, node-missing); nothing written\n"),
              std::string::npos) << run.err;
    EXPECT_EQ(Names(), std::vector<std::string>{"cam.3ds"});
    const RunResult dry = RunProgram({kRepair, "-n", cam});
    EXPECT_EQ(dry.status, 0);
    EXPECT_NE(dry.err.find("; nothing written (--dry-run)\n"), std::string::npos) << dry.err;
    const RunResult json = RunProgram({kRepair, "--json", "-n", cam});
    EXPECT_EQ(json.status, 0);
    const std::vector<std::string> out = Lines(json.out);
    ASSERT_EQ(out.size(), 3u) << json.out;
    EXPECT_EQ(out[0].rfind("{\"format_version\": 1, \"kind\": \"warning\", \"offset\": ", 0), 0u) << out[0];
    EXPECT_NE(out[2].find("\"status\": 0, \"changes\": 0, \"warnings\": 2,"), std::string::npos) << out[2];
    // A sound file is said to be sound, as ever.
    WriteFile(Path("in.3ds"), kSound);
    EXPECT_EQ(RunProgram({kRepair, "-n", Path("in.3ds")}).err, "");
}

TEST_F(RepairCommand, CutFileIsRepairedAndReported)
{
    WriteFile(Path("cut.3ds"), kCut);
    const RunResult run = RunProgram({kRepair, Path("cut.3ds")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("#3A [4120] TRI_FACELIST in object \"Box\": cut by the file's end: ", 0), 0u) << run.err;
    // What the copy holds against FILE, before the closing line.
    EXPECT_NE(run.err.find("kivrel-repair: " + Path("cut.3ds") + ": the copy holds 1 of 1 objects, 1 of 1 meshes, 0 of 1 "
                           "faces, 0 of 0 materials, 0 of 0 nodes, " + std::to_string(m_repaired.size()) + " of " +
                           std::to_string(kCut.size()) + " bytes\nkivrel-repair: " + Path("cut.3ds") + ": 5 changes"),
              std::string::npos) << run.err;
    EXPECT_NE(run.err.find("#0 [4d4d] MAIN3DS: cut by the file's end: length " + std::to_string(kSound.size())),
              std::string::npos) << run.err;
    EXPECT_NE(run.err.find("kivrel-repair: " + Path("cut.3ds") + ": "), std::string::npos) << run.err;
    // Without -o the copy is beside FILE, and reads back whole; FILE is as it was.
    EXPECT_EQ(ReadFile(Path("cut.repaired.3ds")), m_repaired);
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
    // Standard output open on the file that is standard input, read and written.
    const RunResult same = Shell("\"$0\" -f -o - - < \"$1\" 1<>\"$1\"", {Path("in.3ds")});
    EXPECT_EQ(same.status, 2);
    EXPECT_EQ(same.err, "kivrel-repair: the standard output is FILE: FILE is never written\n");
    EXPECT_EQ(ReadFile(Path("in.3ds")), kCut);
    EXPECT_EQ(Names(), (std::vector<std::string>{"hard.3ds", "in.3ds", "soft.3ds"}));
}

TEST_F(RepairCommand, ExistingOutIsReplacedOnlyWithForce)
{
    WriteFile(Path("cut.3ds"), kCut);
    WriteFile(Path("out.3ds"), "keep me");
    const RunResult refused = RunProgram({kRepair, "-o", Path("out.3ds"), Path("cut.3ds")});
    EXPECT_EQ(refused.status, 2);
    // Said once, without the system's reason after it.
    EXPECT_EQ(refused.err, "kivrel-repair: " + Path("out.3ds") + " exists (--force replaces it)\n");
    EXPECT_EQ(ReadFile(Path("out.3ds")), "keep me");
    const RunResult forced = RunProgram({kRepair, "--force", "-o", Path("out.3ds"), Path("cut.3ds")});
    EXPECT_EQ(forced.status, 1);
    EXPECT_EQ(ReadFile(Path("out.3ds")), m_repaired);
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
    const RunResult run = Shell("cat \"$1\" | \"$0\" - -o - 2>/dev/null | cat > \"$2\"", {Path("cut.3ds"), Path("piped.3ds")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFile(Path("piped.3ds")), m_repaired);
}

// A regular file on standard input is read from where its offset stands, as cat reads it: of
// two files joined, the second.
TEST_F(RepairCommand, StandardInputIsReadFromItsOffset)
{
    WriteFile(Path("joined.3ds"), kSound + kCut);
    const RunResult run = Shell("{ dd bs=" + std::to_string(kSound.size()) +
                                " count=1 of=/dev/null 2>/dev/null; \"$0\" -o \"$2\" -; } < \"$1\"",
                                {Path("joined.3ds"), Path("out.3ds")});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(ReadFile(Path("out.3ds")), m_repaired);
}

// A stream that never ends, or ends far after the root, is read only as far as the repair needs:
// its first 6 bytes when they are no root's, else the root and a bounded count of what follows,
// which is not kept (here under a limit on the size of files the repair may write, far below
// what the stream holds).
TEST_F(RepairCommand, StandardInputIsReadOnlyAsFarAsNeeded)
{
    WriteFile(Path("sound.3ds"), kSound);
    struct Row {
        const char* name;
        std::string line;
        int status;
        const char* said;
    };
    const std::vector<Row> rows = {
        {"no root in an endless stream", "timeout 20 \"$0\" -n - < /dev/zero", 2,
         "kivrel-repair: standard input: nothing to rescue: the first chunk's id is 0, not the 4d4d of a 3DS file\n"},
        {"an endless stream after the root", "{ cat \"$1\"; cat /dev/zero; } | timeout 20 \"$0\" -n -", 1,
         "after the root's end: dropped"},
        {"far more after the root than may be written",
         "{ cat \"$1\"; head -c 60000000 /dev/zero; } | prlimit --fsize=20971520 timeout 20 \"$0\" -o \"$2\" -", 1,
         "after the root's end: dropped"},
    };
    for (const Row& row : rows) {
        const RunResult run = Shell("TMPDIR=\"$3\" && export TMPDIR && " + row.line,
                                    {Path("sound.3ds"), Path("out.3ds"), m_folder.Get()});
        EXPECT_EQ(run.status, row.status) << row.name << ": " << run.err;
        EXPECT_NE(run.err.find(row.said), std::string::npos) << row.name << ": " << run.err;
        unlink(Path("out.3ds").c_str());
    }
    // What was not read to its end has no size in the summary.
    const RunResult json = Shell("{ cat \"$1\"; cat /dev/zero; } | timeout 20 \"$0\" -n --json -", {Path("sound.3ds")});
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.out.find("\"kind\": \"summary\""), std::string::npos) << json.out;
    EXPECT_EQ(json.out.find("\"size\""), std::string::npos) << json.out;
    EXPECT_EQ(Names(), std::vector<std::string>{"sound.3ds"});
}

// Standard descriptors closed at the start hold /dev/null before anything is opened: neither
// the copy nor the spool lands on one and gets the report.
TEST_F(RepairCommand, ClosedStandardDescriptors)
{
    WriteFile(Path("cut.3ds"), kCut);
    for (const char* line : {"\"$0\" -o \"$2\" \"$1\" >&- 2>&-", "cat \"$1\" | \"$0\" -o \"$2\" - 2>&-",
                             "\"$0\" -o \"$2\" - < \"$1\" >&- 2>&-"}) {
        const RunResult run = Shell(line, {Path("cut.3ds"), Path("out.3ds")});
        EXPECT_EQ(run.status, 1) << line;
        EXPECT_EQ(ReadFile(Path("out.3ds")), m_repaired) << line;
        unlink(Path("out.3ds").c_str());
    }
    const RunResult noInput = Shell("\"$0\" -o \"$2\" - <&-", {Path("cut.3ds"), Path("out.3ds")});
    EXPECT_EQ(noInput.status, 2);
    EXPECT_EQ(noInput.err, "kivrel-repair: standard input: Bad file descriptor\n");
    const RunResult noReport = Shell("\"$0\" --json -o \"$2\" \"$1\" >&-", {Path("cut.3ds"), Path("out.3ds")});
    EXPECT_EQ(noReport.status, 2);
    EXPECT_EQ(noReport.err, "kivrel-repair: cannot write the report: standard output is closed\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"cut.3ds"});
}

TEST_F(RepairCommand, JsonLines)
{
    WriteFile(Path("cut.3ds"), kCut);
    const RunResult run = RunProgram({kRepair, "--json", "-n", Path("cut.3ds")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_GE(lines.size(), 2u) << run.out;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind("{\"format_version\": 1, \"kind\": \"", 0), 0u) << lines[i];
    EXPECT_NE(lines[0].find("\"action\": \""), std::string::npos) << lines[0];
    EXPECT_EQ(lines.back().rfind("{\"format_version\": 1, \"kind\": \"summary\", \"file\": \"" + Path("cut.3ds") +
                                     "\", \"status\": 1, \"changes\": ",
                                 0),
              0u) << lines.back();
    // The copy cannot share standard output with the report.
    EXPECT_EQ(RunProgram({kRepair, "--json", "-o", "-", Path("cut.3ds")}).status, 2);
}

// A stored name goes out as the text module escapes it: in JSON its quote and control byte
// escaped, on a terminal its control byte as \xNN; what the copy holds is in the summary.
TEST_F(RepairCommand, NamesAndHoldings)
{
    const Bytes object = Chunk(0x4000, Name("B\"o\x01x") + Chunk(0x4100, Chunk(0x4110, U16(3))));
    WriteFile(Path("named.3ds"), Chunk(0x4D4D, Chunk(0x3D3D, object)));
    const RunResult json = RunProgram({kRepair, "--json", "-n", Path("named.3ds")});
    EXPECT_EQ(json.status, 1);
    const std::vector<std::string> lines = Lines(json.out);
    ASSERT_GE(lines.size(), 2u) << json.out;
    EXPECT_NE(lines[0].find(", \"object\": \"B\\\"o\\u0001x\", "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("[4110] TRI_VERTEXLIST in object \\\"B\\\"o\\u0001x\\\": "), std::string::npos) << lines[0];
    EXPECT_NE(lines.back().find(", \"input_holds\": {\"objects\": 1, \"meshes\": 1, \"faces\": 0, \"declared_faces\": 0, \"materials\": 0, "
                                "\"nodes\": 0, \"bytes\": 38}, \"copy_holds\": {\"objects\": 1, \"meshes\": 1, "
                                "\"faces\": 0, \"materials\": 0, \"nodes\": 0, \"bytes\": 38}"),
              std::string::npos) << lines.back();
    const RunResult text = RunProgram({kRepair, "-n", Path("named.3ds")});
    EXPECT_NE(text.err.find("[4100] OBJ_TRIMESH in object \"B\"o\\x01x\": warning: no faces left in mesh \"B\"o\\x01x\"\n"),
              std::string::npos) << text.err;
}

// A root whose length is too small for its children: mended from a pipe as from a file, the
// spool keeping what follows the root for the weighing.
TEST_F(RepairCommand, RootTooShortIsMendedFromAPipe)
{
    Bytes shortRoot = kSound;
    shortRoot.replace(2, 4, I32(16));
    WriteFile(Path("short.3ds"), shortRoot);
    const RunResult piped = Shell("cat \"$1\" | \"$0\" - > \"$2\"", {Path("short.3ds"), Path("piped.3ds")});
    EXPECT_EQ(piped.status, 1) << piped.err;
    EXPECT_EQ(piped.err.rfind("#0 [4d4d] MAIN3DS: length 16 is too small for its 2 sound children: set to " +
                                  std::to_string(kSound.size()) + "\n", 0),
              0u) << piped.err;
    EXPECT_EQ(ReadFile(Path("piped.3ds")), kSound);
    const RunResult named = RunProgram({kRepair, "-o", Path("named.3ds"), Path("short.3ds")});
    EXPECT_EQ(named.status, 1) << named.err;
    EXPECT_EQ(ReadFile(Path("named.3ds")), kSound);
}

// A download restarted and appended: the whole model begins inside the first one's broken body,
// is warned of by its number, and --root N repairs the N-th root found instead; what comes
// before it is a change.
TEST_F(RepairCommand, RootsFoundAndRepairedByNumber)
{
    WriteFile(Path("restarted.3ds"), kSound.substr(0, 30) + kSound);
    const RunResult found = RunProgram({kRepair, "-n", Path("restarted.3ds")});
    EXPECT_EQ(found.status, 1);
    EXPECT_NE(found.err.find("#1E [4d4d] MAIN3DS: warning: root 2 of the file, " + std::to_string(kSound.size()) +
                             " bytes with 1 object, is not in the copy\n"),
              std::string::npos) << found.err;
    const RunResult second = RunProgram({kRepair, "--root", "2", "-o", Path("second.3ds"), Path("restarted.3ds")});
    EXPECT_EQ(second.status, 1) << second.err;
    EXPECT_EQ(ReadFile(Path("second.3ds")), kSound);
    EXPECT_NE(second.err.find("#0: the 30 bytes before root 2 (--root 2): dropped\n"), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("1 change, 0 warnings;"), std::string::npos) << second.err;

    // Three models joined: the report's offsets are FILE's, also for the third root's walk.
    WriteFile(Path("three.3ds"), kSound + kSound + kSound);
    const RunResult third = RunProgram({kRepair, "--root", "3", "-o", Path("third.3ds"), Path("three.3ds")});
    EXPECT_EQ(third.status, 1) << third.err;
    EXPECT_EQ(ReadFile(Path("third.3ds")), kSound);
    const RunResult none = RunProgram({kRepair, "--root", "4", "-n", Path("three.3ds")});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("three.3ds: no root 4: the file holds 3 roots\n"), std::string::npos) << none.err;
    const RunResult second3 = RunProgram({kRepair, "--root", "2", "-n", Path("three.3ds")});
    const std::string after = "#" + [] { char hex[16]; std::snprintf(hex, sizeof hex, "%zX", 2 * kSound.size()); return std::string(hex); }();
    EXPECT_NE(second3.err.find(after + ": " + std::to_string(kSound.size()) + " bytes after the root's end"), std::string::npos)
        << second3.err;
    // A stream cannot be read again from another root.
    const RunResult piped = Shell("cat \"$1\" | \"$0\" --root 2 -n -", {Path("three.3ds")});
    EXPECT_EQ(piped.status, 2);
    EXPECT_NE(piped.err.find("--root needs a file to read again"), std::string::npos) << piped.err;
    EXPECT_EQ(RunProgram({kRepair, "--root", "0", "-n", Path("three.3ds")}).status, 2);
}

// Two models joined with cat: the second root is warned of with its offset, its size and, where
// FILE can be read there again, its objects; a pipe gives no count.
TEST_F(RepairCommand, SecondRootIsWarnedOf)
{
    const Bytes second = Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x4000, Name("A")) + Chunk(0x4000, Name("B"))));
    WriteFile(Path("two.3ds"), kSound + second);
    const std::string at = "#" + [] { char hex[16]; std::snprintf(hex, sizeof hex, "%zX", kSound.size()); return std::string(hex); }();
    const std::string warning = at + " [4d4d] MAIN3DS: warning: root 2 of the file, " + std::to_string(second.size()) + " bytes";
    const RunResult named = RunProgram({kRepair, "-o", Path("one.3ds"), Path("two.3ds")});
    EXPECT_EQ(named.status, 1);
    EXPECT_NE(named.err.find(warning + " with 2 objects, is not in the copy\n"), std::string::npos) << named.err;
    // The second warning is the checks' on the copy: kSound's face names vertex 0 twice.
    EXPECT_NE(named.err.find("1 change, 2 warnings;"), std::string::npos) << named.err;
    EXPECT_EQ(ReadFile(Path("one.3ds")), kSound);
    const RunResult piped = Shell("cat \"$1\" | \"$0\" -n -", {Path("two.3ds")});
    EXPECT_NE(piped.err.find(warning + ", is not in the copy\n"), std::string::npos) << piped.err;
    // A second root that does not fit in what follows the first is no root: bytes, dropped.
    WriteFile(Path("short.3ds"), kSound + second.substr(0, second.size() - 1));
    const RunResult cut = RunProgram({kRepair, "-n", Path("short.3ds")});
    EXPECT_EQ(cut.err.find("root 2"), std::string::npos) << cut.err;
}

// Under any limit on open descriptors the run is the whole repair or an error that says why,
// with OUT untouched: never a repair without the weighing, the count of a second root's
// objects, or the checks on the copy, for want of a descriptor.
TEST_F(RepairCommand, OutOfDescriptorsIsAnError)
{
    Bytes shortRoot = kSound;
    shortRoot.replace(2, 4, I32(16));
    WriteFile(Path("in.3ds"), shortRoot + kSound);
    const RunResult whole = RunProgram({kRepair, "-o", Path("whole.3ds"), Path("in.3ds")});
    ASSERT_EQ(whole.status, 1) << whole.err;
    ASSERT_NE(whole.err.find("set to "), std::string::npos) << whole.err;
    ASSERT_NE(whole.err.find("with 1 object, is not in the copy"), std::string::npos) << whole.err;
    int failed = 0, repaired = 0;
    for (int limit = 4; limit <= 16; ++limit) {
        unlink(Path("out.3ds").c_str());
        const RunResult run = Shell("ulimit -n $1 && exec \"$0\" -o \"$2\" \"$3\"",
                                    {std::to_string(limit), Path("out.3ds"), Path("in.3ds")});
        // Too few for the loader, with the descriptors the test's own runner passes on, or, in
        // the sanitizer build, for the sanitizers' own reading of the process's maps (whose
        // check of a virtual call then fails with "memory cannot be printed").
        if (run.status == 127 && run.err.find("error while loading shared libraries") != std::string::npos)
            continue;
        if (UnderAddressSanitizer() && run.err.find("runtime error:") != std::string::npos)
            continue;
        if (run.status == 2) {
            ++failed;
            EXPECT_NE(run.err.find(": Too many open files\n"), std::string::npos) << limit << ": " << run.err;
            EXPECT_EQ(Names(), (std::vector<std::string>{"in.3ds", "whole.3ds"})) << limit;
            continue;
        }
        ASSERT_EQ(run.status, 1) << limit << ": " << run.err;
        std::string err = run.err;
        const size_t out = err.rfind(Path("out.3ds"));
        ASSERT_NE(out, std::string::npos) << limit << ": " << run.err;
        err.replace(out, Path("out.3ds").size(), Path("whole.3ds"));
        EXPECT_EQ(err, whole.err) << limit;
        EXPECT_EQ(ReadFile(Path("out.3ds")), ReadFile(Path("whole.3ds"))) << limit;
        ++repaired;
    }
    // The limits go from too few for the repair to enough (under the sanitizers, whose runtime
    // needs descriptors of its own, the too few are too few for it first).
    if (!UnderAddressSanitizer()) {
        EXPECT_GT(failed, 0);
    }
    EXPECT_GT(repaired, 0);
}

// Out of memory, the run is an error that says so, with OUT as it was and nothing left beside it,
// never an abort: 100,000 keyframer nodes cut short, whose copy the checks then walk, under
// ceilings from too low for them to enough.
TEST_F(RepairCommand, OutOfMemoryIsAnError)
{
    if (UnderAddressSanitizer())
        GTEST_SKIP() << "the sanitizer's shadow memory takes more address space than any ceiling leaves";
    // Dummies, which name no object, and which no check warns of.
    const Bytes node = Chunk(0xB002, Chunk(0xB010, Name("$$$DUMMY") + U16(0) + U16(0) + U16(0xFFFF)));
    Bytes nodes;
    for (int i = 0; i < 100000; ++i)
        nodes += node;
    const Bytes file = Chunk(0x4D4D, Chunk(0xB000, nodes));
    WriteFile(Path("in.3ds"), file.substr(0, file.size() - 12));
    const RunResult whole = RunProgram({kRepair, "--json", "-o", Path("whole.3ds"), Path("in.3ds")});
    ASSERT_EQ(whole.status, 1) << whole.err;
    int failed = 0, repaired = 0;
    for (int limit = 12000; limit <= 60000; limit += 12000) {
        WriteFile(Path("out.3ds"), "keep me");
        const RunResult run = Shell("ulimit -v $1 && exec \"$0\" --json -f -o \"$2\" \"$3\"",
                                    {std::to_string(limit), Path("out.3ds"), Path("in.3ds")});
        if (run.status == 2) {
            ++failed;
            EXPECT_NE(run.err.find("kivrel-repair: " + Path("in.3ds") + ": out of memory\n"), std::string::npos) << limit << ": " << run.err;
            EXPECT_NE(run.out.find("\"error\": \"" + Path("in.3ds") + ": out of memory\"}\n"), std::string::npos) << limit;
            EXPECT_EQ(ReadFile(Path("out.3ds")), "keep me") << limit;
            EXPECT_EQ(Names(), (std::vector<std::string>{"in.3ds", "out.3ds", "whole.3ds"})) << limit;
            continue;
        }
        ++repaired;
        EXPECT_EQ(run.status, 1) << limit << ": " << run.err;
        EXPECT_EQ(ReadFile(Path("out.3ds")), ReadFile(Path("whole.3ds"))) << limit;
    }
    EXPECT_GT(failed, 0);
    EXPECT_GT(repaired, 0);
}

// Every run with --json ends with its summary, the failures found before reading too.
TEST_F(RepairCommand, EveryJsonRunEndsWithItsSummary)
{
    WriteFile(Path("cut.3ds"), kCut);
    WriteFile(Path("zip.3ds"), "PK\x03\x04 not 3DS");
    WriteFile(Path("out.3ds"), "keep me");
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* error;
    };
    const std::vector<Row> rows = {
        {"FILE missing", {"-o", Path("new.3ds"), Path("missing.3ds")}, "missing.3ds: No such file or directory"},
        {"OUT exists", {"-o", Path("out.3ds"), Path("cut.3ds")}, "out.3ds exists (--force replaces it)"},
        {"OUT's folder missing", {"-o", Path("none/new.3ds"), Path("cut.3ds")}, "none: No such file or directory"},
        {"OUT is FILE", {"-f", "-o", Path("cut.3ds"), Path("cut.3ds")}, "FILE is never written"},
        {"no 3DS root", {"-o", Path("new.3ds"), Path("zip.3ds")}, "nothing to rescue"},
        {"no FILE", {}, "FILE is required"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> argv{kRepair, "--json"};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        const RunResult run = RunProgram(argv);
        EXPECT_EQ(run.status, 2) << row.name;
        const std::vector<std::string> lines = Lines(run.out);
        ASSERT_EQ(lines.size(), 1u) << row.name << ": " << run.out;
        EXPECT_EQ(lines[0].rfind("{\"format_version\": 1, \"kind\": \"summary\", ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find("\"status\": 2"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(std::string("\"error\": \"")), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(row.error), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].find("\"out\""), std::string::npos) << lines[0];
    }
    EXPECT_EQ(ReadFile(Path("out.3ds")), "keep me");
    EXPECT_EQ(Names(), (std::vector<std::string>{"cut.3ds", "out.3ds", "zip.3ds"}));
}

// Names reach the terminal as kivrel-dump shows them: controls, bidirectional controls and bytes
// that are not UTF-8 as \xNN; in JSON a stray byte is U+FFFD, never the character of its value.
TEST_F(RepairCommand, NamesAreEscaped)
{
    const RunResult option = RunProgram({kRepair, "--bo\x1b[2Jgus", "x"});
    EXPECT_EQ(option.status, 2);
    EXPECT_FALSE(HoldsRawControl(option.err)) << option.err;
    EXPECT_NE(option.err.find("--bo\\x1b[2Jgus"), std::string::npos) << option.err;

    const std::string hostile = Path("\x1b]0;x\x07\xE2\x80\xAE\xFF.3ds");
    const std::string shown = Path("\\x1b]0;x\\x07\\xe2\\x80\\xae\\xff.3ds");
    const RunResult missing = RunProgram({kRepair, "-o", Path("out.3ds"), hostile});
    EXPECT_EQ(missing.err, "kivrel-repair: " + shown + ": No such file or directory\n");
    WriteFile(hostile, kCut);
    const RunResult cut = RunProgram({kRepair, "-o", Path("out.3ds"), hostile});
    EXPECT_EQ(cut.status, 1);
    EXPECT_FALSE(HoldsRawControl(cut.err)) << cut.err;
    EXPECT_NE(cut.err.find("kivrel-repair: " + shown + ": "), std::string::npos) << cut.err;

    WriteFile(Path("\xFF.3ds"), kCut);
    WriteFile(Path("\xC3\xBF.3ds"), kCut);  // U+00FF in UTF-8
    const RunResult stray = RunProgram({kRepair, "--json", "-n", Path("\xFF.3ds")});
    EXPECT_NE(stray.out.find("\"file\": \"" + Path("\xEF\xBF\xBD.3ds") + "\""), std::string::npos) << stray.out;
    const RunResult letter = RunProgram({kRepair, "--json", "-n", Path("\xC3\xBF.3ds")});
    EXPECT_NE(letter.out.find("\"file\": \"" + Path("\xC3\xBF.3ds") + "\""), std::string::npos) << letter.out;
}

// A fault is named where it lies, once, and as soon as it can be known: OUT before FILE is read
// (here a standard input that never ends); a report that cannot be read loses no copy; a full
// disk is OUT's.
TEST_F(RepairCommand, MessagesNameTheFault)
{
    WriteFile(Path("cut.3ds"), kCut);
    WriteFile(Path("out.3ds"), "keep me");
    int endless[2];
    ASSERT_EQ(pipe2(endless, O_CLOEXEC), 0);
    EXPECT_EQ(Spawn({kRepair, "-o", Path("out.3ds"), "-"}, endless[0], -1, 10000), 2);
    close(endless[0]);
    close(endless[1]);

    // Standard error a pipe that nobody reads: the report is lost, the copy is made.
    int report[2];
    ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
    close(report[0]);
    EXPECT_EQ(Spawn({kRepair, "-o", Path("new.3ds"), Path("cut.3ds")}, -1, report[1], 10000), 1);
    close(report[1]);
    EXPECT_EQ(ReadFile(Path("new.3ds")), m_repaired);

    if (Shell("unshare -m true 2>/dev/null").status != 0)
        GTEST_SKIP() << "a full disk needs a mount namespace (root): unshare -m is refused here";
    const Bytes big = Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x4000, Name("Big") + Chunk(0x4100, Chunk(0x4110, U16(20000) + Bytes(240000, 'v'))))));
    WriteFile(Path("big.3ds"), big.substr(0, big.size() - 3));
    ASSERT_EQ(mkdir(Path("small").c_str(), 0755), 0);
    const RunResult full = Shell("unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs \"$2\" && exec \"$0\" -o \"$2/out.3ds\" \"$1\"' \"$0\" \"$1\" \"$2\"",
                                 {Path("big.3ds"), Path("small")});
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err.substr(full.err.rfind("kivrel-repair: ")),
              "kivrel-repair: cannot write " + Path("small") + "/out.3ds: No space left on device\n");
}

// A report that cannot be written is a failure that leaves OUT as it was: a replaced OUT is
// replaced only once the report is out, a new one is taken back.
TEST_F(RepairCommand, ReportThatCannotBeWrittenLeavesOut)
{
    WriteFile(Path("cut.3ds"), kCut);
    WriteFile(Path("sound.3ds"), kSound);
    struct Row {
        const char* name;
        std::vector<std::string> args;
        bool exists;
    };
    const std::vector<Row> rows = {
        {"replaced by a repair", {"-f", "-o", Path("out.3ds"), Path("cut.3ds")}, true},
        {"replaced by a sound copy", {"-f", "-o", Path("out.3ds"), Path("sound.3ds")}, true},
        {"new from a repair", {"-o", Path("out.3ds"), Path("cut.3ds")}, false},
        {"new from a sound copy", {"-o", Path("out.3ds"), Path("sound.3ds")}, false},
    };
    for (const Row& row : rows) {
        if (row.exists)
            WriteFile(Path("out.3ds"), "keep me");
        std::string line = "\"$0\" --json";
        std::vector<std::string> words;
        for (size_t i = 0; i < row.args.size(); ++i) {
            line += " \"$" + std::to_string(i + 1) + "\"";
            words.push_back(row.args[i]);
        }
        const RunResult run = Shell(line + " > /dev/full", words);
        EXPECT_EQ(run.status, 2) << row.name;
        EXPECT_NE(run.err.find("kivrel-repair: cannot write the report: No space left on device\n"), std::string::npos)
            << row.name << ": " << run.err;
        const std::vector<std::string> left = row.exists ? std::vector<std::string>{"cut.3ds", "out.3ds", "sound.3ds"}
                                                         : std::vector<std::string>{"cut.3ds", "sound.3ds"};
        EXPECT_EQ(Names(), left) << row.name;
        if (row.exists) {
            EXPECT_EQ(ReadFile(Path("out.3ds")), "keep me") << row.name;
        }
        unlink(Path("out.3ds").c_str());
    }
}

} // namespace
