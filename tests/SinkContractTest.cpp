// What every sink relies on of the walk: each chunk opened is closed, innermost first, also when
// the walk ends early; every line stands inside the chunks open at the time; a body handed on is
// the chunk's own bytes; a sink that reads bodies changes nothing of what the walk finds; and a
// diagnostic's facts say what lies at its place, so that no sink reads the file again.
#include "reader/BodyReader.h"
#include "reader/ChunkBytes.h"
#include "reader/ChunkReader.h"
#include "reader/ChunkSink.h"
#include "reader/ChunkVocabulary.h"

#include "tests/support/ChunkWriter.h"
#include "tests/support/DamagedFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace fixture;

namespace {

// Records every call as a line and fails the test at the first call that breaks the contract.
class CContractSink final : public CChunkSink {
public:
    CContractSink(const Bytes& file, bool bodies) : m_file(file), m_bodies(bodies) {}

    void AddChunk(int depth, std::string_view label, const ChunkFacts& chunk) override
    {
        EXPECT_EQ(depth, Open()) << "a chunk opens inside the chunks open now";
        m_open.push_back(chunk);
        Line("chunk " + std::to_string(depth) + " " + std::string(label));
    }
    void EndChunk(int depth) override
    {
        ASSERT_FALSE(m_open.empty()) << "a close with no chunk open";
        EXPECT_EQ(depth, Open() - 1) << "the innermost chunk closes first";
        m_open.pop_back();
        Line("end " + std::to_string(depth));
    }
    void AddDetail(int depth, std::string_view text, const PayloadFacts&) override
    {
        EXPECT_EQ(depth, Open());
        EXPECT_GT(depth, 0) << "a detail line belongs to its chunk";
        Line("detail " + std::to_string(depth) + " " + std::string(text));
    }
    void AddDiagnostic(int depth, std::string_view text, const DiagnosticFacts& facts) override
    {
        EXPECT_EQ(depth, Open()) << text;
        if (facts.cause == CAUSE_STRUCTURE) {
            // The chunk that does not fit, as its header stands in the file.
            const DiagnosticFacts::Chunk& chunk = facts.chunk;
            EXPECT_GE(chunk.offset, 0) << text;
            if (chunk.offset >= 0 && static_cast<size_t>(chunk.offset) + HEADER_SIZE <= m_file.size()) {
                const BYTE* header = reinterpret_cast<const BYTE*>(m_file.data()) + chunk.offset;
                EXPECT_EQ(chunk.id, ReadWord(header)) << text;
                EXPECT_EQ(chunk.length, ReadLong(header + 2)) << text;
            }
            if (text != "#out of band array") {
                EXPECT_EQ(chunk.offset, facts.offset) << text;
            }
        }
        if (facts.cause == CAUSE_TRAILING) {
            EXPECT_EQ(facts.trailing, static_cast<LONGLONG>(m_file.size()) - facts.offset);
            EXPECT_EQ(text, "# slack");
        }
        Line("diagnostic " + std::to_string(depth) + " " + std::string(text) + " (" + std::string(facts.reason) + ")");
    }
    void End(LONGLONG) override
    {
        EXPECT_TRUE(m_open.empty()) << "every chunk is closed before the end";
        Line("end of file");
    }
    bool WantsBodies() const override { return m_bodies; }
    void AddBody(int depth, const ChunkFacts& chunk, CBodyReader& body) override
    {
        EXPECT_EQ(depth, Open());
        ASSERT_FALSE(m_open.empty());
        EXPECT_EQ(chunk.offset, m_open.back().offset) << "the body is the open chunk's";
        const bool container = IsContainerChunk(chunk.id);
        EXPECT_EQ(body.Start(), chunk.offset + HEADER_SIZE);
        EXPECT_EQ(body.End(), container ? chunk.rest : chunk.offset + chunk.size);
        EXPECT_EQ(body.Tell(), body.Start());
        // All of it, in two reads, is the file's bytes there, up to where the file ends.
        std::string got(static_cast<size_t>(body.Left()) + 1, '\0');
        const size_t half = got.size() / 2;
        const size_t first = body.Read(got.data(), half);
        const size_t second = first == half ? body.Read(got.data() + half, got.size() - half) : 0;
        got.resize(first + second);
        const size_t from = static_cast<size_t>(body.Start());
        const size_t there = from < m_file.size() ? m_file.size() - from : 0;
        const size_t whole = static_cast<size_t>(body.End() - body.Start());
        EXPECT_EQ(got, m_file.substr(std::min(from, m_file.size()), std::min(whole, there)));
        EXPECT_EQ(body.Left(), static_cast<LONGLONG>(whole - got.size())) << "what the file lacks is left";
    }

