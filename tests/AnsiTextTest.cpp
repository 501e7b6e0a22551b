/*
 * Feeds the same ANSI bytes to AppendDisplayText and AppendUtf8Text and compares each result with
 * the bytes expected.
 */
#include "platform/core/AnsiText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TextCase {
    const char* name;
    std::string ansi;
    std::string display;
    std::string utf8;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name instead of dumping
// its strings.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class AnsiText : public testing::TestWithParam<TextCase> {};

TEST_P(AnsiText, DisplayAndUtf8)
{
    std::string display, utf8;
    AppendDisplayText(display, GetParam().ansi);
    AppendUtf8Text(utf8, GetParam().ansi);
    EXPECT_EQ(display, GetParam().display);
    EXPECT_EQ(utf8, GetParam().utf8);
}

// The two forms differ only for controls and unassigned bytes: 0x81 displays as the four
// characters \x81 but becomes C2 81 in UTF-8, while 0x80 gives E2 82 AC in both.
INSTANTIATE_TEST_SUITE_P(Bytes, AnsiText, testing::Values(
    TextCase{"Printable", "[4d4d]:52 root ~\\", "[4d4d]:52 root ~\\", "[4d4d]:52 root ~\\"},
    TextCase{"Controls", "a\x01\x1B\n\x1F\x7F", "a\\x01\\x1b\\x0a\\x1f\\x7f", "a\x01\x1B\n\x1F\x7F"},
    TextCase{"Latin1Half", "\xA0\xE9\xFF", "\xC2\xA0\xC3\xA9\xC3\xBF", "\xC2\xA0\xC3\xA9\xC3\xBF"},
    TextCase{"Windows1252Block", "\x80\x8A\x99\x9F", "\xE2\x82\xAC\xC5\xA0\xE2\x84\xA2\xC5\xB8",
             "\xE2\x82\xAC\xC5\xA0\xE2\x84\xA2\xC5\xB8"},
    TextCase{"Unassigned", "\x81\x8D\x8F\x90\x9D", "\\x81\\x8d\\x8f\\x90\\x9d",
             "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"}
));

} // namespace
