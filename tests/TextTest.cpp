// The text module: the numbers, the escaping and the JSON every command writes.
#include "tests/support/ChunkWriter.h"
#include "tests/support/Run.h"
#include "text/Escape.h"
#include "text/Numbers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace fixture;

namespace {

// The number writers stand in for printf's %lld, %llx, %llX and %04x (labels, the dump's
// columns and JSON), so they are held to its output, at every length and at the extremes.
TEST(Numbers, PrintAsTheCLibraryDoes)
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
    for (uint16_t id : {uint16_t{0}, uint16_t{2}, uint16_t{0x4D4D}, uint16_t{0xA000}, uint16_t{0xFFFF}}) {
        char ours[8], theirs[8];
        *PutHex4(ours, id) = '\0';
        std::snprintf(theirs, sizeof theirs, "%04x", id);
        EXPECT_STREQ(ours, theirs);
    }
}

// A file name holding every bidirectional control (an embedding, the right-to-left override,
// an isolate and its end) and a right-to-left mark, which reorders nothing and stays as it is.
const std::string kBidiName = "a\xE2\x80\xAA" "b\xE2\x80\xAE" "c\xE2\x81\xA6" "d\xE2\x81\xA9\xE2\x80\x8F.3ds";

TEST(JsonWriter, BidirectionalControlsOfAFileNameAreEscaped)
{
    std::string json;
    AppendJsonUtf8(json, kBidiName);
    EXPECT_EQ(json, "\"a\\u202ab\\u202ec\\u2066d\\u2069\xE2\x80\x8F.3ds\"");
    EXPECT_EQ(nlohmann::json::parse(json), kBidiName);
}

struct FileNameCase {
    const char* name;
    std::vector<std::string> argv;  // FILE stands for the file's path
    const char* key;                // the key of the line that names the file
};

void PrintTo(const FileNameCase& c, std::ostream* os) { *os << c.name; }

class JsonFileName : public testing::TestWithParam<FileNameCase> {};

// Every command's JSON gives a file's name with its bidirectional controls escaped, as the
// terminal's text shows them escaped: no line holds one raw, and each reads back as the name.
TEST_P(JsonFileName, HoldsNoRawBidirectionalControl)
{
    char dir[] = "/tmp/kivrel-bidi-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/" + kBidiName;
    WriteFile(path, Chunk(0x4D4D, Chunk(0x0002, I32(3))));
    std::vector<std::string> argv = GetParam().argv;
    for (std::string& word : argv)
        if (word == "FILE")
            word = path;
    const RunResult run = RunProgram(argv);
    std::remove(path.c_str());
    rmdir(dir);
    EXPECT_FALSE(HoldsRawControl(run.out)) << run.out;
    EXPECT_NE(run.out.find("\\u202e"), std::string::npos) << run.out;
    std::istringstream lines(run.out);
    int named = 0;
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json parsed = nlohmann::json::parse(line);
        if (parsed.contains(GetParam().key)) {
            EXPECT_EQ(parsed.at(GetParam().key), path) << line;
            ++named;
        }
    }
    EXPECT_GT(named, 0) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Commands, JsonFileName, testing::Values(
    FileNameCase{"dump", {KIVREL_DUMP_PATH, "--json", "FILE"}, "file"},
    FileNameCase{"dump_lines", {KIVREL_DUMP_PATH, "--json-lines", "FILE"}, "file"},
    FileNameCase{"check", {KIVREL_CHECK_PATH, "--json", "FILE"}, "file"},
    FileNameCase{"diff_old", {KIVREL_DIFF_PATH, "--json", "FILE", "FILE"}, "old_file"},
    FileNameCase{"diff_new", {KIVREL_DIFF_PATH, "--json", "FILE", "FILE"}, "new_file"},
    FileNameCase{"repair", {KIVREL_REPAIR_PATH, "--json", "-n", "FILE"}, "file"}),
    [](const testing::TestParamInfo<FileNameCase>& row) { return std::string(row.param.name); });

} // namespace