    std::string lines;

private:
    int Open() const { return static_cast<int>(m_open.size()); }
    void Line(const std::string& line) { lines += line + "\n"; }

    const Bytes& m_file;
    bool m_bodies;
    std::vector<ChunkFacts> m_open;
};

std::string Walk(const Bytes& bytes, bool bodies)
{
    TempFile file(bytes);
    CContractSink sink(bytes, bodies);
    CChunkReader().Load(file.Path().c_str(), sink);
    return sink.lines;
}

TEST(SinkContract, HoldsOnGeneratedFiles)
{
    for (unsigned seed = 1; seed <= 2000; ++seed) {
        const Bytes bytes = CDamagedFiles(seed).File();
        const std::string plain = Walk(bytes, false);
        ASSERT_FALSE(testing::Test::HasFailure()) << "seed " << seed;
        // Reading every body changes nothing of the walk.
        ASSERT_EQ(Walk(bytes, true), plain) << "seed " << seed;
    }
}

// What a sink is told of each chunk, whether it wants labels built, writes them itself or wants
// none: the walk takes the cheaper ways where no label is to be built (a container with nothing
// before its sub-chunks goes straight down), and those must find what the others find. The sink
// may refuse at its refuseAt-th chunk, as a printer whose output failed does.
class CFactsSink final : public CChunkSink {
public:
    enum Labels { BUILT, WRITTEN, NONE };
    CFactsSink(Labels labels, int refuseAt) : m_labels(labels), m_refuseAt(refuseAt) {}

    void AddChunk(int depth, std::string_view label, const ChunkFacts& chunk) override
    {
        Facts("chunk", depth, chunk);
        // The sink that writes its own labels gets those of the root and of the chunks with a
        // stored name alone; the one that wants none, none.
        EXPECT_EQ(label.empty(), m_labels == NONE || (m_labels == WRITTEN && depth > 0 && !chunk.named)) << label;
        if (++m_chunks == m_refuseAt)
            Refuse(REFUSAL_OUTPUT);
    }
    void AddPlainLeaf(int depth, std::string_view label, const ChunkFacts& chunk) override
    {
        AddChunk(depth, label, chunk);
        lines += "end " + std::to_string(depth) + "\n";
    }
    void EndChunk(int depth) override { lines += "end " + std::to_string(depth) + "\n"; }
    void AddDetail(int depth, std::string_view text, const PayloadFacts&) override
    {
        lines += "detail " + std::to_string(depth) + " " + std::string(text) + "\n";
    }
    void AddDiagnostic(int depth, std::string_view text, const DiagnosticFacts& facts) override
    {
        lines += "diagnostic " + std::to_string(depth) + " " + std::string(text) + " (" + std::string(facts.reason) +
                 ") " + std::to_string(facts.offset) + " " + std::to_string(facts.chunk.offset) + "\n";
    }
    void End(LONGLONG size) override { lines += "end of file " + std::to_string(size) + "\n"; }
    bool WantsLabels() const override { return m_labels != NONE; }
    bool WritesChunkLabels() const override { return m_labels == WRITTEN; }

    std::string lines;

private:
    void Facts(const char* what, int depth, const ChunkFacts& chunk)
    {
        lines += std::string(what) + " " + std::to_string(depth) + " " + std::to_string(chunk.id) + " " + chunk.name +
                 " " + std::to_string(chunk.offset) + " " + std::to_string(chunk.size) + " " +
                 std::to_string(chunk.rest) + " " + (chunk.named ? "named " : "") +
                 std::to_string(chunk.payload.kind) + "\n";
    }

