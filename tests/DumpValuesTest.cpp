// kivrel-dump --values: the values under their chunks in text, in their chunks' objects in JSON,
// and nothing else of the dump changed by them.
#include "text/OutputBuffer.h"
#include "dump/Printers.h"
#include "dump/ValuePrinter.h"
#include "reader/ChunkReader.h"
#include "values/PayloadLayouts.h"

#include "tests/support/ChunkWriter.h"
#include "tests/support/DamagedFiles.h"
#include "tests/support/Run.h"
#include "tests/support/Samples.h"
#include "tests/support/ValueScenes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

using namespace fixture;

namespace {

const std::string kDump = KIVREL_DUMP_PATH;

enum Form { TEXT, JSON, JSON_LINES };

struct Printed {
    std::string out;
    bool damaged = false;
};

// The dump of a file as kivrel-dump prints it, in one of its forms, with --values=limit or
// without (limit < 0).
Printed PrintFile(const std::string& path, Form form, int64_t limit)
{
    const int fd = memfd_create("kivrel-values-test", MFD_CLOEXEC);
    Printed printed;
    {
        COutputBuffer out(fd);
        if (form == TEXT) {
            CTextPrinter printer(out, std::string());
            if (limit >= 0)
                printer.SetValues(static_cast<uint32_t>(limit));
            CChunkReader().Load(path.c_str(), printer);
            printed.damaged = printer.IsDamaged();
        } else {
            CJsonPrinter printer(out, path, form == JSON ? CJsonPrinter::OBJECT_PER_FILE : CJsonPrinter::LINE_PER_ITEM);
            if (limit >= 0)
                printer.SetValues();
            CChunkReader().Load(path.c_str(), printer);
            printed.damaged = printer.IsDamaged();
        }
        out.Flush();
    }
    printed.out.resize(static_cast<size_t>(lseek(fd, 0, SEEK_END)));
    if (pread(fd, printed.out.data(), printed.out.size(), 0) != static_cast<ssize_t>(printed.out.size()))
        printed.out = "cannot read the output back";
    close(fd);
    return printed;
}

Printed Print(const Bytes& bytes, Form form, int64_t limit)
{
    TempFile file(bytes);
    Printed printed = PrintFile(file.Path(), form, limit);
    // The file's name, which differs from one temporary file to the next, is left out.
    for (size_t at; (at = printed.out.find(file.Path())) != std::string::npos;)
        printed.out.replace(at, file.Path().size(), "FILE");
    return printed;
}

// The text lines that are values: no columns, and neither a detail line nor a diagnostic.
bool IsValueLine(const std::string& line)
{
    const size_t text = line.find_first_not_of(' ');
    return text >= 22 && text != std::string::npos && line.compare(text, 2, "--") != 0 && line[text] != '#';
}

std::string WithoutValueLines(const std::string& text)
{
    std::string kept;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        if (!IsValueLine(line))
            kept += line + '\n';
    }
    return kept;
}

// The JSON items with their values objects taken out.
std::string WithoutValues(const std::string& json)
{
    std::string kept;
    for (size_t start = 0, end; (end = json.find('\n', start)) != std::string::npos; start = end + 1) {
        nlohmann::json object = nlohmann::json::parse(json.substr(start, end - start));
        if (object.contains("items"))
            for (auto& item : object["items"])
                item.erase("values");
        object.erase("values");
        kept += object.dump() + '\n';
    }
    return kept;
}

const Bytes kThreeVertices = Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x4000, Name("Tri") + Chunk(0x4100,
    Chunk(0x4110, U16(3) + Floats({0, 0, 0, 1, 0.5f, -2, 1e10f, -0.1f, 3}))))));

