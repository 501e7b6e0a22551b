#include "reader/ChunkReader.h"
#include "reader/ChunkRecord.h"
#include "reader/ChunkSink.h"

#include "tests/support/ChunkWriter.h"
#include "tests/support/DamagedFiles.h"
#include "tests/support/Run.h"
#include "tests/support/Samples.h"
#include "tests/support/TreeText.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace fixture;

namespace {

struct TreeCase {
    const char* name;
    Bytes bytes;
    const char* expected;
};

void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class ReaderTree : public testing::TestWithParam<TreeCase> {};

TEST_P(ReaderTree, ItemsAndRecords)
{
    EXPECT_EQ(LoadAndRender(GetParam().bytes), GetParam().expected);
}

const Bytes kKeyFramer = Chunk(0xB000);

INSTANTIATE_TEST_SUITE_P(WholeFiles, ReaderTree, testing::Values(
    TreeCase{"WorkedExample", WorkedExample(),
             "[4d4d]:52 root {0, 58}\n"
             "  [2]:4 - VERSION {6, 10}\n"
             "    --version=3\n"
             "  [3d3d]:36 - EDIT3DS {16, 42}\n"
             "    [4000]:30 - EDIT_OBJECT - \"Box\" {22, 36}\n"
             "      [4100]:20 - OBJ_TRIMESH {32, 26}\n"
             "        [4110]:14 - TRI_VERTEXLIST {38, 20}\n"
             "          --vertex[1]\n"},
    TreeCase{"EmptyRoot", Header(0x4D4D, 6), "[4d4d]:0 root {0, 6}\n"},
    TreeCase{"UnknownAndNullIds", Chunk(0x4D4D, Chunk(0xB00A) + Chunk(0x0000, "xy")),
             "[4d4d]:14 root {0, 20}\n"
             "  [b00a]:0 - <unknown> {6, 6}\n"
             "  [0]:2 - NULL_CHUNK {12, 8}\n"},
    TreeCase{"CameraIsALeaf", Chunk(0x4D4D, Chunk(0x4700, Chunk(0x0010, Floats({1, 2, 3}))) + kKeyFramer),
             "[4d4d]:30 root {0, 36}\n"
             "  [4700]:18 - CAMERA {6, 24}\n"
             "  [b000]:0 - KEY_FRAMER {30, 6}\n"},
    TreeCase{"NamedLeafSkipsTheRest", Chunk(0x4D4D, Chunk(0x4130, Name("Mat01") + U16(1) + U16(0)) + kKeyFramer),
             "[4d4d]:22 root {0, 28}\n"
             "  [4130]:10 - TRI_MATERIAL - \"Mat01\" {6, 16}\n"
             "  [b000]:0 - KEY_FRAMER {22, 6}\n"},
    TreeCase{"FaceListCountThenSubChunks",
             Chunk(0x4D4D, Chunk(0x4120, Array(2, 8) + Chunk(0x4130, Name("M") + U16(0)) + Chunk(0x4150, I32(1)))),
             "[4d4d]:44 root {0, 50}\n"
             "  [4120]:38 - TRI_FACELIST {6, 44}\n"
             "    --facelist[2]\n"
             "    [4130]:4 - TRI_MATERIAL - \"M\" {30, 10}\n"
             "    [4150]:4 - TRI_SMOOTH {40, 10}\n"},
    TreeCase{"FaceListWithExactlyItsFaces", Chunk(0x4D4D, Chunk(0x4120, Array(2, 8))),
             "[4d4d]:24 root {0, 30}\n"
             "  [4120]:18 - TRI_FACELIST {6, 24}\n"
             "    --facelist[2]\n"},
    TreeCase{"MappingCoordinates", Chunk(0x4D4D, Chunk(0x4140, Array(3, 8))),
             "[4d4d]:32 root {0, 38}\n"
             "  [4140]:26 - TRI_MAPPINGCOORS {6, 32}\n"
             "    --mapcoors[3]\n"},
    TreeCase{"MeshVersionIsSigned", Chunk(0x4D4D, Chunk(0x3D3E, I32(-2))),
             "[4d4d]:10 root {0, 16}\n"
             "  [3d3e]:4 - MESH_VERSION {6, 10}\n"
             "    --version=-2\n"},
    TreeCase{"NameBytesPassThrough", Chunk(0x4D4D, Chunk(0xA000, Name("Caf\xE9\x1B"))),
             "[4d4d]:12 root {0, 18}\n"
             "  [a000]:6 - MAT_NAME - \"Caf\xE9\x1B\" {6, 12}\n"},
    // A light opens with its position; its sub-chunks follow.
    TreeCase{"LightPositionThenSubChunks",
             Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x4000, Name("L") + Chunk(0x4600, Floats({1, 2, 3}) +
                                                                           Chunk(0x0010, Floats({1, 1, 1})))))),
             "[4d4d]:50 root {0, 56}\n"
             "  [3d3d]:44 - EDIT3DS {6, 50}\n"
             "    [4000]:38 - EDIT_OBJECT - \"L\" {12, 44}\n"
             "      [4600]:30 - LIGHT {20, 36}\n"
             "        [10]:12 - COLOR_FLOAT {38, 18}\n"}
));

