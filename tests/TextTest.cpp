// The text module: the numbers, the escaping and the JSON every command writes.
#include "tests/support/ChunkWriter.h"
#include "tests/support/Run.h"
#include "text/Escape.h"
#include "text/JsonWriter.h"
#include "text/NameCut.h"
#include "text/SchemaVersions.h"
#include "text/Numbers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <fstream>
#include <set>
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

// Floats are the shortest text that reads back to the same float; JSON has no number for one
// that is not finite and gets a string.
TEST(Numbers, FloatsReadBack)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::vector<std::pair<float, const char*>> texts = {
        {0.1f, "0.1"}, {1e10f, "1e+10"}, {-0.0f, "-0"}, {0.5f, "0.5"}, {16777216.0f, "16777216"},
        {nan, "NaN"}, {inf, "Infinity"}, {-inf, "-Infinity"}};
    for (const auto& [value, text] : texts)
        EXPECT_EQ(FloatText(value), text);
    EXPECT_EQ(FloatJson(nan), "\"NaN\"");
    EXPECT_EQ(FloatJson(-inf), "\"-Infinity\"");
    EXPECT_EQ(FloatJson(0.1f), "0.1");
    // Every 65,537th bit pattern of the finite floats, read back bit for bit.
    for (uint64_t bits = 0; bits <= UINT32_MAX; bits += 65537) {
        float value;
        const uint32_t word = static_cast<uint32_t>(bits);
        std::memcpy(&value, &word, sizeof value);
        if (!std::isfinite(value))
            continue;
        const std::string text = FloatText(value);
        float back = std::strtof(text.c_str(), nullptr);
        EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
    }
    char digits[NUMBER_ROOM];
    EXPECT_EQ(std::string(digits, WriteDecimal(digits, -1234567)), "-1234567");
    EXPECT_EQ(std::string(digits, PutHexWord(digits, 7)), "0x0007");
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

// The writer keeps the commas and the nesting; each style parts the pieces its way, strings are
// escaped, and what comes out parses back to what went in.
TEST(JsonWriter, KeepsTheNestingAndTheCommas)
{
    const auto write = [](CJsonWriter::Style style) {
        std::string out;
        CJsonWriter json(out, style);
        json.BeginObject();
        json.Field("n", -12);
        json.FieldString("name", "a\"b\\c\x85");  // an ellipsis in the ANSI code page
        json.Key("empty");
        json.BeginArray();
        json.EndArray();
        json.Key("list");
        json.BeginArray();
        json.BeginObject();
        json.Key("id");
        json.HexWord(0x4D4D);
        json.EndObject();
        json.Null();
        json.Bool(true);
        json.Raw("[1,2]");
        json.EndArray();
        json.EndObject();
        return out;
    };
    EXPECT_EQ(write(CJsonWriter::COMPACT),
              "{\"n\":-12,\"name\":\"a\\\"b\\\\c\xE2\x80\xA6\",\"empty\":[],\"list\":[{\"id\":\"4d4d\"},null,true,[1,2]]}");
    EXPECT_EQ(write(CJsonWriter::SPACED),
              "{\"n\": -12, \"name\": \"a\\\"b\\\\c\xE2\x80\xA6\", \"empty\": [], \"list\": [{\"id\": \"4d4d\"}, null, true, [1,2]]}");
    EXPECT_EQ(nlohmann::json::parse(write(CJsonWriter::SPACED)).at("name"), "a\"b\\c\xE2\x80\xA6");
}

TEST(JsonWriter, FieldNamesBecomeKeys)
{
    EXPECT_EQ(JsonKey("smoothing groups"), "smoothing_groups");
    EXPECT_EQ(JsonKey("far-range"), "far_range");
    char key[32];
    EXPECT_EQ(std::string(key, WriteJsonKey(key, "hot spot-angle")), "hot_spot_angle");
}

// The versions every format_version of a schema holds, directly or through its $defs.
void CollectVersions(const nlohmann::json& schema, const nlohmann::json& node, std::set<int>& versions)
{
    if (node.is_object()) {
        for (const auto& [key, value] : node.items()) {
            if (key == "format_version") {
                const nlohmann::json* version = &value;
                if (value.contains("$ref")) {
                    const std::string ref = value.at("$ref");
                    version = &schema.at(nlohmann::json::json_pointer(ref.substr(1)));
                }
                versions.insert(version->at("const").get<int>());
            }
            CollectVersions(schema, value, versions);
        }
    } else if (node.is_array()) {
        for (const auto& value : node)
            CollectVersions(schema, value, versions);
    }
}

