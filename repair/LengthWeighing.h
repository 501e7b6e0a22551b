// Weighing a length against its neighbours, before the repair drops what it cuts off. One wrong
// length field (as buggy exporters write them) makes the walk drop a sound subtree: a parent too
// short for a child that is whole, or a child whose length runs past its parent although its own
// children end well inside it. Where a chunk's length disagrees with its neighbourhood, the
// chunks around it are weighed: a chain of headers that tiles its bytes exactly, each chunk of a
// kind its container may hold, is evidence no single wrong field makes by chance.
//
// The walk itself stays as it is (kivrel-dump shows the fault where the structure breaks); the
// weighing is the repair's. It takes the walk's lines beside the repair's sink, and at a fault
// looks ahead in the input through a second stream, a bounded chain of headers. A length it
// mends is written into a temporary copy of the input (the input is never written), which the
// repair then walks again. A chunk out of its place is weighed only once the walk meets a fault,
// so that a file the walk finds whole, and every copy the repair writes, is left as it is.
#pragma once

#include "platform/core/FileStream.h"
#include "reader/ChunkSink.h"
#include "repair/IdRestore.h"
#include "repair/RepairReport.h"
#include "repair/TextTransfer.h"

#include <memory>
#include <string>
#include <vector>

class CCopyWriter;
class CRepairSink;

// A length field the weighing found wrong, and what it set it to.
struct LengthMend {
    LONGLONG offset;  // the chunk's header, in the input
    WORD id;
    LONG from;        // its length as stored
    LONG to;          // as the neighbourhood has it
    int children;     // the sound children that the new length holds
    LONG elements;    // an array's elements that it holds whole (a vertex list's), 0 for none
    // A leaf's length taken from its payload's layout: the sound siblings that begin where the
    // layout ends, up to its parent's end, and the first of them; 0 for none.
    int siblings = 0;
    WORD next = 0;
    // A last leaf's length taken from its layout, which ends where its parent does (the walk
    // found fewer than a header's bytes there).
    bool last = false;
};

// "length 256 is too small for its 2 sound children" ("for its 12 faces and 2 sound children";
// a leaf's "is too big for its 152 vertices, before a sound chain of 2 chunks from TRI_FACELIST
// on"), the report's reason; its action is "set to 10654".
std::string MendReason(const LengthMend& mend);

// A 3DS root found where the repair drops bytes: after the root's end, or inside a broken body
// (a download restarted and appended).
struct FoundRoot {
    LONGLONG offset;
    LONG length;
};

// Opens stream on what fd (a regular file) holds from offset on, that offset its 0, leaving fd's
// own offset as it was. False with errno.
bool OpenInputAt(CFileStream& stream, int fd, LONGLONG offset);

// The repair's walk with the weighing beside it, in one pass: the repair's sink and the weighing
// take the same lines, and the report's notes are held back while a mend may still come. A pass
// that finds a length to mend stops there; its mend is written into a temporary copy of the
// input (the input is never written), and the caller takes back what the pass wrote and walks
// that copy again, a few passes at most, since one mend can show the next fault. The weighing
// keeps 15 bytes for each of the first 4,096 levels of nesting and nothing deeper.
class CLengthWeighing {
public:
    // What fd (a regular file) holds from base on is the input, for the look-ahead; without a
    // descriptor (-1) nothing is weighed.
    CLengthWeighing(int fd, LONGLONG base) : m_fd(fd), m_base(base) {}
    CLengthWeighing(const CLengthWeighing&) = delete;
    CLengthWeighing& operator=(const CLengthWeighing&) = delete;
    ~CLengthWeighing();

    enum Pass {
        DONE,    // the walk went through: the sink's copy and report stand
        AGAIN,   // a length was mended: take back the sink's copy and report, walk GetStream
        FAILED,  // the input cannot be read again, or the mended copy made: GetError says why
    };
    // Walks stream (the input's own, or GetMendedStream) with a new repair sink writing into out
    // and report, the weighing beside it; GetSink is that sink.
    Pass Walk(CFileStream& stream, CCopyWriter& out, CRepairReport& report);
    CRepairSink& GetSink() { return *m_sink; }
    // Whether lengths or ids were mended, or a text-mode transfer undone: the next pass walks
    // GetMendedStream.
    bool IsMended() const { return !m_mends.empty() || !m_ids.empty() || m_transfer.kind == TextTransfer::ADDED; }
    // The text-mode transfer found before the first pass, NONE where there is none.
    const TextTransfer& GetTextTransfer() const { return m_transfer; }
    CFileStream& GetMendedStream() { return m_mended; }
    // From now on no length is mended (the notes so far had to go out).
    void StopMending() { m_stopped = true; }
    // The mends, by offset.
    const std::vector<LengthMend>& GetMends() const { return m_mends; }
    // The other roots found by the last pass, by offset (the first root, at 0, is not among
    // them); offsets are the stream's.
    const std::vector<FoundRoot>& GetRoots() const { return m_roots; }
    const std::string& GetError() const { return m_error; }

private:
    bool Patch(LONGLONG size, const LengthMend& mend);
    bool MakeCopy(LONGLONG size);
    // The ids the rule book finds to restore among the pass's fixes, written into the copy:
    // whether there were any (the pass starts again then), FAILED where the copy cannot be made.
    Pass RestoreIds(LONGLONG size, const std::vector<Finding>& fixes);
    // An empty temporary file for the copy the passes walk.
    bool MakeTempFile();
    // Before the first pass: a file whose root's length is not its size may have been sent
    // through a text-mode transfer; where undoing it makes the file whole, the passes walk the
    // file it gives.
    bool LookForTextTransfer(LONGLONG size);

    int m_fd;
    LONGLONG m_base;
    std::vector<LengthMend> m_mends;
    std::vector<IdMend> m_ids;
    std::vector<FoundRoot> m_roots;
    int m_passes = 0;
    bool m_stopped = false;
    long m_budget;
    LONGLONG m_scanned = 0;
    int m_copy = -1;
    CFileStream m_mended;
    TextTransfer m_transfer;
    std::unique_ptr<CRepairSink> m_sink;
    std::string m_error;
};

// The report's notes, held while the weighing may still mend a length and the pass start again:
// given on when the pass is done (Release), or dropped when it starts again (Discard). Past a
// few thousand notes they go on at once, and the weighing mends nothing more.
class CHeldReport final : public CRepairReport {
public:
    CHeldReport(CRepairReport& report, CLengthWeighing& weighing) : m_report(report), m_weighing(weighing) {}
    void Add(const RepairNote& note) override;
    void Release();
    void Discard() { m_notes.clear(); }

private:
    static constexpr size_t HOLD = 4096;
    CRepairReport& m_report;
    CLengthWeighing& m_weighing;
    std::vector<RepairNote> m_notes;
    bool m_through = false;
};
