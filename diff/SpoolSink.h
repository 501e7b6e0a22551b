// The walk of one file written into a spool (Record.h): each chunk and diagnostic as a record,
// a chunk's detail line and decoded values with it, and at its end where its subtree ends and
// its digest. Memory: a frame for each chunk open, whatever the size of the file.
#pragma once

#include "diff/Record.h"
#include "diff/SceneCounts.h"
#include "diff/Spool.h"
#include "diff/ValueSpool.h"
#include "reader/ChunkSink.h"

#include <cstdint>
#include <string>
#include <vector>

class CSpoolSink final : public CChunkSink {
public:
    // A payload whose body is longer than this is kept as its digest alone where the file can
    // be read again (a ValueSummary): a mesh's arrays are most of a scene's bytes.
    static constexpr LONGLONG SUMMARY_OVER = 256;
    static constexpr LONGLONG NO_SUMMARIES = INT64_MAX;

    // values: the decoded values are kept and compared; summaryOver: bodies longer than this
    // are summarised.
    CSpoolSink(CSpool& spool, bool values, LONGLONG summaryOver = NO_SUMMARIES)
        : m_spool(spool), m_values(spool, values), m_keepValues(values), m_summaryOver(summaryOver)
    {
    }

    void AddChunk(int depth, std::string_view label, const ChunkFacts& chunk) override;
    void EndChunk(int depth) override;
    void AddDetail(int depth, std::string_view text, const PayloadFacts& payload) override;
    void AddDiagnostic(int depth, std::string_view text, const DiagnosticFacts& facts) override;
    void End(LONGLONG size) override;
    bool WantsBodies() const override { return true; }
    void AddBody(int depth, const ChunkFacts& chunk, CBodyReader& body) override;

    // Where the top level's records end.
    uint64_t TopEnd() const { return m_topEnd; }
    // The top level's last record, RecordHead::NONE for none.
    uint64_t TopLast() const { return m_topLast; }
    // The reason the file could not be opened, when it could not.
    const std::string& OpenError() const { return m_openError; }
    const std::string& ReadError() const { return m_readError; }
    // The walk ran out of memory before the file's end: what was spooled is not the file.
    bool OutOfMemory() const { return m_outOfMemory; }
    // What the file holds in the scene's terms.
    SceneCounts& Counts() { return m_counts; }

private:
    struct Frame {
        uint64_t at;
        RecordHead head;
        CHasher children;
    };
    void WriteDiagnostic(int depth, std::string_view text, std::string_view reason, DiagnosticCause cause,
                         LONGLONG offset);
    // A diagnostic that comes before its chunk's body (an array that does not fit) waits for the
    // body's values, which go right after the chunk's own record.
    struct Pending {
        int depth;
        std::string text;
        std::string reason;
        DiagnosticCause cause;
        LONGLONG offset;
    };
    void FlushPending();
    void SpoolValues(const ChunkFacts& chunk, CBodyReader& body);
    // The payloads the scene's counts need, and what they take of one.
    static bool CountsValuesOf(WORD id);
    void CountValues(WORD id);
    std::vector<Pending> m_pending;
    // The key of a chunk known by a name: hashed over the whole name, its first bytes shown.
    static void SetKey(RecordHead& head, std::string_view name);
    // A line inside the open chunk changes its digest.
    void AddToParent(uint64_t digest);
    // A record starts at at: the one before it among its siblings, and it is now their last.
    uint64_t LinkSibling(uint64_t at);

    CSpool& m_spool;
    CValueSpooler m_values;
    bool m_keepValues;
    LONGLONG m_summaryOver;
    std::vector<Frame> m_open;
    CHasher m_top;
    uint64_t m_topEnd = 0;
    uint64_t m_topLast = RecordHead::NONE;
    std::string m_openError;
    std::string m_readError;
    bool m_outOfMemory = false;
    SceneCounts m_counts;
};

// A diagnostic's reason with the offsets in it ("#3A") left out, so that the same fault at
// another place reads the same.
std::string WithoutOffsets(std::string_view reason);
