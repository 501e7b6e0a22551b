// A file cut short, the commonest damage: at every length, the walk gives exactly one line
// caused by the file's end, placed where the bytes stop and naming the deepest chunk that the
// end cuts.
#include "reader/ChunkReader.h"
#include "reader/ChunkSink.h"
#include "reader/ChunkVocabulary.h"

#include "bench/BenchFiles.h"
#include "tests/support/ChunkWriter.h"
#include "tests/support/Samples.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace fixture;

namespace {

struct SeenChunk {
    WORD id;
    LONGLONG offset;
    LONG size;
};

struct SeenDiagnostic {
    std::string text;
    LONGLONG offset;
    std::string reason;
    DiagnosticCause cause;
};

class CRecordingSink : public CChunkSink {
public:
    void AddChunk(int, std::string_view, const ChunkFacts& chunk) override
    {
        chunks.push_back({chunk.id, chunk.offset, chunk.size});
    }
    void AddDetail(int, std::string_view, const PayloadFacts&) override {}
    void AddDiagnostic(int, std::string_view text, const DiagnosticFacts& facts) override
    {
        diagnostics.push_back({std::string(text), facts.offset, std::string(facts.reason), facts.cause});
    }

    std::vector<SeenChunk> chunks;
    std::vector<SeenDiagnostic> diagnostics;
};

CRecordingSink Walk(const Bytes& bytes)
{
    TempFile file(bytes);
    CRecordingSink sink;
    CChunkReader().Load(file.Path().c_str(), sink);
    return sink;
}

// The deepest chunk of the whole file's walk whose header the cut keeps and whose extent holds
// the end: nested chunks follow their parents, so it is the last one found.
const SeenChunk* DeepestHolding(const std::vector<SeenChunk>& chunks, LONGLONG end)
{
    const SeenChunk* deepest = nullptr;
    for (const SeenChunk& chunk : chunks)
        if (chunk.offset + 6 <= end && chunk.offset < end && end < chunk.offset + chunk.size)
            deepest = &chunk;
    return deepest;
}

void CheckCut(const Bytes& whole, const std::vector<SeenChunk>& chunks, size_t end, const std::string& name)
{
    const CRecordingSink cut = Walk(whole.substr(0, end));
    const std::string where = name + " cut at " + std::to_string(end);
    int ends = 0;
    for (const SeenDiagnostic& line : cut.diagnostics) {
        // Cut inside the root's header, there is no root: the format line says where it ends.
        if (line.cause != CAUSE_FILE_END && !(end < 6 && line.cause == CAUSE_FORMAT))
            continue;
        ++ends;
        EXPECT_EQ(line.offset, static_cast<LONGLONG>(end)) << where;
        char at[32];
        std::snprintf(at, sizeof at, "the file ends at #%zX", end);
        EXPECT_EQ(line.reason.rfind(at, 0), 0u) << where << ": " << line.reason;
        if (const SeenChunk* holder = DeepestHolding(chunks, static_cast<LONGLONG>(end))) {
            char named[96];
            std::snprintf(named, sizeof named, "[%x] %s at #%llX: %lld of its %d bytes", holder->id,
                          GetChunkName(holder->id), static_cast<unsigned long long>(holder->offset),
                          static_cast<long long>(end - holder->offset), holder->size);
            EXPECT_NE(line.reason.find(named), std::string::npos) << where << ": " << line.reason;
        }
    }
    EXPECT_EQ(ends, 1) << where;
}

TEST(CutFile, EveryCutOfEverySample)
{
    for (const Sample& sample : AllSamples()) {
        const std::vector<SeenChunk> chunks = Walk(sample.bytes).chunks;
        for (size_t end = 1; end < sample.bytes.size(); ++end)
            CheckCut(sample.bytes, chunks, end, sample.name);
    }
}

TEST(CutFile, CutsOfALargerScene)
{
    TempFile scratch("");
    bench::WriteScene(scratch.Path(), 4);
    std::ifstream in(scratch.Path(), std::ios::binary);
    const Bytes scene((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(scene.size(), 10000u);
    const std::vector<SeenChunk> chunks = Walk(scene).chunks;
    std::mt19937 random(7);
    for (int n = 0; n < 300; ++n)
        CheckCut(scene, chunks, std::uniform_int_distribution<size_t>(1, scene.size() - 1)(random), "scene");
}

} // namespace