// Where the file ends before the structure does.
INSTANTIATE_TEST_SUITE_P(EndOfFile, ReaderTree, testing::Values(
    TreeCase{"EmptyFile", "", "unknown format: [0]\n"},
    TreeCase{"OneByte", "\x50", "unknown format: [50]\n"},
    TreeCase{"ShortRootHeader", Bytes("\x4D\x4D\x06", 3), "unknown format: [4d4d]\n"},
    TreeCase{"NotA3dsFile", Bytes("PK\x03\x04\x14\x00\x00\x00", 8), "unknown format: [4b50]\n"},
    TreeCase{"RootLongerThanFile", ChunkWithLength(0x4D4D, 100, Chunk(0x0002, I32(3))),
             "[4d4d]:94 root {0, 100}\n"
             "  [2]:4 - VERSION {6, 10}\n"
             "    --version=3\n"
             "  # slack\n"},
    TreeCase{"ContainerRunsPastTheEnd",
             ChunkWithLength(0x4D4D, 100, ChunkWithLength(0x3D3D, 50, Chunk(0x0002, I32(3)))),
             "[4d4d]:94 root {0, 100}\n"
             "  [3d3d]:44 - EDIT3DS {6, 50}\n"
             "    [2]:4 - VERSION {12, 10}\n"
             "      --version=3\n"
             "    # slack\n"},
    TreeCase{"EmptyEditorEndingAtTheEnd", Bytes("\x4D\x4D\x64\x00\x00\x00\x3D\x3D\x06\x00\x00\x00", 12),
             "[4d4d]:94 root {0, 100}\n"
             "  [3d3d]:0 - EDIT3DS {6, 6}\n"
             "  # slack\n"},
    TreeCase{"FewerThanSixBytesLeft", ChunkWithLength(0x4D4D, 30, Chunk(0xB000) + Bytes("\x02\x00\x0A", 3)),
             "[4d4d]:24 root {0, 30}\n"
             "  [b000]:0 - KEY_FRAMER {6, 6}\n"
             "  # slack\n"},
    TreeCase{"HugeRootLength", Header(0x4D4D, INT32_MIN) + Chunk(0x0002, I32(3)),
             "[4d4d]:2147483642 root {0, -2147483648}\n"
             "  [2]:4 - VERSION {6, 10}\n"
             "    --version=3\n"
             "  # slack\n"},
    TreeCase{"RootShorterThanItsHeader", Header(0x4D4D, 0), "[4d4d]:-6 root {0, 0}\n  # slack\n"},
    TreeCase{"NegativeRootCountWithAChild", Header(0x4D4D, 3) + Chunk(0x0002, I32(1)),
             "[4d4d]:-3 root {0, 3}\n"
             "  #[2]: out of bound!\n"},
    // The out-of-bound exit would seek before the start of the file; the walk just ends.
    TreeCase{"NegativeRootLength", Header(0x4D4D, -100) + Chunk(0x0002, I32(1)),
             "[4d4d]:-106 root {0, -100}\n"
             "  #[2]: out of bound!\n"},
    // The file's end gives one line: nothing more is said further up.
    TreeCase{"VersionValueCutOff", ChunkWithLength(0x4D4D, 16, Header(0x0002, 10) + Bytes("\x03\x00", 2)),
             "[4d4d]:10 root {0, 16}\n"
             "  #[2]: out of bound!\n"},
    TreeCase{"ArrayCountCutOff", ChunkWithLength(0x4D4D, 16, Header(0x4110, 10) + "\x01"),
             "[4d4d]:10 root {0, 16}\n"
             "  #[4110]: out of bound!\n"},
    TreeCase{"NameCutOff", ChunkWithLength(0x4D4D, 20, Header(0x4000, 14) + "Bo"),
             "[4d4d]:14 root {0, 20}\n"
             "  #[4000]: out of bound!\n"},
    TreeCase{"LightPositionPastTheEnd", ChunkWithLength(0x4D4D, 40, Header(0x4600, 34) + "\x01\x02"),
             "[4d4d]:34 root {0, 40}\n"
             "  [4600]:28 - LIGHT {6, 34}\n"
             "    # slack\n"}
));

// Chunks that do not fit: one line in their place, and the walk goes on at the end of the
// enclosing body.
INSTANTIATE_TEST_SUITE_P(Damage, ReaderTree, testing::Values(
    TreeCase{"ChildLongerThanParent",
             Chunk(0x4D4D, Chunk(0x3D3D, Header(0x4000, 100) + Bytes(10, 'x')) + kKeyFramer),
             "[4d4d]:28 root {0, 34}\n"
             "  [3d3d]:16 - EDIT3DS {6, 22}\n"
             "    #[4000]: out of bound!\n"
             "  [b000]:0 - KEY_FRAMER {28, 6}\n"},
    TreeCase{"TwoSiblingContainers",
             Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x0002, I32(1)) + Header(0x4000, 99) + "zz") +
                               Chunk(0x3D3D, Chunk(0x0002, I32(2)))),
             "[4d4d]:40 root {0, 46}\n"
             "  [3d3d]:18 - EDIT3DS {6, 24}\n"
             "    [2]:4 - VERSION {12, 10}\n"
             "      --version=1\n"
             "    #[4000]: out of bound!\n"
             "  [3d3d]:10 - EDIT3DS {30, 16}\n"
             "    [2]:4 - VERSION {36, 10}\n"
             "      --version=2\n"},
    TreeCase{"ArrayLargerThanItsChunk", Chunk(0x4D4D, Chunk(0x4110, U16(5) + Bytes(12, '\0')) + kKeyFramer),
             "[4d4d]:26 root {0, 32}\n"
             "  [4110]:14 - TRI_VERTEXLIST {6, 20}\n"
             "    #out of band array\n"
             "  [b000]:0 - KEY_FRAMER {26, 6}\n"},
    TreeCase{"FaceListOutOfBandWalksNoSubChunks",
             Chunk(0x4D4D, Chunk(0x4120, U16(9) + Bytes(8, '\0') + Chunk(0x4150, I32(1))) + kKeyFramer),
             "[4d4d]:32 root {0, 38}\n"
             "  [4120]:20 - TRI_FACELIST {6, 26}\n"
             "    #out of band array\n"
             "  [b000]:0 - KEY_FRAMER {32, 6}\n"},
    TreeCase{"NameWithoutTerminator", Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x4000, "ABCDEF")) + kKeyFramer),
             "[4d4d]:24 root {0, 30}\n"
             "  [3d3d]:12 - EDIT3DS {6, 18}\n"
             "    #[4000]: out of bound!\n"
             "  [b000]:0 - KEY_FRAMER {24, 6}\n"},
    TreeCase{"LightTooShortForItsPosition", Chunk(0x4D4D, Chunk(0x4600, Floats({1, 2})) + kKeyFramer),
             "[4d4d]:20 root {0, 26}\n"
             "  #[4600]: out of bound!\n"},
    // The fit's edges: a last child of exactly the bytes left in its parent fits, one of a byte
    // more does not; a counted array one byte short of its elements does not fit either.
    TreeCase{"ChildOfExactlyWhatIsLeft",
             Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x0002, I32(1)) + ChunkWithLength(0xB00A, 8, "xy")) + kKeyFramer),
             "[4d4d]:30 root {0, 36}\n"
             "  [3d3d]:18 - EDIT3DS {6, 24}\n"
             "    [2]:4 - VERSION {12, 10}\n"
             "      --version=1\n"
             "    [b00a]:2 - <unknown> {22, 8}\n"
             "  [b000]:0 - KEY_FRAMER {30, 6}\n"},
    TreeCase{"ChildOneByteLongerThanWhatIsLeft",
             Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x0002, I32(1)) + ChunkWithLength(0xB00A, 9, "xy")) + kKeyFramer),
             "[4d4d]:30 root {0, 36}\n"
             "  [3d3d]:18 - EDIT3DS {6, 24}\n"
             "    [2]:4 - VERSION {12, 10}\n"
             "      --version=1\n"
             "    #[b00a]: out of bound!\n"
             "  [b000]:0 - KEY_FRAMER {30, 6}\n"},
    TreeCase{"ArrayOneByteShort", Chunk(0x4D4D, Chunk(0x4110, U16(1) + Bytes(11, '\0')) + kKeyFramer),
             "[4d4d]:25 root {0, 31}\n"
             "  [4110]:13 - TRI_VERTEXLIST {6, 19}\n"
             "    #out of band array\n"
             "  [b000]:0 - KEY_FRAMER {25, 6}\n"}
));

