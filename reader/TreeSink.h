// The walk's output as the window keeps it: one item per line in the item tree, and one record
// per chunk item, appended in the order of the items; a diagnostic item's tip says where its
// fault lies and why ("#1388: the file ends at ..."). It keeps the item of each open level, so
// that a line's depth names its parent.
#pragma once

#include "reader/ChunkReader.h"
#include "reader/ChunkSink.h"

#include <cstdio>

class CTreeSink final : public CChunkSink {
public:
    CTreeSink(CItemTree& tree, ChunkRecordArray& records) : m_tree(tree), m_records(records) {}

    void AddChunk(int depth, std::string_view label, const ChunkFacts& chunk) override
    {
        // The record's room first, so that no chunk item is left without its record.
        HTREEITEM item = m_records.Reserve(1) ? m_tree.InsertItem(label, ParentAt(depth)) : nullptr;
        if (!item) {
            Refuse(REFUSAL_MEMORY);
            return;
        }
        m_records.AddReserved(ChunkRecord{item, chunk.offset, chunk.size});
        // A line's children come right after it, so the level below is at most one deeper.
        if (depth < m_levels.GetSize())
            m_levels[depth] = item;
        else if (!m_levels.TryAdd(item))
            Refuse(REFUSAL_MEMORY);
    }
    void AddDetail(int depth, std::string_view text, const PayloadFacts&) override { Add(depth, text); }
    void AddDiagnostic(int depth, std::string_view text, const DiagnosticFacts& facts) override
    {
        const HTREEITEM item =
            facts.cause == CAUSE_MEMORY ? m_tree.InsertLastItem(text, ParentAt(depth)) : Add(depth, text);
        if (!item)
            return;
        // The tip is extra: where memory does not allow it, the item shows without one.
        char place[24] = "";
        if (facts.offset != DiagnosticFacts::NO_OFFSET)
            std::snprintf(place, sizeof place, "#%llX: ", static_cast<unsigned long long>(facts.offset));
        m_tree.SetItemTip(item, place, facts.reason);
    }

private:
    HTREEITEM ParentAt(int depth) const
    {
        return depth > 0 && depth <= m_levels.GetSize() ? m_levels[depth - 1] : TVI_ROOT;
    }
    HTREEITEM Add(int depth, std::string_view text)
    {
        const HTREEITEM item = m_tree.InsertItem(text, ParentAt(depth));
        if (!item)
            Refuse(REFUSAL_MEMORY);
        return item;
    }

    CItemTree& m_tree;
    ChunkRecordArray& m_records;
    CArray<HTREEITEM> m_levels;  // the last chunk item at each depth
};
