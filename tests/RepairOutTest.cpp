// What kivrel-repair does with OUT: each kind of thing OUT may name, with and without --force;
// the copy's mode and owner; no /proc; and what a run ended by a signal leaves, for the next
// run to remove.
#include "bench/BenchFiles.h"
#include "repair/TempFiles.h"
#include "tests/support/ChunkWriter.h"
#include "tests/support/RepairRun.h"
#include "tests/support/Run.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace fixture;

namespace {

const std::string kRepair = KIVREL_REPAIR_PATH;
const std::string kNoTmpfile = KIVREL_NO_TMPFILE_PATH;

const Bytes kSound = Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x4000, Name("Box") + Chunk(0x4100, Chunk(0x4110, U16(1) + Bytes(12, 'v'))))));
const Bytes kCut = kSound.substr(0, kSound.size() - 3);

constexpr uid_t NOBODY = 65534;

bool IsRoot() { return geteuid() == 0; }

bool CanUnshareMounts() { return RunShell("unshare -m true 2>/dev/null", {"sh"}).status == 0; }

// Whether the seccomp helper runs here (x86-64, a kernel that has seccomp).
bool CanForbidUnnamedFiles() { return RunProgram({kNoTmpfile, "true"}).status == 0; }

bool IsTempName(const std::string& name) { return name.rfind(".kivrel-repair-", 0) == 0; }

std::vector<std::string> TempNames(const ScratchFolder& folder)
{
    std::vector<std::string> temps;
    for (const std::string& name : folder.Names())
        if (IsTempName(name))
            temps.push_back(name);
    return temps;
}

// --- What OUT may name ---

// What stands at OUT before the run, how to make it, and what the run must do with it.
struct OutKind {
    const char* name;
    // Makes OUT (and what it leads to) in the folder; false, with why, where this machine
    // cannot (a device node needs root).
    std::function<bool(const ScratchFolder&, std::string& why)> make;
    int status;              // the same with and without --force, unless forceStatus says
    int forceStatus;         // -1: as status
    const char* said;        // in the message, where the run fails
    bool readsCopy;          // a reader of OUT (a FIFO) gets the copy
    bool stdoutLink;         // OUT leads to the standard output, a pipe here
    // What OUT is after the run, given whether it was forced; empty when right, else what is wrong.
    std::function<std::string(const ScratchFolder&, bool force, const Bytes& copy)> after;
};

std::string Kind(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return "nothing";
    if (S_ISLNK(st.st_mode))
        return "link";
    if (S_ISREG(st.st_mode))
        return "file";
    if (S_ISFIFO(st.st_mode))
        return "fifo";
    if (S_ISCHR(st.st_mode))
        return "character device " + std::to_string(major(st.st_rdev)) + "," + std::to_string(minor(st.st_rdev));
    if (S_ISDIR(st.st_mode))
        return "folder";
    return "other";
}

std::string Expect(const std::string& what, const std::string& got, const std::string& wanted)
{
    return got == wanted ? std::string() : what + " is " + got + ", not " + wanted;
}

bool MakeDevice(const std::string& path, unsigned minorNumber, std::string& why)
{
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minorNumber)) == 0)
        return true;
    why = "a device node needs root: mknod is refused here";
    return false;
}