// Faults of the original walk, each with the bytes that showed it.
INSTANTIATE_TEST_SUITE_P(MendedFaults, ReaderTree, testing::Values(
    // Was [10]:-2 - COLOR_FLOAT, then headers read from inside its own header.
    TreeCase{"ChunkShorterThanItsHeader",
             Chunk(0x4D4D, Chunk(0x3D3D, Header(0x0010, 4) + Chunk(0x0011, "abc") + Bytes(8, 'q'))),
             "[4d4d]:29 root {0, 35}\n"
             "  [3d3d]:23 - EDIT3DS {6, 29}\n"
             "    #[10]: out of bound!\n"},
    // Was [2]:-2 - VERSION with --version=5 taken from the next bytes.
    TreeCase{"VersionShorterThanItsValue", Chunk(0x4D4D, Header(0x0002, 4) + I32(5) + kKeyFramer),
             "[4d4d]:16 root {0, 22}\n"
             "  #[2]: out of bound!\n"},
    // Was --version read across the next chunk's header, which the root then read L bytes early.
    TreeCase{"VersionBodyTooShort", Chunk(0x4D4D, Chunk(0x0002, U16(5)) + kKeyFramer),
             "[4d4d]:14 root {0, 20}\n"
             "  #[2]: out of bound!\n"},
    // Was "ABCD" plus the byte 0x11, accepted with a record.
    TreeCase{"NameRunsIntoTheNextHeader",
             Chunk(0x4D4D, Chunk(0xAFFF, Chunk(0xA000, "ABCD") + Chunk(0xA010)) + kKeyFramer),
             "[4d4d]:28 root {0, 34}\n"
             "  [afff]:16 - MAT_BLOCK {6, 22}\n"
             "    #[a000]: out of bound!\n"
             "  [b000]:0 - KEY_FRAMER {28, 6}\n"},
    // Was reported as fitting: 1 vertex of 12 bytes in a body of 8.
    TreeCase{"ArrayEndsPastItsBody", Chunk(0x4D4D, Chunk(0x4110, U16(1) + Bytes(6, '\0')) + kKeyFramer),
             "[4d4d]:20 root {0, 26}\n"
             "  [4110]:8 - TRI_VERTEXLIST {6, 14}\n"
             "    #out of band array\n"
             "  [b000]:0 - KEY_FRAMER {20, 6}\n"},
    TreeCase{"ArrayCountOutsideTheBody", Chunk(0x4D4D, Chunk(0x4110, "\x01") + kKeyFramer),
             "[4d4d]:13 root {0, 19}\n"
             "  #[4110]: out of bound!\n"},
    // Was a second out-of-bound line from re-reading the same header at the root, then a "# slack"
    // past the end of the file.
    TreeCase{"ValueCutOffInsideAContainer",
             Bytes("\x4D\x4D\x64\x00\x00\x00\x3D\x3D\x10\x00\x00\x00\x02\x00\x0A\x00\x00\x00", 18),
             "[4d4d]:94 root {0, 100}\n"
             "  [3d3d]:10 - EDIT3DS {6, 16}\n"
             "    #[2]: out of bound!\n"},
    // Was a whole tree: every chunk fitted its parent, but the file ends 12 bytes before the end
    // of the root, inside the vertex list's elements (which are seeked over, never read).
    TreeCase{"FileCutInsideTheLastBody", ChunkWithLength(0x4D4D, 26, Header(0x4110, 20) + U16(1)),
             "[4d4d]:20 root {0, 26}\n"
             "  [4110]:14 - TRI_VERTEXLIST {6, 20}\n"
             "    --vertex[1]\n"
             "  # slack\n"},
    // A root that reaches past the file's end but whose walk already said "# slack" says it once.
    TreeCase{"RootPastTheEndSaysSlackOnce", ChunkWithLength(0x4D4D, 100, Chunk(0xB000)),
             "[4d4d]:94 root {0, 100}\n"
             "  [b000]:0 - KEY_FRAMER {6, 6}\n"
             "  # slack\n"},
    // Were a whole file: bytes after the root's end, which no line showed.
    TreeCase{"FewBytesAfterTheRoot", Chunk(0x4D4D, Chunk(0xB000)) + Bytes(3, '\0'),
             "[4d4d]:6 root {0, 12}\n"
             "  [b000]:0 - KEY_FRAMER {6, 6}\n"
             "# slack\n"},
    TreeCase{"ZerosAfterTheRoot", Chunk(0x4D4D, Chunk(0xB000)) + Bytes(37, '\0'),
             "[4d4d]:6 root {0, 12}\n"
             "  [b000]:0 - KEY_FRAMER {6, 6}\n"
             "# slack\n"},
    TreeCase{"TwoFilesJoined", Chunk(0x4D4D, Chunk(0xB000)) + Chunk(0x4D4D, Chunk(0x0002, I32(3))),
             "[4d4d]:6 root {0, 12}\n"
             "  [b000]:0 - KEY_FRAMER {6, 6}\n"
             "# slack\n"},
    // Was #[4600]: out of bound!, the position's first float read as a header.
    TreeCase{"LightWithSpotlight",
             Chunk(0x4D4D, Chunk(0x4600, Floats({0, 0, 5}) + Chunk(0x0010, Floats({1, 1, 1})) +
                                             Chunk(0x4610, Floats({0, 0, 0, 30, 45})))),
             "[4d4d]:62 root {0, 68}\n"
             "  [4600]:56 - LIGHT {6, 62}\n"
             "    [10]:12 - COLOR_FLOAT {24, 18}\n"
             "    [4610]:20 - SPOTLIGHT {42, 26}\n"}
));

