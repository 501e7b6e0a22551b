#include "platform/gui/qt/ChildRows.h"

#include <cstring>

namespace {

DWORD Bucket(DWORD key, INT_PTR size)
{
    return (key * 2654435761u) & static_cast<DWORD>(size - 1);
}

} // namespace

const CChildRows::Run* CChildRows::Find(UINT parent) const
{
    // A view asks about the same parent many times in a row.
    if (m_lastRun && m_runs[m_lastRun - 1].parent == parent)
        return &m_runs[m_lastRun - 1];
    const INT_PTR size = m_table.GetSize();
    if (size == 0)
        return nullptr;
    const DWORD key = parent + 1;
    for (DWORD i = Bucket(key, size);; i = (i + 1) & static_cast<DWORD>(size - 1)) {
        const Slot& slot = m_table[i];
        if (slot.key == 0)
            return nullptr;
        if (slot.key == key) {
            m_lastRun = slot.run + 1;
            return &m_runs[slot.run];
        }
    }
}

void CChildRows::Insert(DWORD parent, DWORD run)
{
    const INT_PTR size = m_table.GetSize();
    for (DWORD i = Bucket(parent + 1, size);; i = (i + 1) & static_cast<DWORD>(size - 1)) {
        if (m_table[i].key == 0) {
            m_table[i] = Slot{parent + 1, run};
            return;
        }
    }
}

const CChildRows::Run& CChildRows::Rows(UINT parent, int parentRow)
{
    if (const Run* run = Find(parent))
        return *run;

    const HTREEITEM parentItem = parent ? CItemTree::Handle(parent) : TVI_ROOT;
    DWORD count = 0;
    for (HTREEITEM child = m_tree.GetChildItem(parentItem); child; child = m_tree.GetNextSiblingItem(child))
        ++count;
    const DWORD first = static_cast<DWORD>(m_slots.GetSize());
    DWORD* slot = m_slots.Extend(count);
    for (HTREEITEM child = m_tree.GetChildItem(parentItem); child; child = m_tree.GetNextSiblingItem(child))
        *slot++ = CItemTree::Index(child);

    const DWORD run = static_cast<DWORD>(m_runs.Add(Run{parent, first, count, parentRow}));
    if (2 * m_runs.GetSize() > m_table.GetSize()) {
        // Twice the size, and every run in again.
        const INT_PTR size = m_table.GetSize() ? 2 * m_table.GetSize() : 16;
        m_table.RemoveAll();
        std::memset(static_cast<void*>(m_table.Extend(static_cast<size_t>(size))), 0,
                    static_cast<size_t>(size) * sizeof(Slot));
        for (INT_PTR i = 0; i < m_runs.GetSize(); ++i)
            Insert(m_runs[i].parent, static_cast<DWORD>(i));
    } else {
        Insert(parent, run);
    }
    m_lastRun = run + 1;
    return m_runs[run];
}

int CChildRows::RowOf(const Run& run, UINT child) const
{
    DWORD low = run.first, high = run.first + run.count;
    while (low < high) {
        const DWORD middle = low + (high - low) / 2;
        if (m_slots[middle] < child)
            low = middle + 1;
        else
            high = middle;
    }
    return low < run.first + run.count && m_slots[low] == child ? static_cast<int>(low - run.first) : -1;
}

void CChildRows::Clear()
{
    m_slots.RemoveAll();
    m_runs.RemoveAll();
    m_table.RemoveAll();
    m_lastRun = 0;
}
