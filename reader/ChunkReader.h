// CChunkReader walks one 3DS file front to back and hands each line it finds to a sink: the
// window's item tree and records, kivrel-dump's printers, kivrel-repair. Every fault of the file
// becomes a line; Load returns nothing and raises nothing.
#pragma once

#include "platform/core/Array.h"
#include "platform/core/FileStream.h"
#include "platform/core/ItemTree.h"
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"
#include "reader/ChunkSink.h"
#include "reader/ChunkTables.h"
#include "reader/LabelFormat.h"

#include <string_view>

// One per chunk item: its handle, where its header starts and its length field as read.
struct ChunkRecord {
    HTREEITEM item;
    LONGLONG offset;
    LONG size;
};

typedef CArray<ChunkRecord, const ChunkRecord&> ChunkRecordArray;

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
    // A container being walked: what is left of its body from the next header on, and the
    // chunk itself, for a reason that names it.
    struct Level {
        LONG left;
        WORD id;
        LONGLONG offset;
        LONG length;
    };
    // A chunk's count k, the bytes of its length not yet taken by its payload (the header's 6
    // included), or the fault that ends it: a plain value, so that it costs nothing to return.
    struct Taken {
        enum Fault { NONE, SHORT_BODY, NO_TERMINATOR, FILE_END, OUT_OF_MEMORY };
        LONG count;
        Fault fault = NONE;
        int fieldSize = 0;         // SHORT_BODY: the field the body cannot hold
        LPCTSTR field = nullptr;
    };
    // A chunk that the file's end may cut: where it lies, and what its body begins with.
    struct Extent {
        WORD id = 0;
        LONGLONG offset = 0;
        LONG length = 0;
        PayloadFacts payload{};

        bool Holds(LONGLONG position) const { return offset < position && position < offset + length; }
    };
    // Where the file's end falls as a header was to be read: before it, at it, or inside it.
    enum EndAt { END_PASSED, END_AT_HEADER, END_IN_HEADER };

    void Walk(CChunkSink& sink, Level root);
    // Reads the next child of the level at depth; false when the level is done.
    bool ReadChild(CChunkSink& sink, Level& level, int depth);
    bool ReadHeader(WORD& id, LONG& length);
    std::string_view SetChunkLabel(WORD id, LONG body, LPCTSTR name);
    Taken ReadPayload(const ChunkPayloadKind& kind, LONG count, PayloadFacts& payload);
    Taken ReadField(LONG count, BYTE* bytes, int size, LPCTSTR what);
    Taken ReadArrayCount(LONG count, const ChunkPayloadKind& kind, PayloadFacts& payload);
    Taken ReadName(LONG count);
    bool AppendToNamed(std::string_view text);
    void OutOfBound(CChunkSink& sink, const Level& level, int depth, WORD id, LONGLONG offset, LONGLONG bodyEnd,
                    std::string_view reason);
    // Adds the one line that says the file ends (or cannot be read) at the current read, and
    // ends the walk.
    void FileEnds(CChunkSink& sink, int depth, std::string_view text, LONGLONG readAt, LONGLONG end,
                  const Extent* cut, EndAt at);
    CString FileEndReason(LONGLONG end, const Extent* cut, EndAt at, LONGLONG readAt);
    bool InnermostHolding(LONGLONG position, Extent& holder) const;
    std::string_view OutOfBoundText(WORD id);
    void AddTrailing(CChunkSink& sink, LONG rootLength);
    void AddDiagnostic(CChunkSink& sink, int depth, std::string_view text, LONGLONG offset, DiagnosticCause cause,
                       std::string_view reason);

    CFileStream m_stream;             // the file Load opens by its path
    CFileStream* m_file = &m_stream;  // the stream being walked
    CArray<Level> m_levels;  // the walk's own stack, so that depth is bounded by the file alone
    CString m_label;   // the root's label, or the line of a file that is not a 3DS file
    CArray<char> m_named;  // a label with a name, which may be as long as the file allows
    char m_head[LABEL_NUMBERS_SIZE + 32];  // a chunk's label up to its name: "[id]:body - NAME"
    bool m_labels = true;    // the sink shows chunk labels
    bool m_ended = false;    // a line ended the walk: "# slack", or the sink or the walk is full
    bool m_fileEnd = false;  // a line said that the file ends (or cannot be read)
    Extent m_skipped;        // the chunk whose body was last passed over by a seek
    bool m_outOfMemory = false;  // the walk's own stack could not grow
};