std::vector<OutKind> OutKinds()
{
    const auto keepOrCopy = [](const std::string& path, bool force, const Bytes& copy) {
        const Bytes bytes = ReadFile(path);
        const Bytes wanted = force ? copy : Bytes("keep me");
        return bytes == wanted ? std::string() : path + " holds " + std::to_string(bytes.size()) + " bytes, not the " +
                                                 (force ? "copy" : "old bytes");
    };
    return {
        {"RegularFile", [](const ScratchFolder& f, std::string&) { WriteFile(f.Path("out.3ds"), "keep me"); return true; },
         2, 1, "out.3ds exists (--force replaces it)", false, false,
         [=](const ScratchFolder& f, bool force, const Bytes& copy) {
             const std::string kind = Expect("OUT", Kind(f.Path("out.3ds")), "file");
             return kind.empty() ? keepOrCopy(f.Path("out.3ds"), force, copy) : kind;
         }},
        // The link stays; its target gets the copy.
        {"SymbolicLink",
         [](const ScratchFolder& f, std::string&) {
             WriteFile(f.Path("target.3ds"), "keep me");
             return symlink("target.3ds", f.Path("out.3ds").c_str()) == 0;
         },
         2, 1, "out.3ds exists (--force replaces it)", false, false,
         [=](const ScratchFolder& f, bool force, const Bytes& copy) {
             const std::string kind = Expect("OUT", Kind(f.Path("out.3ds")), "link");
             return kind.empty() ? keepOrCopy(f.Path("target.3ds"), force, copy) : kind;
         }},
        {"DanglingLink", [](const ScratchFolder& f, std::string&) { return symlink("none.3ds", f.Path("out.3ds").c_str()) == 0; },
         2, -1, "out.3ds: not written through a dangling symbolic link", false, false,
         [](const ScratchFolder& f, bool, const Bytes&) {
             const std::string kind = Expect("OUT", Kind(f.Path("out.3ds")), "link");
             return kind.empty() ? Expect("its target", Kind(f.Path("none.3ds")), "nothing") : kind;
         }},
        {"Fifo", [](const ScratchFolder& f, std::string&) { return mkfifo(f.Path("out.3ds").c_str(), 0644) == 0; },
         1, -1, "", true, false,
         [](const ScratchFolder& f, bool, const Bytes& copy) {
             const std::string kind = Expect("OUT", Kind(f.Path("out.3ds")), "fifo");
             return kind.empty() && ReadFile(f.Path("read.3ds")) != copy ? "its reader did not get the copy" : kind;
         }},
        {"NullDevice", [](const ScratchFolder& f, std::string& why) { return MakeDevice(f.Path("out.3ds"), 3, why); },
         1, -1, "", false, false,
         [](const ScratchFolder& f, bool, const Bytes&) { return Expect("OUT", Kind(f.Path("out.3ds")), "character device 1,3"); }},
        {"FullDevice", [](const ScratchFolder& f, std::string& why) { return MakeDevice(f.Path("out.3ds"), 7, why); },
         2, -1, "out.3ds: No space left on device", false, false,
         [](const ScratchFolder& f, bool, const Bytes&) { return Expect("OUT", Kind(f.Path("out.3ds")), "character device 1,7"); }},
        {"Folder", [](const ScratchFolder& f, std::string&) { return mkdir(f.Path("out.3ds").c_str(), 0755) == 0; },
         2, -1, "out.3ds: Is a directory", false, false,
         [](const ScratchFolder& f, bool, const Bytes&) { return Expect("OUT", Kind(f.Path("out.3ds")), "folder"); }},
        // As /dev/stdout is, with the standard output a pipe.
        {"StandardOutputLink",
         [](const ScratchFolder& f, std::string&) { return symlink("/proc/self/fd/1", f.Path("out.3ds").c_str()) == 0; },
         1, -1, "", false, true,
         [](const ScratchFolder& f, bool, const Bytes& copy) {
             const std::string kind = Expect("OUT", Kind(f.Path("out.3ds")), "link");
             return kind.empty() && ReadFile(f.Path("read.3ds")) != copy ? "the pipe did not get the copy" : kind;
         }},
    };
}

struct OutCase {
    OutKind kind;
    bool force;
};

void PrintTo(const OutCase& c, std::ostream* os) { *os << c.kind.name << (c.force ? " with -f" : ""); }

class RepairOutKind : public testing::TestWithParam<OutCase> {};