    Labels m_labels;
    int m_refuseAt;
    int m_chunks = 0;
};

std::string WalkFacts(const Bytes& bytes, CFactsSink::Labels labels, int refuseAt)
{
    TempFile file(bytes);
    CFactsSink sink(labels, refuseAt);
    CChunkReader().Load(file.Path().c_str(), sink);
    return sink.lines;
}

TEST(SinkContract, LabelsOrNoneTheWalkFindsTheSame)
{
    for (unsigned seed = 1; seed <= 2000; ++seed) {
        const Bytes bytes = CDamagedFiles(seed).File();
        // Every file walked whole, and one in three refused at one of its first chunks.
        const int refuseAt = seed % 3 == 0 ? static_cast<int>(seed / 3 % 12) + 1 : 0;
        const std::string built = WalkFacts(bytes, CFactsSink::BUILT, refuseAt);
        ASSERT_FALSE(testing::Test::HasFailure()) << "seed " << seed;
        ASSERT_EQ(WalkFacts(bytes, CFactsSink::WRITTEN, refuseAt), built) << "seed " << seed;
        ASSERT_EQ(WalkFacts(bytes, CFactsSink::NONE, refuseAt), built) << "seed " << seed;
    }
    // Containers nested deeper than a window reaches, cut short and refused in the middle.
    constexpr int LEVELS = 50000;
    const Bytes inner = Chunk(0xB000, Chunk(0xB008));
    Bytes deep = Header(0x4D4D, static_cast<LONG>(6 * (LEVELS + 1) + inner.size()));
    for (int level = 0; level < LEVELS; ++level)
        deep += Header(level % 2 ? 0x3D3D : 0xAFFF, static_cast<LONG>(6 * (LEVELS - level) + inner.size()));
    deep += inner;
    for (const size_t cut : {deep.size(), deep.size() / 2 + 1, size_t{70000}}) {
        const Bytes file = deep.substr(0, cut);
        for (const int refuseAt : {0, 30000}) {
            const std::string built = WalkFacts(file, CFactsSink::BUILT, refuseAt);
            EXPECT_EQ(WalkFacts(file, CFactsSink::WRITTEN, refuseAt), built) << cut << " " << refuseAt;
            EXPECT_EQ(WalkFacts(file, CFactsSink::NONE, refuseAt), built) << cut << " " << refuseAt;
        }
    }
}

// The scopes of a small file, the early ends included: a chunk that does not fit closes its
// parent, a file that ends closes every chunk, and the root closes after the last line inside it.
struct ScopeCase {
    const char* name;
    Bytes bytes;
    const char* expected;
};

void PrintTo(const ScopeCase& c, std::ostream* os) { *os << c.name; }

class SinkScopes : public testing::TestWithParam<ScopeCase> {};

TEST_P(SinkScopes, OpenAndClose)
{
    EXPECT_EQ(Walk(GetParam().bytes, true), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(SinkContract, SinkScopes, testing::Values(
    ScopeCase{"Nested", Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x4000, Name("Box"))) + Chunk(0x0002, I32(3))),
              "chunk 0 [4d4d]:26 root\n"
              "chunk 1 [3d3d]:10 - EDIT3DS\n"
              "chunk 2 [4000]:4 - EDIT_OBJECT - \"Box\"\n"
              "end 2\n"
              "end 1\n"
              "chunk 1 [2]:4 - VERSION\n"
              "detail 2 --version=3\n"
              "end 1\n"
              "end 0\n"
              "end of file\n"},
    ScopeCase{"OutOfBound", Chunk(0x4D4D, Chunk(0x3D3D, Header(0x4000, 100) + Bytes(10, 'x')) + Chunk(0xB000)),
              "chunk 0 [4d4d]:28 root\n"
              "chunk 1 [3d3d]:16 - EDIT3DS\n"
              "diagnostic 2 #[4000]: out of bound! (length 100 exceeds the 16 bytes left in its parent)\n"
              "end 1\n"
              "chunk 1 [b000]:0 - KEY_FRAMER\n"
              "end 1\n"
              "end 0\n"
              "end of file\n"},
    ScopeCase{"CutBetweenChunks",
              Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0xAFFF, Chunk(0xA000, Name("Red")) + Chunk(0xA010)))).substr(0, 28),
              "chunk 0 [4d4d]:28 root\n"
              "chunk 1 [3d3d]:22 - EDIT3DS\n"
              "chunk 2 [afff]:16 - MAT_BLOCK\n"
              "chunk 3 [a000]:4 - MAT_NAME - \"Red\"\n"
              "end 3\n"
              "diagnostic 3 # slack (the file ends at #1C, where a header is expected inside [afff] MAT_BLOCK at #C: "
              "16 of its 22 bytes are there)\n"
              "end 2\n"
              "end 1\n"
              "end 0\n"
              "end of file\n"},
    ScopeCase{"CutInAName", Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0xAFFF, Chunk(0xA000, Name("Red"))))).substr(0, 24),
              "chunk 0 [4d4d]:22 root\n"
              "chunk 1 [3d3d]:16 - EDIT3DS\n"
              "chunk 2 [afff]:10 - MAT_BLOCK\n"
              "diagnostic 3 #[a000]: out of bound! (the file ends at #18, inside [a000] MAT_NAME at #12: "
              "6 of its 10 bytes are there)\n"
              "end 2\n"
              "end 1\n"
              "end 0\n"
              "end of file\n"},
    ScopeCase{"Trailing", Chunk(0x4D4D) + Chunk(0x4D4D, Chunk(0xB000)),
              "chunk 0 [4d4d]:0 root\n"
              "end 0\n"
              "diagnostic 0 # slack (12 bytes follow the root's end; another 3DS root of length 12 begins there)\n"
              "end of file\n"},
    ScopeCase{"NoRoot", Bytes("PK\x03\x04\x14\x00", 6),
              "diagnostic 0 unknown format: [4b50] (the first chunk's id is 4b50, not the 4d4d of a 3DS file)\n"
              "end of file\n"}
));

