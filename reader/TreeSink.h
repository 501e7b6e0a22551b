// The walk's output as the window keeps it: one item per line in the item tree, and one record
// per chunk item, appended in the order of the items. It keeps the item of each open level, so
// that a line's depth names its parent.
#pragma once

#include "reader/ChunkReader.h"
#include "reader/ChunkSink.h"

class CTreeSink final : public CChunkSink {
public:
    CTreeSink(CItemTree& tree, ChunkRecordArray& records) : m_tree(tree), m_records(records) {}

    void AddChunk(int depth, std::string_view label, const ChunkFacts& chunk) override
    {
        // The record's room first, so that no chunk item is left without its record.
        HTREEITEM item = m_records.Reserve(1) ? m_tree.InsertItem(label, ParentAt(depth)) : nullptr;
        if (!item) {
            SetFull();
            return;
        }
        m_records.AddReserved(ChunkRecord{item, chunk.offset, chunk.size});
        // A line's children come right after it, so the level below is at most one deeper.
        if (depth < m_levels.GetSize())
            m_levels[depth] = item;
        else if (!m_levels.TryAdd(item))
            SetFull();
    }
    void AddDetail(int depth, std::string_view text, const PayloadFacts&) override { Add(depth, text); }
    void AddDiagnostic(int depth, std::string_view text, const DiagnosticFacts& facts) override
    {
        if (facts.cause == CAUSE_MEMORY)
            m_tree.InsertLastItem(text, ParentAt(depth));
        else
            Add(depth, text);
    }

private:
    HTREEITEM ParentAt(int depth) const
    {
        return depth > 0 && depth <= m_levels.GetSize() ? m_levels[depth - 1] : TVI_ROOT;
    }
    void Add(int depth, std::string_view text)
    {
        if (!m_tree.InsertItem(text, ParentAt(depth)))
            SetFull();
    }

    CItemTree& m_tree;
    ChunkRecordArray& m_records;
    CArray<HTREEITEM> m_levels;  // the last chunk item at each depth
};