// Every length field that cannot hold its own header is rejected the same way, for a leaf and
// for a container, and the parent's next sibling is read normally.
class ShortLength : public testing::TestWithParam<std::tuple<uint16_t, int32_t>> {};

TEST_P(ShortLength, IsOutOfBound)
{
    auto [id, length] = GetParam();
    Bytes file = Chunk(0x4D4D, Chunk(0xAFFF, Header(id, length) + Bytes(6, 'x')) + kKeyFramer);
    char label[32];
    std::snprintf(label, sizeof label, "#[%x]: out of bound!", id);
    EXPECT_EQ(LoadAndRender(file), std::string("[4d4d]:24 root {0, 30}\n"
                                               "  [afff]:12 - MAT_BLOCK {6, 18}\n"
                                               "    ") + label + "\n"
                                               "  [b000]:0 - KEY_FRAMER {24, 6}\n");
}

INSTANTIATE_TEST_SUITE_P(LeafAndContainer, ShortLength,
                         testing::Combine(testing::Values(uint16_t{0x0010}, uint16_t{0x3D3D}),
                                          testing::Values(INT32_MIN, -1, 0, 1, 4, 5)));

TEST(Reader, MissingFileAndDirectoryAreNotFound)
{
    char dir[] = "/tmp/kivrel-dir-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    for (std::string path : {std::string(dir) + "/missing.3ds", std::string(dir)}) {
        CItemTree tree;
        ChunkRecordArray records;
        CChunkReader().Load(path.c_str(), tree, records);
        EXPECT_EQ(RenderTree(tree, records), "file not found!\n") << path;
        EXPECT_EQ(records.GetSize(), 0);
    }
    rmdir(dir);
}

TEST(Reader, RecordsFollowTheOrderOfChunkItems)
{
    TempFile file(WorkedExample());
    CItemTree tree;
    ChunkRecordArray records;
    CChunkReader().Load(file.Path().c_str(), tree, records);
    ASSERT_EQ(records.GetSize(), 6);
    for (INT_PTR i = 1; i < records.GetSize(); ++i)
        EXPECT_LT(CItemTree::Index(records[i - 1].item), CItemTree::Index(records[i].item));
}

// A million containers, each holding the next: the walk needs no stack of its own depth and
// gives one item per level, each the only child of the one before.
TEST(Reader, DeepNesting)
{
    constexpr int depth = 1000000;
    Bytes file(6 * static_cast<size_t>(depth + 1), '\0');
    for (int level = 0; level <= depth; ++level) {
        const int32_t length = 6 * (depth + 1 - level);
        Bytes header = Header(level == 0 ? 0x4D4D : 0x3D3D, length);
        file.replace(6 * static_cast<size_t>(level), 6, header);
    }
    TempFile temp(file);
    CItemTree tree;
    ChunkRecordArray records;
    CChunkReader().Load(temp.Path().c_str(), tree, records);

    ASSERT_EQ(tree.GetCount(), static_cast<UINT>(depth + 1));
    ASSERT_EQ(records.GetSize(), depth + 1);
    HTREEITEM item = tree.GetRootItem();
    EXPECT_EQ(tree.GetItemTextView(item), "[4d4d]:" + std::to_string(6 * depth) + " root");
    for (int level = 1; level <= depth; ++level) {
        HTREEITEM child = tree.GetChildItem(item);
        ASSERT_NE(child, nullptr) << level;
        ASSERT_EQ(tree.GetNextSiblingItem(child), nullptr);
        const int32_t length = 6 * (depth + 1 - level);
        ASSERT_EQ(tree.GetItemTextView(child), "[3d3d]:" + std::to_string(length - 6) + " - EDIT3DS") << level;
        ASSERT_EQ(records[level].item, child);
        ASSERT_EQ(records[level].offset, 6 * level);
        ASSERT_EQ(records[level].size, length);
        item = child;
    }
    EXPECT_EQ(tree.GetChildItem(item), nullptr);
}

// Writes down what the walk hands on, one line each: a chunk's facts, a diagnostic's offset
// and reason.
class CFactSink : public CChunkSink {
public:
    void AddChunk(int, std::string_view label, const ChunkFacts& chunk) override
    {
        std::string line = std::string(label) + " = " + std::to_string(chunk.id) + " " + chunk.name;
        if (chunk.named)
            line += " '" + std::string(chunk.storedName) + "'";
        Add(line);
    }
    void AddDetail(int, std::string_view text, const PayloadFacts&) override { Add(std::string(text)); }
    void AddDiagnostic(int, std::string_view text, const DiagnosticFacts& facts) override
    {
        const std::string at = facts.offset == DiagnosticFacts::NO_OFFSET ? "" : " @" + std::to_string(facts.offset);
        Add(std::string(text) + at + ": " + std::string(facts.reason));
    }

    std::string lines;

private:
    void Add(const std::string& line) { lines += line + "\n"; }
};

std::string Facts(const Bytes& bytes)
{
    TempFile file(bytes);
    CFactSink sink;
    CChunkReader().Load(file.Path().c_str(), sink);
    return sink.lines;
}

// The same table rows as ReaderTree's, with the lines the sink wrote down as what is expected.
class ReaderFacts : public testing::TestWithParam<TreeCase> {};

TEST_P(ReaderFacts, SayWhatAndWhere)
{
    EXPECT_EQ(Facts(GetParam().bytes), GetParam().expected);
}

