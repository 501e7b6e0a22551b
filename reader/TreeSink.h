// The walk's output as the window keeps it: one item per line in the item tree, and one record
// per chunk item, appended in the order of the items.
#pragma once

#include "reader/ChunkReader.h"
#include "reader/ChunkSink.h"

class CTreeSink final : public CChunkSink {
public:
    CTreeSink(CItemTree& tree, ChunkRecordArray& records) : m_tree(tree), m_records(records) {}

    HTREEITEM AddChunk(std::string_view label, HTREEITEM parent, const ChunkFacts& chunk) override;
    bool AddDetail(std::string_view text, HTREEITEM parent) override;
    bool AddDiagnostic(std::string_view text, HTREEITEM parent, const DiagnosticFacts& facts) override;
    void AddOutOfMemory(std::string_view text, HTREEITEM parent) override;

private:
    CItemTree& m_tree;
    ChunkRecordArray& m_records;
};
