// The window's record of a chunk item: the item and where the chunk lies, one per chunk item in
// the order of the items. Only the window's side of the reader needs it.
#pragma once

#include "platform/core/Array.h"
#include "platform/core/ItemTree.h"
#include "platform/core/WinTypes.h"

// One per chunk item: its handle, where its header starts and its length field as read.
struct ChunkRecord {
    HTREEITEM item;
    LONGLONG offset;
    LONG size;
};

typedef CArray<ChunkRecord, const ChunkRecord&> ChunkRecordArray;