std::vector<OutCase> OutCases()
{
    std::vector<OutCase> cases;
    for (const OutKind& kind : OutKinds())
        for (bool force : {false, true})
            cases.push_back({kind, force});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Kinds, RepairOutKind, testing::ValuesIn(OutCases()), [](const auto& c) {
    return std::string(c.param.kind.name) + (c.param.force ? "_Force" : "");
});

// OUT is never unlinked or renamed over unless it is a regular file and --force is given.
TEST_P(RepairOutKind, IsWrittenOnlyAsItsKindAllows)
{
    const OutCase& c = GetParam();
    ScratchFolder folder;
    WriteFile(folder.Path("cut.3ds"), kCut);
    std::string why;
    if (!c.kind.make(folder, why))
        GTEST_SKIP() << why;
    const std::vector<std::string> before = folder.Names();
    std::string line = std::string("\"$0\"") + (c.force ? " -f" : "") + " -o \"$2\" \"$1\"";
    if (c.kind.readsCopy)
        line = "timeout 10 cat \"$2\" > \"$3\" & " + line + "; status=$?; wait; exit $status";
    if (c.kind.stdoutLink)
        line = "set -o pipefail; " + line + " | cat > \"$3\"";
    const RunResult run = RunProgram({"/bin/bash", "-c", line, kRepair, folder.Path("cut.3ds"), folder.Path("out.3ds"),
                                      folder.Path("read.3ds")});
    const int status = c.force && c.kind.forceStatus >= 0 ? c.kind.forceStatus : c.kind.status;
    EXPECT_EQ(run.status, status) << run.err;
    if (status == 2) {
        EXPECT_NE(run.err.find(c.kind.said), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("File exists"), std::string::npos) << run.err;
    }
    EXPECT_EQ(c.kind.after(folder, c.force, Repair(kCut).copy), "");
    std::vector<std::string> left = folder.Names();
    std::erase(left, "read.3ds");
    EXPECT_EQ(left, before);
}

// A terminal as OUT is refused, as standard output is when it is one.
TEST(RepairOut, TerminalIsRefused)
{
    int master, slave;
    char name[256];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
        GTEST_SKIP() << "no pseudo-terminal here";
    TempFile cut(kCut);
    for (bool force : {false, true}) {
        std::vector<std::string> argv{kRepair, "-o", name, cut.Path()};
        if (force)
            argv.insert(argv.begin() + 1, "-f");
        const RunResult run = RunProgram(argv);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "kivrel-repair: " + std::string(name) + " is a terminal: the copy is not written to a terminal\n");
    }
    close(slave);
    close(master);
}

// --- Mode, owner, links ---