struct SchemaCase {
    const char* name;
    int version;
};

class SchemaVersions : public testing::TestWithParam<SchemaCase> {};

// Each command's version is the one its schema gives: a version raised in the code and not in
// the schema, or the other way, fails here.
TEST_P(SchemaVersions, MatchTheirSchema)
{
    std::ifstream in(std::string(KIVREL_SOURCE_DIR) + "/dist/kivrel-" + GetParam().name + ".schema.json");
    ASSERT_TRUE(in);
    const nlohmann::json schema = nlohmann::json::parse(in);
    std::set<int> versions;
    CollectVersions(schema, schema, versions);
    EXPECT_EQ(versions, std::set<int>{GetParam().version});
}

INSTANTIATE_TEST_SUITE_P(Commands, SchemaVersions, testing::Values(
    SchemaCase{"dump", DUMP_FORMAT_VERSION}, SchemaCase{"check", CHECK_FORMAT_VERSION},
    SchemaCase{"diff", DIFF_FORMAT_VERSION}, SchemaCase{"repair", REPAIR_FORMAT_VERSION}),
    [](const testing::TestParamInfo<SchemaCase>& row) { return std::string(row.param.name); });

// A name is shown whole up to the limit and cut after it, with its whole length known or with
// only its first bytes kept.
TEST(NameCut, WholeUpToTheLimitThenCut)
{
    const std::string at(NAME_SHOWN, 'n'), past(NAME_SHOWN + 1, 'n');
    EXPECT_EQ(CutName(""), "");
    EXPECT_EQ(CutName(std::string(NAME_SHOWN - 1, 'n')), std::string(NAME_SHOWN - 1, 'n'));
    EXPECT_EQ(CutName(at), at);
    EXPECT_EQ(CutName(past), at + "...");
    EXPECT_EQ(CutName(at, 5000), at + "...");
    EXPECT_EQ(CutName("abc", 5000), "abc...");
}

// An object whose name is past the limit: every command that names it cuts it alike, at the
// same byte, in text and in JSON.
TEST(NameCut, EveryCommandCutsAlike)
{
    const auto file = [](char letter) {
        const Bytes mesh = Chunk(0x4100, Chunk(0x4110, U16(3) + Bytes(36, '\0')) + ChunkWithLength(0x4160, 3, ""));
        return Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x4000, Name(std::string(70, letter)) + mesh)));
    };
    TempFile old(file('a')), now(file('b'));
    const std::string a = "\"" + std::string(NAME_SHOWN, 'a') + "...\"", b = "\"" + std::string(NAME_SHOWN, 'b') + "...\"";
    const std::vector<std::pair<std::vector<std::string>, std::string>> runs = {
        {{KIVREL_CHECK_PATH, now.Path()}, b},
        {{KIVREL_CHECK_PATH, "--json", now.Path()}, b},
        // The repair cuts the name itself, to what a 64-byte field holds: shown whole then.
        {{KIVREL_REPAIR_PATH, "-n", now.Path()}, "\"" + std::string(NAME_SHOWN - 1, 'b') + "\""},
        {{KIVREL_REPAIR_PATH, "-n", "--json", now.Path()}, "\"" + std::string(NAME_SHOWN - 1, 'b') + "\""},
        {{KIVREL_DIFF_PATH, old.Path(), now.Path()}, a},
        {{KIVREL_DIFF_PATH, old.Path(), now.Path()}, b},
        {{KIVREL_DIFF_PATH, "--json", old.Path(), now.Path()}, b},
    };
    for (const auto& [argv, shown] : runs) {
        const RunResult run = RunProgram(argv);
        const std::string said = run.out + run.err;
        EXPECT_NE(said.find(shown), std::string::npos) << argv[1] << "\n" << said;
        EXPECT_EQ(said.find(std::string(NAME_SHOWN + 1, shown[1])), std::string::npos) << argv[1] << "\n" << said;
    }
}

} // namespace
