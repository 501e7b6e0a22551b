// CChunkReader walks one 3DS file front to back into labelled items of an item tree and one
// ChunkRecord per chunk item. Every fault of the file becomes a line in the tree; Load returns
// nothing and raises nothing.
#pragma once

#include "platform/core/Array.h"
#include "platform/core/FileStream.h"
#include "platform/core/ItemTree.h"
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"
#include "reader/LabelFormat.h"

#include <string_view>

// A chunk header as stored: little-endian id and length, the length counting these 6 bytes.
// While a chunk is being read its length field doubles as a running count: for the chunk itself
// it drops as payload is consumed (and keeps counting the header), and while a container's body
// is walked it holds what is left of the body.
#pragma pack(push, 1)
struct ChunkHeader {
    WORD id;
    LONG length;
};
#pragma pack(pop)
static_assert(sizeof(ChunkHeader) == 6);

// One per chunk item: its handle, where its header starts and its length field as read.
struct ChunkRecord {
    HTREEITEM item;
    LONGLONG offset;
    LONG size;
};

typedef CArray<ChunkRecord, const ChunkRecord&> ChunkRecordArray;

class CChunkSink;

class CChunkReader {
public:
    // Fills the window's item tree and its records.
    void Load(LPCTSTR path, CItemTree& tree, ChunkRecordArray& records);
    // Hands each line to the sink as it is found.
    void Load(LPCTSTR path, CChunkSink& sink);

    // The display name of an id: "NULL_CHUNK" for 0, the table's name, or "<unknown>".
    LPCTSTR GetChunkName(WORD id) const;

private:
    // A container being walked: its header (length field = what is left of its body) and item.
    struct Level {
        ChunkHeader header;
        HTREEITEM item;
    };

    // What reading one child of a level leads to.
    enum Step {
        STEP_NEXT,        // read the level's next child
        STEP_DESCEND,     // walk the container just read (m_child) first
        STEP_LEVEL_DONE,  // this level returns
        STEP_FULL,        // the sink took no more: the walk stops
    };

    // The walk, for the window's sink and for any other.
    template <class Sink>
    void LoadInto(LPCTSTR path, Sink& sink);
    template <class Sink>
    void WalkChunks(Sink& sink, const ChunkHeader& parent, HTREEITEM parentItem);
    template <class Sink>
    Step ReadChild(Sink& sink, Level& level);
    bool ReadHeader(WORD& id, LONG& length);
    std::string_view SetChunkLabel(WORD id, LONG body, LPCTSTR name);
    // Each takes a chunk's count k and returns what is left of it, or -1 (with m_reason set)
    // where the payload or name does not fit. The count goes by value so that it stays in a
    // register.
    LONG ReadPayload(WORD id, LONG count);
    LONG ReadName(LONG count);
    LONG ReadArrayCount(LONG count, LPCTSTR word, int elementSize);
    template <class Sink>
    Step OutOfBound(Sink& sink, WORD id, LONGLONG offset, LONGLONG bodyEnd, HTREEITEM parentItem);
    template <class Sink>
    bool AddDiagnostic(Sink& sink, std::string_view text, HTREEITEM parent, LONGLONG offset);

    CString m_label;  // a label with a name, or a diagnostic line
    char m_head[LABEL_NUMBERS_SIZE + 32];  // a chunk's label up to its name: "[id]:body - NAME"
    CString m_extra;   // the current chunk's detail line, or its "#out of band array"
    bool m_extraIsDiagnostic = false;
    CString m_reason;  // why the current line is a diagnostic
    int m_nameStart = 0;  // where the stored name starts in m_label
    CFileStream m_file;
    CArray<Level> m_levels;  // the walk's own stack, so that depth is bounded by the file alone
    Level m_child{};         // the container to descend into after STEP_DESCEND
    bool m_labels = true;    // the sink shows chunk labels
    bool m_slack = false;    // a "# slack" line was added
    bool m_full = false;     // the sink refused a line
};