mode_t ModeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A new OUT has FILE's mode less the umask, as cp gives it; a replaced one keeps its own mode and,
// where permitted, its owner and group, as sed -i keeps them; its other hard links keep the old
// bytes.
TEST(RepairOut, ModeOwnerAndLinks)
{
    ScratchFolder folder;
    WriteFile(folder.Path("cut.3ds"), kCut);
    struct Row {
        mode_t file;
        const char* umask;
        mode_t copy;
    };
    for (const Row& row : {Row{0600, "022", 0600}, Row{0644, "077", 0600}, Row{0664, "002", 0664}}) {
        ASSERT_EQ(chmod(folder.Path("cut.3ds").c_str(), row.file), 0);
        EXPECT_EQ(RunShell(std::string("umask ") + row.umask + " && \"$0\" -o \"$2\" \"$1\"",
                           {kRepair, folder.Path("cut.3ds"), folder.Path("new.3ds")})
                      .status,
                  1);
        EXPECT_EQ(ModeOf(folder.Path("new.3ds")), row.copy) << std::oct << row.file << " " << row.umask;
        unlink(folder.Path("new.3ds").c_str());
    }

    WriteFile(folder.Path("out.3ds"), "keep me");
    ASSERT_EQ(chmod(folder.Path("out.3ds").c_str(), 0640), 0);
    ASSERT_EQ(link(folder.Path("out.3ds").c_str(), folder.Path("other.3ds").c_str()), 0);
    const bool root = IsRoot();
    if (root) {
        ASSERT_EQ(chown(folder.Path("out.3ds").c_str(), NOBODY, NOBODY), 0);
    }
    EXPECT_EQ(RunProgram({kRepair, "-f", "-o", folder.Path("out.3ds"), folder.Path("cut.3ds")}).status, 1);
    EXPECT_EQ(ReadFile(folder.Path("out.3ds")), Repair(kCut).copy);
    EXPECT_EQ(ModeOf(folder.Path("out.3ds")), 0640u);
    EXPECT_EQ(ReadFile(folder.Path("other.3ds")), "keep me");
    if (root) {
        struct stat st;
        ASSERT_EQ(stat(folder.Path("out.3ds").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, NOBODY);
        EXPECT_EQ(st.st_gid, NOBODY);
    }
}

// --- No /proc ---

// Without /proc (a container, a chroot) the copy is still written, beside OUT under a name of
// its own, its lengths weighed as ever, and nothing is left.
TEST(RepairOut, WithoutProc)
{
    if (UnderAddressSanitizer())
        GTEST_SKIP() << "the sanitizers' runtime reads /proc/self/maps: an instrumented build cannot run without /proc";
    if (!CanUnshareMounts())
        GTEST_SKIP() << "unmounting /proc needs a mount namespace (root): unshare -m is refused here";
    ScratchFolder folder;
    WriteFile(folder.Path("cut.3ds"), kCut);
    WriteFile(folder.Path("old.3ds"), "keep me");
    // A root too short for its child, whose length the weighing sets.
    const Bytes shortRoot = ChunkWithLength(0x4D4D, 12, kSound.substr(6));
    ASSERT_NE(Repair(shortRoot).report.find(": set to "), std::string::npos) << Repair(shortRoot).report;
    WriteFile(folder.Path("short.3ds"), shortRoot);
    const RunResult run = RunShell(
        "unshare -m sh -c 'umount -l /proc && test ! -e /proc/self &&"
        " \"$0\" -o \"$2/new.3ds\" \"$1\"; echo $?; cat \"$1\" | \"$0\" -o \"$2/piped.3ds\" -; echo $?;"
        " \"$0\" -f -o \"$2/old.3ds\" \"$1\"; echo $?; \"$0\" -o - \"$1\" > \"$2/out.3ds\"; echo $?;"
        " \"$0\" -o \"$2/weighed.3ds\" \"$3\"; echo $?' \"$0\" \"$1\" \"$2\" \"$3\"",
        {kRepair, folder.Path("cut.3ds"), folder.Get(), folder.Path("short.3ds")});
    EXPECT_EQ(run.out, "1\n1\n1\n1\n1\n") << run.err;
    for (const char* copy : {"new.3ds", "piped.3ds", "old.3ds", "out.3ds"})
        EXPECT_EQ(ReadFile(folder.Path(copy)), Repair(kCut).copy) << copy;
    EXPECT_EQ(ReadFile(folder.Path("weighed.3ds")), Repair(shortRoot).copy);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"cut.3ds", "new.3ds", "old.3ds", "out.3ds", "piped.3ds", "short.3ds",
                                                        "weighed.3ds"}));
}

// --- What a signal leaves ---

void SetTime(const std::string& path, time_t offset)
{
    const struct timespec when[2] = {{time(nullptr) + offset, 0}, {time(nullptr) + offset, 0}};
    utimensat(AT_FDCWD, path.c_str(), when, AT_SYMLINK_NOFOLLOW);
}

