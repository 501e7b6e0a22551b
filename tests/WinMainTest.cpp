// The program entry on a machine without a display: one line that says so and points at
// kivrel-dump, a failing status, and none of Qt's own messages.
#include "tests/support/Run.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

using namespace fixture;

namespace {

TEST(ProgramEntry, WithoutADisplaySaysSoInOneLine)
{
    const std::vector<std::vector<std::string>> runs = {
        // No display at all.
        {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", KIVREL_PATH},
        // A display that cannot be reached.
        {"/usr/bin/env", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", "DISPLAY=:4999", KIVREL_PATH},
    };
    for (const std::vector<std::string>& argv : runs) {
        const RunResult run = RunProgram(argv);
        EXPECT_NE(run.status, 0);
        EXPECT_LT(run.status, 128) << "ended by a signal";
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("kivrel-dump"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("qt"), std::string::npos) << run.err;
    }
}

// Where a thread cannot be started (a limit on the user's processes) the program says so in one
// line and fails, before any window, instead of waiting for good on a thread that never ran. As
// root the limit does not hold, so it runs as nobody then.
TEST(ProgramEntry, WithoutThreadsSaysSoInOneLine)
{
    std::vector<std::string> argv = {"/usr/bin/timeout", "20"};
    std::string program = KIVREL_PATH;
    char shared[] = "/tmp/kivrel-threads-XXXXXX";
    if (geteuid() == 0) {
        argv.insert(argv.end(), {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
        // The build may lie in a folder that nobody cannot enter: the program goes where it can.
        ASSERT_NE(mkdtemp(shared), nullptr);
        ASSERT_EQ(chmod(shared, 0755), 0);
        program = std::string(shared) + "/kivrel";
        ASSERT_EQ(RunProgram({"/bin/cp", KIVREL_PATH, program}).status, 0);
    }
    argv.insert(argv.end(), {"/bin/bash", "-c", "ulimit -u 1 && QT_QPA_PLATFORM=offscreen exec \"$0\"", program});
    const RunResult run = RunProgram(argv);
    if (geteuid() == 0) {
        unlink(program.c_str());
        rmdir(shared);
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "kivrel: cannot start the threads the window needs: Resource temporarily unavailable\n");
}

struct CommandLineCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* out;  // what standard output begins with
    const char* err;  // what standard error begins with
};

void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class ProgramCommandLine : public testing::TestWithParam<CommandLineCase> {};

// What the command line asks for that needs no window is answered before any, display or not:
// the help and the version with status 0, a usage error on standard error with status 2.
TEST_P(ProgramCommandLine, AnsweredBeforeAnyWindow)
{
    const CommandLineCase& c = GetParam();
    for (const char* display : {"DISPLAY=:4999", "QT_QPA_PLATFORM=offscreen"}) {
        std::vector<std::string> argv = {"/usr/bin/timeout", "20", "/usr/bin/env", "-u", "DISPLAY", "-u",
                                         "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", display, KIVREL_PATH};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const RunResult run = RunProgram(argv);
        EXPECT_EQ(run.status, c.status) << display;
        EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
        if (!*c.out) {
            EXPECT_EQ(run.out, "");
        }
        if (!*c.err) {
            EXPECT_EQ(run.err, "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Args, ProgramCommandLine, testing::Values(
    CommandLineCase{"Help", {"--help"}, 0, "Usage: kivrel [FILE]\n", ""},
    CommandLineCase{"HelpBeforeAFile", {"--help", "a.3ds"}, 0, "Usage: kivrel [FILE]\n", ""},
    CommandLineCase{"Version", {"--version"}, 0, "kivrel " KIVREL_VERSION "\n", ""},
    CommandLineCase{"UnknownOption", {"--values"}, 2, "", "kivrel: unknown option '--values'\nTry 'kivrel --help'"},
    CommandLineCase{"TwoFiles", {"a.3ds", "b.3ds"}, 2, "", "kivrel: one FILE at most, not also 'b.3ds'"},
    CommandLineCase{"StandardInput", {"-"}, 2, "", "kivrel: -: the window reads a FILE by its name"},
    CommandLineCase{"ControlBytesShown", {"--\x1b[2J"}, 2, "", "kivrel: unknown option '--\\x1B[2J'"}
));

} // namespace
