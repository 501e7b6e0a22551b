#include "platform/gui/qt/ChildRows.h"

#include <cstdlib>
#include <cstring>

namespace {

// Qt's tree view keeps about 40 bytes of its own for every row of an open parent, taken all at
// once when the parent opens, and it cannot survive being refused them. So a parent's rows are
// only laid out where that much memory, and more, can be had at that moment.
constexpr size_t VIEW_BYTES_PER_ROW = 96;

bool ViewHasRoomFor(DWORD rows)
{
    void* probe = std::malloc(size_t{rows} * VIEW_BYTES_PER_ROW);
    std::free(probe);
    return probe != nullptr;
}

// Handed out when not even a run can be kept: no rows.
const CChildRows::Run g_noRows{0, 0, 0, -1};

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
    // When memory runs short the window stays up with what it has: a parent whose rows cannot
    // all be held, here or in the view, shows as many of its last rows as can be, down to none.
    // The last ones, because a load that ran out of memory says so in its root's last line.
    const bool tableGrows = 2 * (m_runs.GetSize() + 1) > m_table.GetSize();
    const INT_PTR tableSize = !tableGrows ? m_table.GetSize() : m_table.GetSize() ? 2 * m_table.GetSize() : 16;
    if (!m_runs.Reserve(1) || !m_table.Reserve(static_cast<size_t>(tableSize - m_table.GetSize())))
        return g_noRows;
    DWORD shown = count;
    while (shown && !(m_slots.Reserve(shown) && ViewHasRoomFor(shown)))
        shown /= 2;

    const DWORD first = static_cast<DWORD>(m_slots.GetSize());
    DWORD* slot = m_slots.Extend(shown);
    DWORD skip = count - shown;
    for (HTREEITEM child = m_tree.GetChildItem(parentItem); child; child = m_tree.GetNextSiblingItem(child)) {
        if (skip)
            --skip;
        else
            *slot++ = CItemTree::Index(child);
    }
    count = shown;

    const DWORD run = static_cast<DWORD>(m_runs.Add(Run{parent, first, count, parentRow}));
    if (tableGrows) {
        // Twice the size, and every run in again.
        const INT_PTR size = tableSize;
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