// A run removes, in the folder where it writes, the temporary files that runs before it left:
// in its pattern, its user's, older than the run, held by no live run; and nothing else.
TEST(RepairTemp, StaleOnesAreRemoved)
{
    ScratchFolder folder;
    WriteFile(folder.Path("cut.3ds"), kCut);
    struct Row {
        const char* name;
        bool removed;
    };
    std::vector<Row> rows = {{".kivrel-repair-AbC123.tmp", true},   {".kivrel-repair-Held01.tmp", false},
                             {".kivrel-repair-Newer1.tmp", false},  {".kivrel-repair-AbC12.tmp", false},
                             {"kivrel-repair-AbC123.tmp", false},   {".kivrel-repair-Link01.tmp", false},
                             {".cut.repaired.3ds.aBc123.tmp", false}};
    for (const Row& row : rows) {
        if (std::string(row.name) == ".kivrel-repair-Link01.tmp") {
            ASSERT_EQ(symlink("cut.3ds", folder.Path(row.name).c_str()), 0);
        } else {
            WriteFile(folder.Path(row.name), "left");
        }
        SetTime(folder.Path(row.name), std::string(row.name) == ".kivrel-repair-Newer1.tmp" ? 3600 : -3600);
    }
    if (IsRoot()) {
        WriteFile(folder.Path(".kivrel-repair-Other1.tmp"), "left");
        ASSERT_EQ(chown(folder.Path(".kivrel-repair-Other1.tmp").c_str(), NOBODY, NOBODY), 0);
        SetTime(folder.Path(".kivrel-repair-Other1.tmp"), -3600);
        rows.push_back({".kivrel-repair-Other1.tmp", false});
    }
    // A live run holds its file locked: here the test holds it.
    const int held = open(folder.Path(".kivrel-repair-Held01.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    EXPECT_EQ(RunProgram({kRepair, "-o", folder.Path("out.3ds"), folder.Path("cut.3ds")}).status, 1);
    for (const Row& row : rows)
        EXPECT_EQ(access(folder.Path(row.name).c_str(), F_OK) != 0, row.removed) << row.name;
    close(held);
}

// A file that a run killed at once before this one wrote last: its time is that of the last
// moment before the run began, finer than the coarse clock's tick, and it is stale all the same.
TEST(RepairTemp, AFileLeftJustBeforeTheRunIsStale)
{
    ScratchFolder folder;
    const std::string left = folder.Path(".kivrel-repair-Killed.tmp");
    WriteFile(left, "left");
    struct timespec now;
    ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &now), 0);
    const struct timespec times[2] = {now, now};
    ASSERT_EQ(utimensat(AT_FDCWD, left.c_str(), times, 0), 0);
    temp_files::Start();
    temp_files::RemoveStale(folder.Get());
    EXPECT_NE(access(left.c_str(), F_OK), 0) << "left after the next run";
}

// On a file system without unnamed files, a run killed while it waits for its input leaves its
// temporary file, and the next run in that folder removes it; one ended by SIGTERM removes its
// own. OUT is never made.
TEST(RepairTemp, KilledRunLeavesItsFileForTheNext)
{
    if (!CanForbidUnnamedFiles())
        GTEST_SKIP() << "kivrel-no-tmpfile cannot run here";
    ScratchFolder folder;
    WriteFile(folder.Path("cut.3ds"), kCut);
    for (int signal : {SIGKILL, SIGTERM}) {
        int input[2];
        ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
        const int pid = StartProgram({kNoTmpfile, kRepair, "-o", folder.Path("out.3ds"), "-"}, input[0]);
        close(input[0]);
        for (int waited = 0; TempNames(folder).empty() && waited < 10000; waited += 5)
            usleep(5000);
        ASSERT_EQ(TempNames(folder).size(), 1u) << "no temporary file while the input is awaited";
        kill(pid, signal);
        EXPECT_EQ(WaitProgram(pid, 10000), 128 + signal);
        close(input[1]);
        EXPECT_EQ(TempNames(folder).size(), signal == SIGKILL ? 1u : 0u) << signal;
        EXPECT_EQ(RunProgram({kRepair, "-f", "-o", folder.Path("next.3ds"), folder.Path("cut.3ds")}).status, 1);
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"cut.3ds", "next.3ds"})) << signal;
    }
}

