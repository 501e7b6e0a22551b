#include "reader/LabelFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

namespace {

// The label writers stand in for printf's %d and %x, so they are held to its output.
TEST(LabelFormat, PrintsAsTheCLibraryDoes)
{
    for (LONG value : {0, 1, 9, 10, -1, -10, 12345, 99999999, INT_MAX, INT_MIN, INT_MIN + 1}) {
        char ours[16], theirs[16];
        *PutDecimal(ours, value) = '\0';
        std::snprintf(theirs, sizeof theirs, "%d", value);
        EXPECT_STREQ(ours, theirs);
    }
    for (DWORD value : {0u, 1u, 0xAu, 0x10u, 0x4D4Du, 0xFFFFu, 0xABCDEF12u, 0xFFFFFFFFu}) {
        char ours[16], theirs[16];
        *PutHex(ours, value) = '\0';
        std::snprintf(theirs, sizeof theirs, "%x", value);
        EXPECT_STREQ(ours, theirs);
    }
}

} // namespace