// Every diagnostic says where its fault lies (the offending header, where a header was
// expected, the array's count) and why, with the numbers.
INSTANTIATE_TEST_SUITE_P(Diagnostics, ReaderFacts, testing::Values(
    TreeCase{"Chunks", Chunk(0x4D4D, Chunk(0x4000, Name("Box")) + Chunk(0xB00A)),
             "[4d4d]:16 root = 19789 MAIN3DS\n"
             "[4000]:4 - EDIT_OBJECT - \"Box\" = 16384 EDIT_OBJECT 'Box'\n"
             "[b00a]:0 - <unknown> = 45066 <unknown>\n"},
    TreeCase{"Slack", ChunkWithLength(0x4D4D, 20, Chunk(0xB000) + Bytes("\x02\x00\x0A", 3)),
             "[4d4d]:14 root = 19789 MAIN3DS\n"
             "[b000]:0 - KEY_FRAMER = 45056 KEY_FRAMER\n"
             "# slack @15: the file ends at #F, 3 bytes into a chunk header inside [4d4d] MAIN3DS at #0: "
             "15 of its 20 bytes are there\n"},
    TreeCase{"SlackPastTheEnd", ChunkWithLength(0x4D4D, 40, Header(0x4110, 20) + U16(0)),
             "[4d4d]:34 root = 19789 MAIN3DS\n"
             "[4110]:14 - TRI_VERTEXLIST = 16656 TRI_VERTEXLIST\n"
             "--vertex[0]\n"
             "# slack @14: the file ends at #E, inside [4110] TRI_VERTEXLIST at #6: 8 of its 20 bytes are there\n"},
    TreeCase{"RootPastTheEnd", ChunkWithLength(0x4D4D, 26, Header(0x4110, 20) + U16(1)),
             "[4d4d]:20 root = 19789 MAIN3DS\n"
             "[4110]:14 - TRI_VERTEXLIST = 16656 TRI_VERTEXLIST\n"
             "--vertex[1]\n"
             "# slack @14: the file ends at #E, inside [4110] TRI_VERTEXLIST at #6: 8 of its 20 bytes are there, "
             "0 of its 1 vertex are whole\n"},
    TreeCase{"TooLong", Chunk(0x4D4D, Chunk(0x3D3D, Header(0x4000, 100) + Bytes(10, 'x'))),
             "[4d4d]:22 root = 19789 MAIN3DS\n"
             "[3d3d]:16 - EDIT3DS = 15677 EDIT3DS\n"
             "#[4000]: out of bound! @12: length 100 exceeds the 16 bytes left in its parent\n"},
    // A length field of 2^31 or more is that many bytes, not a negative count.
    TreeCase{"LengthOf2GiBOrMore", Chunk(0x4D4D, Header(0x0010, Wrap(0x90000000)) + Bytes(6, 'x')),
             "[4d4d]:12 root = 19789 MAIN3DS\n"
             "#[10]: out of bound! @6: length 2415919104 exceeds the 12 bytes left in its parent\n"},
    TreeCase{"RootOf2GiBCut", Header(0x4D4D, Wrap(0x80000000)) + Chunk(0xB000),
             "[4d4d]:2147483642 root = 19789 MAIN3DS\n"
             "[b000]:0 - KEY_FRAMER = 45056 KEY_FRAMER\n"
             "# slack @12: the file ends at #C, where a header is expected inside [4d4d] MAIN3DS at #0: "
             "12 of its 2147483648 bytes are there\n"},
    TreeCase{"TooShort", Chunk(0x4D4D, Header(0x0010, 4) + Bytes(6, 'x')),
             "[4d4d]:12 root = 19789 MAIN3DS\n"
             "#[10]: out of bound! @6: length 4 is shorter than the 6-byte header\n"},
    TreeCase{"VersionTooShort", Chunk(0x4D4D, Chunk(0x0002, U16(5))),
             "[4d4d]:8 root = 19789 MAIN3DS\n"
             "#[2]: out of bound! @6: a body of 2 bytes cannot hold the 4-byte version\n"},
    TreeCase{"VersionCutOff", ChunkWithLength(0x4D4D, 16, Header(0x0002, 10) + "\x03"),
             "[4d4d]:10 root = 19789 MAIN3DS\n"
             "#[2]: out of bound! @13: the file ends at #D, inside [2] VERSION at #6: 7 of its 10 bytes are there\n"},
    TreeCase{"ArrayCountOutsideTheBody", Chunk(0x4D4D, Chunk(0x4110, "\x01")),
             "[4d4d]:7 root = 19789 MAIN3DS\n"
             "#[4110]: out of bound! @6: a body of 1 byte cannot hold the 2-byte array count\n"},
    TreeCase{"ArrayCountCutOff", ChunkWithLength(0x4D4D, 16, Header(0x4110, 10) + "\x01"),
             "[4d4d]:10 root = 19789 MAIN3DS\n"
             "#[4110]: out of bound! @13: the file ends at #D, inside [4110] TRI_VERTEXLIST at #6: "
             "7 of its 10 bytes are there\n"},
    TreeCase{"OutOfBandArray", Chunk(0x4D4D, Chunk(0x4110, U16(5) + Bytes(12, '\0'))),
             "[4d4d]:20 root = 19789 MAIN3DS\n"
             "[4110]:14 - TRI_VERTEXLIST = 16656 TRI_VERTEXLIST\n"
             "#out of band array @12: 5 elements of 12 bytes do not fit in the 12 bytes after the count\n"},
    TreeCase{"NameWithoutZero", Chunk(0x4D4D, Chunk(0xA000, "ABCD")),
             "[4d4d]:10 root = 19789 MAIN3DS\n"
             "#[a000]: out of bound! @6: the name has no 0 before the end of its body\n"},
    TreeCase{"NameCutOff", ChunkWithLength(0x4D4D, 20, Header(0x4000, 14) + "Bo"),
             "[4d4d]:14 root = 19789 MAIN3DS\n"
             "#[4000]: out of bound! @14: the file ends at #E, inside [4000] EDIT_OBJECT at #6: "
             "8 of its 14 bytes are there\n"},
    TreeCase{"LightTooShort", Chunk(0x4D4D, Chunk(0x4600, Floats({1, 2}))),
             "[4d4d]:14 root = 19789 MAIN3DS\n"
             "#[4600]: out of bound! @6: a body of 8 bytes cannot hold the 12-byte position\n"},
    TreeCase{"EmptyFile", "", "unknown format: [0] @0: the file is empty\n"},
    TreeCase{"ShortFile", "\x4D\x4D\x06",
             "unknown format: [4d4d] @3: the file ends at #3, inside the root's 6-byte header: 3 of its 6 bytes are there\n"},
    TreeCase{"OneOtherByte", "\x50", "unknown format: [50] @1: the file holds 1 byte, fewer than a 6-byte header\n"},
    TreeCase{"NotA3dsFile", Bytes("PK\x03\x04\x14\x00\x00\x00", 8),
             "unknown format: [4b50] @0: the first chunk's id is 4b50, not the 4d4d of a 3DS file\n"}
));