// Runs killed at random moments, a bounded number of trials for each attack (KIVREL_KILL_TRIALS,
// 4 by default): OUT is absent or as it was, or the whole copy; once the next run in the folder
// is done, no temporary file is left.
TEST(RepairTemp, KilledRunsLoseNothing)
{
    const bool named = CanForbidUnnamedFiles();
    const char* env = std::getenv("KIVREL_KILL_TRIALS");
    const int trials = env ? std::atoi(env) : 4;
    ScratchFolder folder;
    const std::string input = folder.Path("scene.3ds");
    bench::WriteScene(input, 25);
    ASSERT_EQ(truncate(input.c_str(), static_cast<off_t>(ReadFile(input).size()) - 1000), 0);
    ASSERT_EQ(RunProgram({kRepair, "-o", folder.Path("whole.3ds"), input}).status, 1);
    const Bytes whole = ReadFile(folder.Path("whole.3ds"));
    WriteFile(folder.Path("small.3ds"), kCut);

    // How long an uninterrupted run takes, for the span the kills fall in.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(RunProgram({kRepair, "-f", "-o", folder.Path("out.3ds"), input}).status, 1);
    const int spanUs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count() * 5 / 4);
    std::mt19937 random(20261226);
    for (int signal : {SIGKILL, SIGTERM}) {
        for (bool unnamed : {true, false}) {
            if (!unnamed && !named)
                continue;
            for (bool force : {false, true}) {
                int mid = 0, left = 0;
                for (int trial = 0; trial < trials; ++trial) {
                    const std::string out = folder.Path("out.3ds");
                    unlink(out.c_str());
                    if (force)
                        WriteFile(out, "keep me");
                    std::vector<std::string> argv{kRepair, "-f", "-o", out, input};
                    if (!force)
                        argv.erase(argv.begin() + 1);
                    if (!unnamed)
                        argv.insert(argv.begin(), kNoTmpfile);
                    const int pid = StartProgram(argv);
                    usleep(std::uniform_int_distribution<int>(0, spanUs)(random));
                    kill(pid, signal);
                    const int status = WaitProgram(pid, 30000);
                    mid += status == 128 + signal;
                    const Bytes got = access(out.c_str(), F_OK) == 0 ? ReadFile(out) : Bytes("(absent)");
                    const bool kept = got == whole || got == (force ? Bytes("keep me") : Bytes("(absent)"));
                    EXPECT_TRUE(kept) << "signal " << signal << (unnamed ? " unnamed" : " named") << (force ? " -f" : "")
                                      << " trial " << trial << ": OUT holds " << got.size() << " bytes";
                    left += static_cast<int>(TempNames(folder).size());
                    if (signal == SIGTERM) {
                        EXPECT_EQ(TempNames(folder), std::vector<std::string>{}) << "SIGTERM left its file";
                    }
                    ASSERT_EQ(RunProgram({kRepair, "-f", "-o", folder.Path("next.3ds"), folder.Path("small.3ds")}).status, 1);
                    std::vector<std::string> expected{"next.3ds", "scene.3ds", "small.3ds", "whole.3ds"};
                    if (access(out.c_str(), F_OK) == 0)
                        expected.insert(expected.begin() + 1, "out.3ds");
                    EXPECT_EQ(folder.Names(), expected) << "left after the next run";
                }
                std::printf("%s, %s, %s: %d trials, %d killed before they ended, %d temporary files left for the next run\n",
                            signal == SIGKILL ? "SIGKILL" : "SIGTERM", unnamed ? "unnamed" : "named",
                            force ? "over an OUT" : "a new OUT", trials, mid, left);
            }
        }
    }
    if (!HasFailure())
        std::printf("OUT never lost; every file left was removed by the next run\n");
}

} // namespace
