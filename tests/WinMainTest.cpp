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

} // namespace