// A file that ends early: its one line lies where the bytes stop and names the deepest chunk
// that the end cuts, with how much of it is there.
INSTANTIATE_TEST_SUITE_P(FileEnd, ReaderFacts, testing::Values(
    TreeCase{"InsideALeafsBody", ChunkWithLength(0x4D4D, 36, Header(0x4700, 30) + Bytes(10, 'c')),
             "[4d4d]:30 root = 19789 MAIN3DS\n"
             "[4700]:24 - CAMERA = 18176 CAMERA\n"
             "# slack @22: the file ends at #16, inside [4700] CAMERA at #6: 16 of its 30 bytes are there\n"},
    TreeCase{"InsideACountedArray", Chunk(0x4D4D, Chunk(0x4140, Array(4, 8))).substr(0, 33),
             "[4d4d]:40 root = 19789 MAIN3DS\n"
             "[4140]:34 - TRI_MAPPINGCOORS = 16704 TRI_MAPPINGCOORS\n"
             "--mapcoors[4]\n"
             "# slack @33: the file ends at #21, inside [4140] TRI_MAPPINGCOORS at #6: 27 of its 40 bytes are there, "
             "2 of its 4 mapping coordinates are whole\n"},
    TreeCase{"InsideAFaceListsFaces", Chunk(0x4D4D, Chunk(0x4120, Array(3, 8) + Chunk(0x4150, I32(1)))).substr(0, 23),
             "[4d4d]:42 root = 19789 MAIN3DS\n"
             "[4120]:36 - TRI_FACELIST = 16672 TRI_FACELIST\n"
             "--facelist[3]\n"
             "# slack @23: the file ends at #17, inside [4120] TRI_FACELIST at #6: 17 of its 42 bytes are there, "
             "1 of its 3 faces is whole\n"},
    TreeCase{"InsideAContainersName", ChunkWithLength(0x4D4D, 30, Header(0x4000, 24) + "Bo"),
             "[4d4d]:24 root = 19789 MAIN3DS\n"
             "#[4000]: out of bound! @14: the file ends at #E, inside [4000] EDIT_OBJECT at #6: "
             "8 of its 24 bytes are there\n"},
    TreeCase{"BetweenTwoChunks", ChunkWithLength(0x4D4D, 40, ChunkWithLength(0x3D3D, 34, Chunk(0x0002, I32(3)))),
             "[4d4d]:34 root = 19789 MAIN3DS\n"
             "[3d3d]:28 - EDIT3DS = 15677 EDIT3DS\n"
             "[2]:4 - VERSION = 2 VERSION\n"
             "--version=3\n"
             "# slack @22: the file ends at #16, where a header is expected inside [3d3d] EDIT3DS at #6: "
             "16 of its 34 bytes are there\n"},
    // A 3-deep nesting cut at each depth: in the innermost leaf, in its parent's next header, and
    // where the outermost container's next child would begin.
    TreeCase{"InTheThirdLevel", Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0xAFFF, Chunk(0xA010, Chunk(0x0011, "rgb")))
                                                               + Chunk(0xB000))).substr(0, 30),
             "[4d4d]:33 root = 19789 MAIN3DS\n"
             "[3d3d]:27 - EDIT3DS = 15677 EDIT3DS\n"
             "[afff]:15 - MAT_BLOCK = 45055 MAT_BLOCK\n"
             "[a010]:9 - COLOR_AMBIENT = 40976 COLOR_AMBIENT\n"
             "[11]:3 - COLOR_24 = 17 COLOR_24\n"
             "# slack @30: the file ends at #1E, inside [11] COLOR_24 at #18: 6 of its 9 bytes are there\n"},
    TreeCase{"InTheSecondLevel", Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0xAFFF, Chunk(0xA010, Chunk(0x0011, "rgb")) +
                                                                           Chunk(0xA020)))).substr(0, 36),
             "[4d4d]:33 root = 19789 MAIN3DS\n"
             "[3d3d]:27 - EDIT3DS = 15677 EDIT3DS\n"
             "[afff]:21 - MAT_BLOCK = 45055 MAT_BLOCK\n"
             "[a010]:9 - COLOR_AMBIENT = 40976 COLOR_AMBIENT\n"
             "[11]:3 - COLOR_24 = 17 COLOR_24\n"
             "# slack @36: the file ends at #24, 3 bytes into a chunk header inside [afff] MAT_BLOCK at #C: "
             "24 of its 27 bytes are there\n"},
    TreeCase{"InTheFirstLevel", Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0xAFFF, Chunk(0xA010, Chunk(0x0011, "rgb"))) +
                                                   Chunk(0xB000))).substr(0, 38),
             "[4d4d]:33 root = 19789 MAIN3DS\n"
             "[3d3d]:27 - EDIT3DS = 15677 EDIT3DS\n"
             "[afff]:15 - MAT_BLOCK = 45055 MAT_BLOCK\n"
             "[a010]:9 - COLOR_AMBIENT = 40976 COLOR_AMBIENT\n"
             "[11]:3 - COLOR_24 = 17 COLOR_24\n"
             "# slack @38: the file ends at #26, 5 bytes into a chunk header inside [3d3d] EDIT3DS at #6: "
             "32 of its 33 bytes are there\n"}
));

// Bytes after the root's end, at the top level, after the root's tree.
INSTANTIATE_TEST_SUITE_P(AfterTheRoot, ReaderFacts, testing::Values(
    TreeCase{"OneByte", Chunk(0x4D4D) + Bytes(1, '\0'),
             "[4d4d]:0 root = 19789 MAIN3DS\n"
             "# slack @6: 1 byte follows the root's end\n"},
    TreeCase{"FewerThanAHeader", Chunk(0x4D4D, Chunk(0xB000)) + Bytes(5, '\0'),
             "[4d4d]:6 root = 19789 MAIN3DS\n"
             "[b000]:0 - KEY_FRAMER = 45056 KEY_FRAMER\n"
             "# slack @12: 5 bytes follow the root's end\n"},
    TreeCase{"Zeros", Chunk(0x4D4D, Chunk(0xB000)) + Bytes(37, '\0'),
             "[4d4d]:6 root = 19789 MAIN3DS\n"
             "[b000]:0 - KEY_FRAMER = 45056 KEY_FRAMER\n"
             "# slack @12: 37 bytes follow the root's end\n"},
    TreeCase{"AnotherRoot", Chunk(0x4D4D, Chunk(0xB000)) + Chunk(0x4D4D, Chunk(0x0002, I32(3))),
             "[4d4d]:6 root = 19789 MAIN3DS\n"
             "[b000]:0 - KEY_FRAMER = 45056 KEY_FRAMER\n"
             "# slack @12: 16 bytes follow the root's end; another 3DS root of length 16 begins there\n"},
    TreeCase{"ARootTooLongForWhatFollows", Chunk(0x4D4D) + ChunkWithLength(0x4D4D, 99, ""),
             "[4d4d]:0 root = 19789 MAIN3DS\n"
             "# slack @6: 6 bytes follow the root's end\n"}
));

