/*
 * Passes the walk's lines on to the item tree and reports a missing item as null or false.
 */
#include "reader/TreeSink.h"

HTREEITEM CTreeSink::AddChunk(std::string_view label, HTREEITEM parent, const ChunkFacts& chunk)
{
    // The record's room first, so that no chunk item is left without its record.
    if (!m_records.Reserve(1))
        return nullptr;
    HTREEITEM item = m_tree.InsertItem(label, parent);
    // Without an item the record is not added, so null means that the chunk left neither behind.
    if (item)
        m_records.Add(ChunkRecord{item, chunk.offset, chunk.size});
    return item;
}

bool CTreeSink::AddDetail(std::string_view text, HTREEITEM parent)
{
    return m_tree.InsertItem(text, parent) != nullptr;
}

bool CTreeSink::AddDiagnostic(std::string_view text, HTREEITEM parent, const DiagnosticFacts&)
{
    return m_tree.InsertItem(text, parent) != nullptr;
}

void CTreeSink::AddOutOfMemory(std::string_view text, HTREEITEM parent)
{
    m_tree.InsertLastItem(text, parent);
}