// The facts of bytes after the root: how many, and the length of a root that begins there.
TEST(SinkContract, TrailingFactsCarryTheSecondRoot)
{
    struct CTrailing final : CChunkSink {
        void AddChunk(int, std::string_view, const ChunkFacts&) override {}
        void AddDetail(int, std::string_view, const PayloadFacts&) override {}
        void AddDiagnostic(int, std::string_view, const DiagnosticFacts& facts) override { seen = facts; }
        DiagnosticFacts seen{};
    } sink;
    const Bytes second = Chunk(0x4D4D, Chunk(0xB000));
    TempFile file(Chunk(0x4D4D) + second + "xyz");
    CChunkReader().Load(file.Path().c_str(), sink);
    EXPECT_EQ(sink.seen.cause, CAUSE_TRAILING);
    EXPECT_EQ(sink.seen.trailing, static_cast<LONGLONG>(second.size()) + 3);
    EXPECT_EQ(sink.seen.nextRoot, static_cast<LONG>(second.size()));
}

// A sink that refuses (its output failed) stops the walk at the next chunk, with no line of its
// own; every chunk it was given is closed all the same.
TEST(SinkContract, ARefusalStopsTheWalkWithoutALine)
{
    struct CFailing final : CChunkSink {
        void AddChunk(int, std::string_view, const ChunkFacts&) override
        {
            ++open;
            if (++chunks == 3)
                Refuse(REFUSAL_OUTPUT);
        }
        void EndChunk(int) override { --open; }
        void AddDetail(int, std::string_view, const PayloadFacts&) override { ++lines; }
        void AddDiagnostic(int, std::string_view, const DiagnosticFacts&) override { ++lines; }
        int chunks = 0, open = 0, lines = 0;
    } sink;
    Bytes body;
    for (int i = 0; i < 10; ++i)
        body += Chunk(0xB000, Chunk(0xB008));
    TempFile file(Chunk(0x4D4D, body));
    CChunkReader().Load(file.Path().c_str(), sink);
    EXPECT_EQ(sink.chunks, 3);
    EXPECT_EQ(sink.open, 0);
    EXPECT_EQ(sink.lines, 0);
    EXPECT_EQ(sink.GetRefusal(), REFUSAL_OUTPUT);
}

} // namespace