// The process's own memory reads as a file whose first page is not there: the system says EIO,
// which is a fault of its own and not the end of an empty file.
TEST(Reader, AReadErrorIsNotTheEndOfTheFile)
{
    CFactSink sink;
    CChunkReader().Load("/proc/self/mem", sink);
    EXPECT_EQ(sink.lines, "read error: Input/output error @0: Input/output error\n");
}

TEST(Reader, OpenFailuresGiveTheSystemsReason)
{
    char dir[] = "/tmp/kivrel-dir-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    CFactSink missing, directory;
    CChunkReader().Load((std::string(dir) + "/missing.3ds").c_str(), missing);
    CChunkReader().Load(dir, directory);
    EXPECT_EQ(missing.lines, "file not found!: No such file or directory\n");
    EXPECT_EQ(directory.lines, "file not found!: Is a directory\n");
    rmdir(dir);
}

// Writes down the scope of every chunk as the sink contract hands it on, "open" with its depth,
// id, offset, size and label and "close" with its depth, and how many came as one plain leaf.
class CScopeSink : public CChunkSink {
public:
    explicit CScopeSink(bool ownLabels = false, long refuseAfter = -1) : m_ownLabels(ownLabels), m_refuseAfter(refuseAfter) {}

    void AddChunk(int depth, std::string_view label, const ChunkFacts& chunk) override
    {
        events += "open " + std::to_string(depth) + " " + std::to_string(chunk.id) + " @" + std::to_string(chunk.offset) +
                  " " + std::to_string(chunk.size) + " '" + std::string(label) + "' rest " + std::to_string(chunk.rest) + "\n";
        if (m_refuseAfter >= 0 && ++m_chunks > m_refuseAfter)
            Refuse(REFUSAL_OUTPUT);
    }
    void AddPlainLeaf(int depth, std::string_view label, const ChunkFacts& chunk) override
    {
        ++plainLeaves;
        CChunkSink::AddPlainLeaf(depth, label, chunk);
    }
    void EndChunk(int depth) override { events += "close " + std::to_string(depth) + "\n"; }
    void AddDetail(int depth, std::string_view text, const PayloadFacts&) override
    {
        events += "detail " + std::to_string(depth) + " " + std::string(text) + "\n";
    }
    void AddDiagnostic(int depth, std::string_view text, const DiagnosticFacts& facts) override
    {
        events += "diagnostic " + std::to_string(depth) + " " + std::string(text) + " @" + std::to_string(facts.offset) +
                  ": " + std::string(facts.reason) + "\n";
    }
    bool WritesChunkLabels() const override { return m_ownLabels; }

    std::string events;
    long plainLeaves = 0;

private:
    bool m_ownLabels;
    long m_refuseAfter;
    long m_chunks = 0;
};

// Where two long event lists part, with a line of each around it: a whole-text comparison of
// tens of thousands of lines would cost the test framework more than the walk.
std::string FirstDifference(const std::string& got, const std::string& expected)
{
    if (got == expected)
        return "";
    size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    const size_t line = got.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = line == std::string::npos ? 0 : line + 1;
    return "at byte " + std::to_string(at) + ": got\n" + got.substr(from, 240) + "\nexpected\n" + expected.substr(from, 240);
}

// A chunk's open line; its rest is past its header unless a payload comes first.
std::string OpenLine(int depth, int id, long offset, long size, const std::string& label, long payload = 0)
{
    return "open " + std::to_string(depth) + " " + std::to_string(id) + " @" + std::to_string(offset) + " " +
           std::to_string(size) + " '" + label + "' rest " + std::to_string(offset + 6 + payload) + "\n";
}

// Runs of plain leaves long enough to cross the stream's windows, a header straddling each
// window's end, broken by every other kind of chunk: each leaf opens and closes in its place,
// with its offset, and the walk goes on with the chunk that ends the run.
TEST(Reader, PlainLeavesInRunsAcrossWindows)
{
    constexpr int RUN = 40000;
    Bytes leaves;
    for (int i = 0; i < RUN; ++i)
        leaves += Chunk(0x0010);
    const Bytes tail = Chunk(0x0010, Floats({1, 2, 3})) + Chunk(0x0002, I32(3)) + Chunk(0x3D3D, leaves) +
                       Chunk(0xB00A, "xyz") + ChunkWithLength(0x0010, 64, "");
    TempFile file(Chunk(0x4D4D, leaves + tail));
    CScopeSink sink;
    CChunkReader().Load(file.Path().c_str(), sink);

    const long rootSize = 6 + static_cast<long>(leaves.size() + tail.size());
    std::string expected = OpenLine(0, 0x4D4D, 0, rootSize, "[4d4d]:" + std::to_string(rootSize - 6) + " root");
    long at = 6;
    for (int i = 0; i < RUN; ++i, at += 6)
        expected += OpenLine(1, 0x10, at, 6, "[10]:0 - COLOR_FLOAT") + "close 1\n";
    expected += OpenLine(1, 0x10, at, 18, "[10]:12 - COLOR_FLOAT") + "close 1\n";
    at += 18;
    expected += OpenLine(1, 2, at, 10, "[2]:4 - VERSION", 4) + "detail 2 --version=3\nclose 1\n";
    at += 10;
    expected += OpenLine(1, 0x3D3D, at, 6 + static_cast<long>(leaves.size()),
                         "[3d3d]:" + std::to_string(leaves.size()) + " - EDIT3DS");
    at += 6;
    for (int i = 0; i < RUN; ++i, at += 6)
        expected += OpenLine(2, 0x10, at, 6, "[10]:0 - COLOR_FLOAT") + "close 2\n";
    expected += "close 1\n" + OpenLine(1, 0xB00A, at, 9, "[b00a]:3 - <unknown>") + "close 1\n";
    at += 9;
    expected += "diagnostic 1 #[10]: out of bound! @" + std::to_string(at) + ": length 64 exceeds the 6 bytes left in its parent\n";
    expected += "close 0\n";
    EXPECT_EQ(FirstDifference(sink.events, expected), "");
    // Both runs, and the leaf with a body, passed as plain leaves, but for the few whose headers
    // straddle a window's end, which the stream reads whole.
    EXPECT_GE(sink.plainLeaves, 2 * RUN - 8);
    EXPECT_LE(sink.plainLeaves, 2 * RUN + 2);
}