// Under a chunk, its values in the detail lines' style one indent deeper, limit elements of an
// array and a line saying how many more.
TEST(DumpValues, TextUnderTheChunk)
{
    EXPECT_EQ(Print(kThreeVertices, TEXT, 2).out,
              "        #0          72  [4d4d]:66 root\n"
              "        #6          66    [3d3d]:60 - EDIT3DS\n"
              "        #C          60      [4000]:54 - EDIT_OBJECT - \"Tri\"\n"
              "       #16          50        [4100]:44 - OBJ_TRIMESH\n"
              "       #1C          44          [4110]:38 - TRI_VERTEXLIST\n"
              "                                  --vertex[3]\n"
              "                                  payload: vertices\n"
              "                                  count: 3\n"
              "                                  [0] x=0 y=0 z=0\n"
              "                                  [1] x=1 y=0.5 z=-2\n"
              "                                  ... 1 more vertex\n");
    const std::string all = Print(kThreeVertices, TEXT, CTextValuePrinter::ALL).out;
    EXPECT_NE(all.find("  [2] x=1e+10 y=-0.1 z=3\n"), std::string::npos) << all;
    EXPECT_EQ(all.find("more"), std::string::npos) << all;
    const std::string none = Print(kThreeVertices, TEXT, 0).out;
    EXPECT_NE(none.find("  count: 3\n                                  ... 3 more vertices\n"), std::string::npos) << none;
}

