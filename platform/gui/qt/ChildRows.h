// Row numbers for the item tree's children, which the tree keeps as circular lists: the
// children of a parent, in order, laid out in one flat array the first time anyone asks for that
// parent's rows, so that the child at a row, the number of children and a parent's own row are
// then constant-time answers. Only parents that were asked about cost anything: 4 bytes per
// child, and a few words per parent.
#pragma once

#include "platform/core/Array.h"
#include "platform/core/ItemTree.h"

class CChildRows {
public:
    struct Run {
        DWORD parent;    // item number, 0 for the invisible root
        DWORD first;     // the children's item numbers are at m_slots[first, first + count)
        DWORD count;
        int parentRow;   // the parent's own row under its parent; -1 for the invisible root
    };

    explicit CChildRows(const CItemTree& tree) : m_tree(tree) {}

    // The run of a parent (item number, 0 for the invisible root), laid out on first use.
    // parentRow is the parent's row, which the caller knows from the parent's index. The
    // reference lasts until the next call of Rows.
    const Run& Rows(UINT parent, int parentRow);
    // The run of a parent if it was laid out already, else nullptr.
    const Run* Find(UINT parent) const;

    UINT ChildAt(const Run& run, int row) const { return m_slots[run.first + static_cast<DWORD>(row)]; }
    // The row of a child in its parent's run, by binary search: children are numbered in the
    // order they were inserted, so every run is sorted. -1 when it is not there.
    int RowOf(const Run& run, UINT child) const;

    // Forgets every run (the tree changed).
    void Clear();

private:
    struct Slot {
        DWORD key;  // parent + 1; 0 marks an empty slot
        DWORD run;
    };

    void Insert(DWORD parent, DWORD run);

    const CItemTree& m_tree;
    CArray<DWORD> m_slots;
    CArray<Run> m_runs;
    CArray<Slot> m_table;  // open addressing, a power of two in size, at most half full
    mutable DWORD m_lastRun = 0;  // the run found last, + 1; 0 for none
};
