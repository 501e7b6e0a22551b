#include "reader/LabelFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// The number writers stand in for printf's %lld, %llx, %llX and %04x (labels, the dump's
// columns and JSON), so they are held to its output, at every length and at the extremes.
TEST(LabelFormat, PrintsAsTheCLibraryDoes)
{
    for (long long value : {0LL, 1LL, 9LL, 10LL, 99LL, 100LL, -1LL, -10LL, 12345LL, 99999999LL,
                            static_cast<long long>(INT_MAX), static_cast<long long>(INT_MIN),
                            999999999999999999LL, 1000000000000000000LL, LLONG_MAX, LLONG_MIN, LLONG_MIN + 1}) {
        char ours[NUMBER_ROOM + 1], theirs[32];
        *PutDecimal(ours, value) = '\0';
        std::snprintf(theirs, sizeof theirs, "%lld", value);
        EXPECT_STREQ(ours, theirs);
    }
    for (unsigned long long value : {0ULL, 1ULL, 0xAULL, 0x10ULL, 0x4D4DULL, 0xFFFFULL, 0xABCDEF12ULL,
                                     0xFFFFFFFFULL, 0x123456789ULL, 0xFFFFFFFFFFFFFFFFULL}) {
        char ours[NUMBER_ROOM + 1], theirs[32];
        *PutHex(ours, value) = '\0';
        std::snprintf(theirs, sizeof theirs, "%llx", value);
        EXPECT_STREQ(ours, theirs);
        *PutHexUpper(ours, value) = '\0';
        std::snprintf(theirs, sizeof theirs, "%llX", value);
        EXPECT_STREQ(ours, theirs);
    }
    for (WORD id : {WORD{0}, WORD{2}, WORD{0x4D4D}, WORD{0xA000}, WORD{0xFFFF}}) {
        char ours[8], theirs[8];
        *PutHex4(ours, id) = '\0';
        std::snprintf(theirs, sizeof theirs, "%04x", id);
        EXPECT_STREQ(ours, theirs);
    }
}

} // namespace
