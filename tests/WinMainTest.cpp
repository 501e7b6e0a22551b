// The program entry on a machine without a display: one line that says so and points at
// kivrel-dump, a failing status, and none of Qt's own messages.
#include "tests/support/Run.h"

#include <gtest/gtest.h>

#include <algorithm>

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

} // namespace
