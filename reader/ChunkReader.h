// CChunkReader walks one 3DS file front to back and hands each line it finds to a sink: the
// window's item tree and records, kivrel-dump's printers, kivrel-repair. Every fault of the file
// becomes a line; Load returns nothing and raises nothing.
#pragma once

#include "platform/core/Array.h"
#include "platform/core/FileStream.h"
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"
#include "reader/ChunkSink.h"
#include "reader/ChunkTables.h"
#include "reader/LabelFormat.h"

#include <cstdint>
#include <string_view>

// The window's side (reader/ChunkRecord.h, reader/TreeSink.h): the commands never include it.
class CItemTree;
struct ChunkRecord;
typedef CArray<ChunkRecord, const ChunkRecord&> ChunkRecordArray;
struct ChunkKind;

class CChunkReader {
public:
    // The line of a file that cannot be opened.
    static constexpr LPCTSTR NOT_FOUND = "file not found!";

    // Fills the window's item tree and its records.
    void Load(LPCTSTR path, CItemTree& tree, ChunkRecordArray& records);
    // Hands each line to the sink as it is found.
    void Load(LPCTSTR path, CChunkSink& sink);
    // The same for a stream the caller opened (standard input); one that is not open gets the
    // line of a file that cannot be opened, with the stream's reason. The stream is closed.
    void Load(CFileStream& file, CChunkSink& sink);

private:
    // A container being walked: where its body ends, and the chunk itself, for a reason that
    // names it. Its body is done when the position reaches its end. 10 bytes, since a file may
    // nest millions of levels: a chunk below the root starts its length before its end, and
    // ends inside the root's body, of at most 2^31 bytes, so 32 bits hold its end; the root's
    // end, which a length below 6 puts before its start, is m_rootEnd.
    struct __attribute__((packed)) Level {
        uint32_t end;
        LONG length;
        WORD id;
    };
    LONGLONG EndOf(INT_PTR level) const { return level == 0 ? m_rootEnd : m_levels[level].end; }
    LONGLONG OffsetOf(INT_PTR level) const
    {
        return level == 0 ? 0 : static_cast<LONGLONG>(m_levels[level].end) - m_levels[level].length;
    }
    // What reading a chunk's leading payload and name left of it: the bytes of its length not
    // read yet (the header's 6 included), or the fault that ends it. A plain value, so that it
    // costs nothing to return.
    struct Leading {
        enum Fault { NONE, SHORT_BODY, NO_TERMINATOR, FILE_END, OUT_OF_MEMORY };
        LONG unread;
        Fault fault = NONE;
        int fieldSize = 0;  // SHORT_BODY: the field the body cannot hold
        LPCTSTR field = nullptr;
    };
    // A chunk that the file's end may cut: where it lies, and what its body begins with.
    struct Extent {
        WORD id = 0;
        LONGLONG offset = 0;
        LONG length = 0;
        PayloadFacts payload{};

        // A length field of 2^31 or more is as long as it says, for where the chunk ends.
        LONGLONG End() const { return offset + static_cast<LONGLONG>(static_cast<uint32_t>(length)); }
        bool Holds(LONGLONG position) const { return offset < position && position < End(); }
    };
    // Where the file's end falls as a header was to be read: before it, at it, or inside it.
    enum EndAt { END_PASSED, END_AT_HEADER, END_IN_HEADER };
    // How the walk stands: going on, or why it stopped before the root's end.
    enum State { WALKING, FILE_ENDED, SINK_REFUSED, OUT_OF_MEMORY };

    void LoadRoot(CChunkSink& sink, WORD id, LONG length);
    void Walk(CChunkSink& sink, Level root, LONGLONG rootEnd);
    // Reads the next child of the level at depth, whose body ends at end; false when the level
    // is done.
    bool ReadChild(CChunkSink& sink, LONGLONG end, int depth);
    bool ReadHeader(WORD& id, LONG& length);
    LONGLONG PassLeaves(CChunkSink& sink, int depth, LONGLONG end, const BYTE* bytes, size_t ahead);
    bool EnterContainer(CChunkSink& sink, LONGLONG end, int depth, const BYTE* bytes, const ChunkKind& kind);
    bool ReadNext(CChunkSink& sink, LONGLONG end, int depth);
    bool ReadChunk(CChunkSink& sink, int depth, const ChunkKind& kind, ChunkFacts& chunk);
    // The line of a chunk whose length does not fit in what is left of its parent's body.
    void ChunkOutOfBound(CChunkSink& sink, int depth, const ChunkFacts& chunk, LONG left);
    // The file ends where the next header of a level was to be read.
    void HeaderCut(CChunkSink& sink, int depth, LONGLONG at);
    // The chunk's leading payload and its name, into chunk; label gets the name.
    Leading ReadLeading(const ChunkKind& kind, LONG length, ChunkFacts& chunk, std::string_view& label);
    void LeadingFault(CChunkSink& sink, int depth, const ChunkFacts& chunk, const Leading& leading);
    // The chunk's line, its detail line, and its body for a sink that reads bodies.
    void AddLines(CChunkSink& sink, int depth, std::string_view label, const ChunkFacts& chunk, bool container);
    // Pushes a container's level, or passes over the rest of a leaf's body and closes it.
    bool Descend(CChunkSink& sink, int depth, const ChunkFacts& chunk, bool container, LONG unread);
    std::string_view SetChunkLabel(WORD id, LONG body, const ChunkKind& kind);
    Leading ReadPayload(const ChunkPayloadKind& kind, LONG unread, PayloadFacts& payload);
    Leading ReadField(LONG unread, BYTE* bytes, int size, LPCTSTR what);
    Leading ReadArrayCount(LONG unread, const ChunkPayloadKind& kind, PayloadFacts& payload);
    Leading ReadName(LONG unread);
    bool AppendToNamed(std::string_view text);
    void OutOfBound(CChunkSink& sink, int depth, const ChunkFacts& chunk, std::string_view reason);
    // Adds the one line that says the file ends (or cannot be read) at the current read, and
    // ends the walk.
    void FileEnds(CChunkSink& sink, int depth, std::string_view text, LONGLONG readAt, LONGLONG end,
                  const Extent* cut, EndAt at);
    CString FileEndReason(LONGLONG end, const Extent* cut, EndAt at, LONGLONG readAt);
    bool InnermostHolding(LONGLONG position, Extent& holder) const;
    std::string_view OutOfBoundText(WORD id);
    void AddTrailing(CChunkSink& sink, LONG rootLength);
    void AddDiagnostic(CChunkSink& sink, int depth, std::string_view text, const DiagnosticFacts& facts);

    CFileStream m_stream;             // the file Load opens by its path
    CFileStream* m_file = &m_stream;  // the stream being walked
    CArray<Level> m_levels;  // the walk's own stack, so that depth is bounded by the file alone
    LONGLONG m_rootEnd = 0;  // where the root's body ends, as its length says
    CString m_label;   // the root's label, or the line of a file that is not a 3DS file
    CArray<char> m_named;  // a label with a name, which may be as long as the file allows
    char m_head[LABEL_NUMBERS_SIZE + 32];  // a chunk's label up to its name: "[id]:body - NAME"
    bool m_labels = true;   // the sink shows chunk labels
    bool m_chunkLabels = true;  // and wants the walk to build those with no stored name
    bool m_bodies = false;  // the sink reads bodies
    State m_state = WALKING;
    Extent m_skipped;  // the chunk whose body was last passed over by a seek
};