// Flag words with their named bits, choices with their names, smoothing groups by number, a map
// block's chunks as values of the leaf, names escaped as labels are, non-finite floats named.
TEST(DumpValues, TextOfEachKindOfValue)
{
    const Bytes material = Chunk(0xAFFF, Chunk(0xA000, Name("Red\x01")) + Chunk(0xA100, U16(2)) +
        Chunk(0xA230, Chunk(0xA300, Name("bump.png")) + Chunk(0xA351, U16(0x0013)) + ChunkWithLength(0xA353, 99, "")));
    const Bytes mesh = Chunk(0x4000, Name("M") + Chunk(0x4100, Chunk(0x4120, U16(1) + U16(0) + U16(1) + U16(2) +
        U16(0xE01F) + Chunk(0x4150, I32(static_cast<int32_t>(0x80000005u)))) + Chunk(0x4160, Floats({
        std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(), 0, 1, 0, 0, 0, 1, -0.0f, 0, 0}))));
    const std::string text = Print(Chunk(0x4D4D, Chunk(0x3D3D, material + mesh)), TEXT, 8).out;
    for (const char* line : {
             "  name: \"Red\\x01\"\n",
             "  shading: 2 (Gouraud)\n",
             "  payload: bump map\n",
             "  [a300]:9 map file name\n",
             "    file name: \"bump.png\"\n",
             "  [a351]:2 map tiling\n",
             "    flags: 0x0013 (decal mirror no-tiling)\n",
             "  note: [a353] at #42: length 99 exceeds the 6 bytes left in its parent\n",
             "  [0] a=0 b=1 c=2 flags=0xe01f (edge-ca edge-bc edge-ab wrap-u wrap-v selection-3 selection-2 selection-1)\n",
             "  [0] groups=(1, 3, 32)\n",
             "  x axis: (NaN, Infinity, -Infinity)\n",
             "  origin: (-0, 0, 0)\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// Every element of arrays longer than the stream's window, each line with its own index and
// numbers: the indexes count on across 9, 99, 999 and 9,999, an element straddles the window's
// end, corners of one to five digits, a flag word that changes from one face to the next, and
// --values=N stops at N in the middle of a run.
TEST(DumpValues, EveryElementOfALongArray)
{
    constexpr uint16_t kFaces = 20001;  // 160 KB of faces: more than a window of the stream
    Bytes faces = U16(kFaces);
    std::string expected;
    for (uint32_t i = 0; i < kFaces; ++i) {
        const uint16_t a = static_cast<uint16_t>(i), b = static_cast<uint16_t>(i * 7919u), c = 65535;
        const uint16_t flags = i % 3 == 0 ? 7 : 0;
        faces += U16(a) + U16(b) + U16(c) + U16(flags);
        char line[128];
        std::snprintf(line, sizeof line, "[%u] a=%u b=%u c=%u flags=0x%04x%s\n", i, a, b, c, flags,
                      flags ? " (edge-ca edge-bc edge-ab)" : "");
        expected += line;
    }
    // Three bytes of padding first, so that elements end where no window does.
    const Bytes file = Chunk(0x4D4D, Chunk(0x0001, "abc") + Chunk(0x3D3D, Chunk(0x4000, Name("M") +
        Chunk(0x4100, Chunk(0x4110, U16(1) + Floats({0, 0, 0})) + Chunk(0x4120, faces)))));
    for (const int64_t limit : {static_cast<int64_t>(CTextValuePrinter::ALL), int64_t{12345}}) {
        const std::string text = Print(file, TEXT, limit).out;
        std::string got;
        size_t more = std::string::npos;
        for (size_t start = text.find("payload: faces"), end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            const size_t at = text.find_first_not_of(' ', start);
            if (text.compare(at, 3, "...") == 0)
                more = at;
            else if (text[at] == '[')
                got += text.substr(at, end + 1 - at);
        }
        if (limit == CTextValuePrinter::ALL) {
            EXPECT_EQ(got, expected);
            EXPECT_EQ(more, std::string::npos);
        } else {
            EXPECT_EQ(got, expected.substr(0, expected.find("[12345]")));
            ASSERT_NE(more, std::string::npos);
            const std::string last = "... 7656 more faces\n";
            EXPECT_EQ(text.compare(more, last.size(), last), 0) << text.substr(more, 40);
        }
    }
}

// In JSON the values are in the chunk's own object; the lines that came between the chunk and
// its body (its detail line, an array that does not fit) follow it, with their places kept.
TEST(DumpValues, JsonLinesKeepTheOrderOfTheItems)
{
    const Bytes faces = Chunk(0x4D4D, Chunk(0x4120, U16(2) + U16(1) + U16(2) + U16(3) + U16(4)) +
                                          Chunk(0x0011, Bytes("\x01\x02", 2)));
    const Printed printed = Print(faces, JSON_LINES, 0);
    EXPECT_TRUE(printed.damaged);
    const std::string head = "{\"format_version\": 1, \"file\": \"FILE\", ";
    EXPECT_EQ(printed.out,
              head + "\"index\": 0, \"depth\": 0, \"kind\": \"chunk\", \"text\": \"[4d4d]:24 root\", \"offset\": 0, \"size\": 30, \"id\": 19789, \"id_hex\": \"4d4d\", \"name\": \"MAIN3DS\"}\n" +
              head + "\"index\": 1, \"parent\": 0, \"depth\": 1, \"kind\": \"chunk\", \"text\": \"[4120]:10 - TRI_FACELIST\", \"offset\": 6, \"size\": 16, \"id\": 16672, \"id_hex\": \"4120\", \"name\": \"TRI_FACELIST\", "
                     "\"values\": {\"payload\": \"faces\", \"count\": 2, \"faces\": [[1, 2, 3, 4]], \"notes\": [\"the count says 2 faces, the body holds 1\"]}}\n" +
              head + "\"index\": 2, \"parent\": 1, \"depth\": 2, \"kind\": \"diagnostic\", \"text\": \"#out of band array\", \"offset\": 12, \"reason\": \"2 elements of 8 bytes do not fit in the 8 bytes after the count\"}\n" +
              head + "\"index\": 3, \"parent\": 0, \"depth\": 1, \"kind\": \"chunk\", \"text\": \"[11]:2 - COLOR_24\", \"offset\": 22, \"size\": 8, \"id\": 17, \"id_hex\": \"0011\", \"name\": \"COLOR_24\", "
                     "\"values\": {\"payload\": \"colour (24-bit)\", \"notes\": [\"2 of the 3 bytes of the rgb are there\"]}}\n" +
              head + "\"kind\": \"end\", \"item_count\": 4, \"file_size\": 30}\n");
}

// Arrays whole whatever the limit, keys as objects, a map block's chunks with their own values,
// non-finite floats as strings.
TEST(DumpValues, JsonValues)
{
    const Bytes track = U16(0) + I32(0) + I32(0) + I32(2) + I32(0) + U16(0x0009) + Floats({0.5f, 0.25f, 1, 2, 3}) +
                        I32(10) + U16(0) + Floats({std::numeric_limits<float>::quiet_NaN(), 5, 6});
    const Bytes file = Chunk(0x4D4D, Chunk(0xB020, track) + Chunk(0xA220, Chunk(0xA300, Name("sky.png"))) +
                                         Chunk(0x4110, U16(9) + Bytes(9 * 12, '\0')));
    const nlohmann::json items = nlohmann::json::parse(Print(file, JSON, 0).out)["items"];
    EXPECT_EQ(items[1]["values"], nlohmann::json::parse(R"({"payload": "position track", "flags": 0, "key_count": 2,
        "keys": [{"frame": 0, "flags": 9, "tension": 0.5, "ease_to": 0.25, "value": [1, 2, 3]},
                 {"frame": 10, "flags": 0, "value": ["NaN", 5, 6]}]})"));
    EXPECT_EQ(items[2]["values"], nlohmann::json::parse(R"({"payload": "reflection map", "chunks": [
        {"id": 41728, "id_hex": "a300", "offset": 76, "size": 14,
         "values": {"payload": "map file name", "file_name": "sky.png"}}]})"));
    EXPECT_EQ(items[3]["values"]["vertices"].size(), 9u);
}

// --values changes nothing of the tree, the diagnostics or the status, on the samples, on
// every cut of the damaged sample and on thousands of generated files; and its JSON parses.
TEST(DumpValues, NothingElseChanges)
{
    std::vector<Bytes> files;
    for (const Sample& sample : AllSamples())
        files.push_back(sample.bytes);
    files.push_back(SceneOfEveryPayload());
    const Bytes damaged = SampleDamaged();
    for (size_t size = 0; size < damaged.size(); size += 7)
        files.push_back(damaged.substr(0, size));
    for (unsigned seed = 1; seed <= 1500; ++seed)
        files.push_back(CDamagedFiles(seed).File());
    int withValues = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        TempFile file(files[i]);
        const Printed text = PrintFile(file.Path(), TEXT, -1);
        const Printed valued = PrintFile(file.Path(), TEXT, i % 3 ? 2 : CTextValuePrinter::ALL);
        ASSERT_EQ(WithoutValueLines(valued.out), text.out) << "file " << i;
        ASSERT_EQ(valued.damaged, text.damaged) << "file " << i;
        withValues += valued.out.size() > text.out.size();
        for (Form form : {JSON, JSON_LINES}) {
            const Printed json = PrintFile(file.Path(), form, -1);
            const Printed jsonValued = PrintFile(file.Path(), form, 0);
            ASSERT_EQ(WithoutValues(jsonValued.out), WithoutValues(json.out)) << "file " << i;
            ASSERT_EQ(json.out.find("\"values\""), std::string::npos);
        }
    }
    EXPECT_GT(withValues, 500);
}

// The scene of every payload: each row of the table gives its values, whole, somewhere in it.
TEST(DumpValues, EveryRowOnTheSceneOfEveryPayload)
{
    const Printed printed = Print(SceneOfEveryPayload(), JSON_LINES, 0);
    EXPECT_FALSE(printed.damaged);
    std::set<std::string> payloads;
    std::function<void(const nlohmann::json&)> collect = [&](const nlohmann::json& values) {
        payloads.insert(values.at("payload").get<std::string>());
        EXPECT_FALSE(values.contains("notes")) << values.dump();
        for (const auto& chunk : values.value("chunks", nlohmann::json::array()))
            if (chunk.contains("values"))
                collect(chunk["values"]);
    };
    for (size_t start = 0, end; (end = printed.out.find('\n', start)) != std::string::npos; start = end + 1) {
        const nlohmann::json item = nlohmann::json::parse(printed.out.substr(start, end - start));
        if (item.contains("values"))
            collect(item["values"]);
    }
    for (const PayloadLayout* layout = g_payloadLayouts; layout->id; ++layout)
        EXPECT_EQ(payloads.count(layout->what), 1u) << layout->what;
}

// The option as typed: a FILE after it is not its N, a bad N is a usage error, and --quiet
// prints nothing still.
TEST(DumpValues, CommandLine)
{
    TempFile file(kThreeVertices);
    RunResult run = RunProgram({kDump, "--values", file.Path()});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("[2] x=1e+10 y=-0.1 z=3"), std::string::npos) << run.out;
    run = RunProgram({kDump, "--values=1", file.Path()});
    EXPECT_NE(run.out.find("... 2 more vertices"), std::string::npos) << run.out;
    run = RunProgram({kDump, "--values=all", "--json-lines", file.Path()});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\"vertices\": [[0, 0, 0], [1, 0.5, -2], [1e+10, -0.1, 3]]"), std::string::npos) << run.out;
    for (const char* bad : {"--values=x", "--values=-1", "--values=1e3", "--values=false"}) {
        run = RunProgram({kDump, bad, file.Path()});
        EXPECT_EQ(run.status, 2) << bad;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("--values takes a number of elements or all"), std::string::npos) << run.err;
    }
    run = RunProgram({kDump, "-q", "--values", file.Path()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
}

struct ShownAlikeCase {
    const char* name;
    Bytes old;
    Bytes now;
    const char* line;  // the diff's line of the new value, as the dump shows that value too
};

void PrintTo(const ShownAlikeCase& c, std::ostream* os) { *os << c.name; }

class DumpShownAlike : public testing::TestWithParam<ShownAlikeCase> {};

Bytes OneFace(uint16_t flags, uint32_t groups)
{
    return Chunk(0x4D4D, Chunk(0x4120, U16(1) + U16(0) + U16(1) + U16(2) + U16(flags) +
                                           Chunk(0x4150, I32(static_cast<int32_t>(groups)))));
}

// A value is printed one way everywhere: the diff shows a changed value as the dump shows it.
TEST_P(DumpShownAlike, TheDiffShowsAValueAsTheDumpDoes)
{
    TempFile old(GetParam().old), now(GetParam().now);
    const RunResult diff = RunProgram({KIVREL_DIFF_PATH, old.Path(), now.Path()});
    EXPECT_EQ(diff.status, 1) << diff.err;
    EXPECT_NE(diff.out.find(std::string("+ ") + GetParam().line + "\n"), std::string::npos) << diff.out;
    const RunResult dump = RunProgram({kDump, "--values", now.Path()});
    EXPECT_NE(dump.out.find(std::string("  ") + GetParam().line + "\n"), std::string::npos) << dump.out;
}

INSTANTIATE_TEST_SUITE_P(Values, DumpShownAlike, testing::Values(
    ShownAlikeCase{"FaceFlags", OneFace(0x0001, 1), OneFace(0x0007, 1),
                   "[0] a=0 b=1 c=2 flags=0x0007 (edge-ca edge-bc edge-ab)"},
    ShownAlikeCase{"SmoothingGroups", OneFace(0x0007, 1), OneFace(0x0007, 0x80000005u), "[0] groups=(1, 3, 32)"},
    ShownAlikeCase{"Choice", Chunk(0x4D4D, Chunk(0xAFFF, Chunk(0xA100, U16(1)))),
                   Chunk(0x4D4D, Chunk(0xAFFF, Chunk(0xA100, U16(2)))), "shading: 2 (Gouraud)"}),
    [](const testing::TestParamInfo<ShownAlikeCase>& row) { return std::string(row.param.name); });

} // namespace