// A sink that refuses in the middle of a run of plain leaves gets no line after, and every
// chunk opened is closed.
TEST(Reader, ARefusalInARunOfPlainLeavesEndsTheWalk)
{
    Bytes leaves;
    for (int i = 0; i < 30000; ++i)
        leaves += Chunk(0x0010);
    TempFile file(Chunk(0x4D4D, Chunk(0x3D3D, leaves)));
    for (long after : {2L, 20000L}) {
        CScopeSink sink(false, after);
        CChunkReader().Load(file.Path().c_str(), sink);
        const std::string last = OpenLine(2, 0x10, 12 + 6 * (after - 2), 6, "[10]:0 - COLOR_FLOAT");
        ASSERT_GE(sink.events.size(), last.size());
        EXPECT_TRUE(sink.events.ends_with(last + "close 2\nclose 1\nclose 0\n")) << "refused after " << after;
    }
}

// A sink that writes its chunks' labels from their facts gets none from the walk, but for the
// root's and a named chunk's, which the facts do not make.
TEST(Reader, ASinkThatWritesLabelsGetsOnlyTheRootsAndTheNamedOnes)
{
    TempFile file(Chunk(0x4D4D, Chunk(0x0002, I32(3)) +
                                    Chunk(0x3D3D, Chunk(0x4000, Name("Box") + Chunk(0x4100)) + Chunk(0x0010)) +
                                    Chunk(0xB00A, "xyz")));
    CScopeSink sink(true);
    CChunkReader().Load(file.Path().c_str(), sink);
    EXPECT_EQ(sink.events, OpenLine(0, 0x4D4D, 0, 53, "[4d4d]:47 root") +
                               OpenLine(1, 2, 6, 10, "", 4) + "detail 2 --version=3\nclose 1\n" +
                               OpenLine(1, 0x3D3D, 16, 28, "") +
                               "open 2 16384 @22 16 '[4000]:10 - EDIT_OBJECT - \"Box\"' rest 32\n" +
                               OpenLine(3, 0x4100, 32, 6, "") + "close 3\nclose 2\n" +
                               OpenLine(2, 0x10, 38, 6, "") + "close 2\nclose 1\n" +
                               OpenLine(1, 0xB00A, 44, 9, "") + "close 1\nclose 0\n");
}

// Under a ceiling on what the item store and the records may hold, the load stops cleanly:
// what was read stays, each chunk item with its record, and "# out of memory" closes the root.
TEST(Reader, OutOfMemoryEndsTheRootCleanly)
{
    Bytes body;
    for (int i = 0; i < 400000; ++i)
        body += Chunk(0x0010);
    TempFile file(Chunk(0x4D4D, Chunk(0x3D3D, body)));
    for (size_t limit : {size_t{0}, size_t{4} << 20}) {
        CItemTree tree;
        ChunkRecordArray records;
        array_memory::SetLimit(array_memory::GetHeld() + limit);
        CChunkReader().Load(file.Path().c_str(), tree, records);
        array_memory::SetLimit(0);

        HTREEITEM root = tree.GetRootItem();
        ASSERT_NE(root, nullptr);
        if (limit == 0) {
            // Not even the root fits: the line stands alone.
            EXPECT_EQ(tree.GetCount(), 1u);
            EXPECT_EQ(tree.GetItemTextView(root), "# out of memory");
            EXPECT_EQ(records.GetSize(), 0);
            continue;
        }
        HTREEITEM editor = tree.GetChildItem(root);
        HTREEITEM last = tree.GetNextSiblingItem(editor);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(tree.GetItemTextView(last), "# out of memory");
        EXPECT_EQ(tree.GetNextSiblingItem(last), nullptr);
        const UINT chunks = tree.GetCount() - 1;
        EXPECT_GT(chunks, 10000u);
        EXPECT_LT(chunks, 400002u);
        ASSERT_EQ(records.GetSize(), static_cast<INT_PTR>(chunks));
        for (INT_PTR i = 0; i < records.GetSize(); ++i)
            ASSERT_EQ(records[i].item, CItemTree::Handle(static_cast<UINT>(i + 1)));
        EXPECT_EQ(records[chunks - 1].offset, 12 + 6 * static_cast<LONGLONG>(chunks - 3));
    }
}

// The address space this process holds now, from the kernel's account of it.
size_t AddressSpace()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoul(line.substr(7)) << 10;
    return 0;
}

// A name as long as the file allows: the walk holds it once and the store once more, and where
// not even that fits the walk ends with "# out of memory" instead of failing. Each load runs in
// a child under a real ceiling on its address space.
TEST(Reader, ALongNameCostsAtMostTwiceItsLength)
{
    if (UnderAddressSanitizer())
        GTEST_SKIP() << "the sanitizer's shadow memory takes more address space than any ceiling leaves";
    const size_t length = size_t{64} << 20;
    TempFile file(Chunk(0x4D4D, Chunk(0x4000, Name(std::string(length, 'n'))) + kKeyFramer));
    // 0: the whole tree; 2: it ends with "# out of memory" where the object would be.
    for (const auto& [room, expected] : {std::pair{2 * length + (size_t{16} << 20), 0}, std::pair{length, 2}}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit limit{AddressSpace() + room, AddressSpace() + room};
            setrlimit(RLIMIT_AS, &limit);
            CItemTree tree;
            ChunkRecordArray records;
            CChunkReader().Load(file.Path().c_str(), tree, records);
            HTREEITEM object = tree.GetChildItem(tree.GetRootItem());
            if (!object)
                _exit(3);
            if (tree.GetItemTextView(object) == "# out of memory")
                _exit(tree.GetNextSiblingItem(object) ? 4 : 2);
            HTREEITEM next = tree.GetNextSiblingItem(object);
            const std::string head = "[4000]:" + std::to_string(length + 1) + " - EDIT_OBJECT - \"";
            _exit(tree.GetItemTextView(object).size() == head.size() + length + 1 && next &&
                          tree.GetItemTextView(next) == "[b000]:0 - KEY_FRAMER" ? 0 : 5);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the load died of signal " << WTERMSIG(status) << " with room " << room;
        EXPECT_EQ(WEXITSTATUS(status), expected) << "with room " << room;
    }
}

} // namespace
