// CChunkReader walks one 3DS file front to back into labelled items of an item tree and one
// ChunkRecord per chunk item. Every fault of the file becomes a line in the tree; Load returns
// nothing and raises nothing.
#pragma once

#include "platform/core/Array.h"
#include "platform/core/FileStream.h"
#include "platform/core/ItemTree.h"
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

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

class CChunkReader {
public:
    void Load(LPCTSTR path, CItemTree& tree, ChunkRecordArray& records);

    // The display name of an id: "NULL_CHUNK" for 0, the table's name, or "<unknown>".
    LPCTSTR GetChunkName(WORD id) const;

private:
    // A container being walked: its header (length field = what is left of its body) and item.
    struct Level {
        ChunkHeader header;
        HTREEITEM item;
    };

    void WalkChunks(const ChunkHeader& parent, HTREEITEM parentItem);
    bool ReadHeader(WORD& id, LONG& length);
    void SetChunkLabel(WORD id, LONG body);
    // Each takes a chunk's count k and returns what is left of it, or -1 where the payload or
    // name does not fit. The count goes by value so that it stays in a register.
    LONG ReadPayload(WORD id, LONG count);
    LONG ReadName(LONG count);
    int ReadArrayCount(ChunkHeader& header, LPCTSTR word, int elementSize);
    void OutOfBound(WORD id, LONGLONG bodyEnd, HTREEITEM parentItem);

    ChunkRecordArray* m_records = nullptr;
    CString m_label;
    CString m_extra;
    CItemTree* m_tree = nullptr;
    CFileStream m_file;
    CArray<Level> m_levels;  // the walk's own stack, so that depth is bounded by the file alone
};
