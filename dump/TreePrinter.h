// Prints an item tree filled by CChunkReader, with its records, as text lines or as one JSON
// object per file. It reads the tree and nothing else: the file is never walked again.
#pragma once

#include "dump/OutputBuffer.h"
#include "platform/core/ItemTree.h"
#include "reader/ChunkReader.h"

#include <string_view>

enum ItemKind {
    ITEM_CHUNK,       // has a record
    ITEM_DETAIL,      // a version value or an array count
    ITEM_DIAGNOSTIC,  // slack, out of bound, out of band, file not found, unknown format
};

ItemKind ClassifyItem(std::string_view text, bool hasRecord);

// True when any item of the tree is a diagnostic line.
bool HasDiagnostic(const CItemTree& tree, const ChunkRecordArray& records);

void PrintText(COutputBuffer& out, const CItemTree& tree, const ChunkRecordArray& records);
void PrintJson(COutputBuffer& out, std::string_view file, const CItemTree& tree,
               const ChunkRecordArray& records);
