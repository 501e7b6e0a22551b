// The walk's output as the window keeps it: one item per line in the item tree, and one record
// per chunk item, appended in the order of the items; a diagnostic item's tip says where its
// fault lies and why ("#1388: the file ends at ..."). It keeps the item of the innermost open
// chunk, the parent of the lines that come until the chunk closes; the tree itself knows that
// item's parent, so nothing is kept per level.
#pragma once

#include "reader/ChunkRecord.h"
#include "reader/ChunkSink.h"

#include <cstdio>

class CTreeSink final : public CChunkSink {
public:
    CTreeSink(CItemTree& tree, ChunkRecordArray& records) : m_tree(tree), m_records(records) {}

    void AddChunk(int, std::string_view label, const ChunkFacts& chunk) override
    {
        // The record's room first, so that no chunk item is left without its record.
        HTREEITEM item = m_records.Reserve(1) ? m_tree.InsertItem(label, Parent()) : nullptr;
        if (item)
            m_records.AddReserved(ChunkRecord{item, chunk.offset, chunk.size});
        // A chunk that found no room closes all the same: it is counted, not kept.
        if (!item || m_unkept) {
            ++m_unkept;
            Refuse(REFUSAL_MEMORY);
            return;
        }
        m_open = item;
    }
    void EndChunk(int) override
    {
        if (m_unkept)
            --m_unkept;
        else
            m_open = m_tree.GetParentItem(m_open);
    }
    void AddDetail(int, std::string_view text, const PayloadFacts&) override { Add(text); }
    void AddDiagnostic(int, std::string_view text, const DiagnosticFacts& facts) override
    {
        const HTREEITEM item = facts.cause == CAUSE_MEMORY ? m_tree.InsertLastItem(text, Parent()) : Add(text);
        if (!item)
            return;
        // The tip is extra: where memory does not allow it, the item shows without one.
        char place[24] = "";
        if (facts.offset != DiagnosticFacts::NO_OFFSET)
            std::snprintf(place, sizeof place, "#%llX: ", static_cast<unsigned long long>(facts.offset));
        m_tree.SetItemTip(item, place, facts.reason);
    }

private:
    // The innermost open chunk that has its item; a chunk kept no item only once the tree is
    // full, and then only the out-of-memory line comes, under the last one kept.
    HTREEITEM Parent() const { return m_open ? m_open : TVI_ROOT; }
    HTREEITEM Add(std::string_view text)
    {
        const HTREEITEM item = m_tree.InsertItem(text, Parent());
        if (!item)
            Refuse(REFUSAL_MEMORY);
        return item;
    }

    CItemTree& m_tree;
    ChunkRecordArray& m_records;
    HTREEITEM m_open = nullptr;  // the innermost open chunk's item; none at the top level
    INT_PTR m_unkept = 0;        // open chunks inside it that found no room
};
