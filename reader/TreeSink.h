// The walk's output as the window keeps it: one item per line in the item tree, and one record
// per chunk item, appended in the order of the items. Defined here, so that the walk for the
// window calls it directly.
#pragma once

#include "reader/ChunkReader.h"
#include "reader/ChunkSink.h"

class CTreeSink final : public CChunkSink {
public:
    CTreeSink(CItemTree& tree, ChunkRecordArray& records) : m_tree(tree), m_records(records) {}

    HTREEITEM AddChunk(std::string_view label, HTREEITEM parent, const ChunkFacts& chunk) override
    {
        // The record's room first, so that no chunk item is left without its record.
        if (!m_records.Reserve(1))
            return nullptr;
        HTREEITEM item = m_tree.InsertItem(label, parent);
        if (item)
            m_records.AddReserved(ChunkRecord{item, chunk.offset, chunk.size});
        return item;
    }
    bool AddDetail(std::string_view text, HTREEITEM parent) override { return m_tree.InsertItem(text, parent); }
    bool AddDiagnostic(std::string_view text, HTREEITEM parent, const DiagnosticFacts&) override
    {
        return m_tree.InsertItem(text, parent);
    }
    void AddOutOfMemory(std::string_view text, HTREEITEM parent) override { m_tree.InsertLastItem(text, parent); }

private:
    CItemTree& m_tree;
    ChunkRecordArray& m_records;
};
