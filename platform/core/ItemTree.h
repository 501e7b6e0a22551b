// The tree control's items: text-only items, each the last child of its parent, addressed by
// handles that stay valid and unchanged for the tree's life.
//
// Storage is flat so that tens of millions of items cost a few arrays and no allocation each:
// item n (numbered from 1 in insertion order) is a row of three 32-bit links, its text is a run
// of the shared text arena, and handle n is simply the number n. Row 0 stands for the invisible
// root above the top-level items.
//
// Texts follow each other in the arena in item order, so an item's text ends where the next
// one's starts and one 32-bit end per item is enough. Ends count from the start of the item's
// segment: a new segment begins whenever the arena passes another 4 GiB.
//
// The children of an item form a circular list that the parent enters at its last child:
// appending is constant time, and the first child is the last child's successor.
//
// A few items also have a tip, a text shown on demand beside the item (a diagnostic's place and
// reason). Tips are kept apart, one entry per item that has one, in item order: nothing is added
// per item that has none, and an item's tip is found by binary search.
#pragma once

#include "platform/core/Array.h"
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

#include <string_view>

struct TreeItemHandle;
typedef TreeItemHandle* HTREEITEM;

// The platform's special handles: the invisible root (as a parent) and "after the last child"
// (as an insertion point).
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<UINT_PTR>(-0x10000)))

class CItemTree {
public:
    // segmentSize is how much text one segment holds; only tests make it small.
    explicit CItemTree(LONGLONG segmentSize = LONGLONG{1} << 32);
    CItemTree(const CItemTree&) = delete;
    CItemTree& operator=(const CItemTree&) = delete;
    virtual ~CItemTree() = default;

    // Adds a text item as the last child of parent (TVI_ROOT or NULL: a top-level item) and
    // returns its handle. The text is copied. Items are only ever appended, so there is no
    // insertion point to give. nullptr, with the tree unchanged, when the tree is full: when
    // memory runs out it keeps the room for one short last item (InsertLastItem).
    HTREEITEM InsertItem(LPCTSTR text, HTREEITEM parent = TVI_ROOT);
    HTREEITEM InsertItem(std::string_view text, HTREEITEM parent);
    // Adds an item of at most LAST_ITEM_TEXT bytes in the room the tree keeps, for the line that
    // says the tree is full: it succeeds even right after InsertItem failed for want of memory.
    // nullptr when that room is taken too or the text is longer.
    HTREEITEM InsertLastItem(std::string_view text, HTREEITEM parent);
    static constexpr size_t LAST_ITEM_TEXT = 64;

    UINT GetCount() const { return static_cast<UINT>(m_links.GetSize() - 1); }
    HTREEITEM GetRootItem() const { return GetChildItem(TVI_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    BOOL ItemHasChildren(HTREEITEM item) const { return m_links[Index(item)].lastChild != 0; }
    CString GetItemText(HTREEITEM item) const { return CString(GetItemTextView(item)); }
    std::string_view GetItemTextView(HTREEITEM item) const;

    // Gives item the tip first followed by second (two parts, so that a caller can join a
    // prefix to a text without a buffer of its own). Tips go to items in insertion order: FALSE,
    // with nothing kept, for an item not after the last one given a tip, for no item, or when
    // memory does not allow it. A tip is extra: the tree works the same without it.
    BOOL SetItemTip(HTREEITEM item, std::string_view first, std::string_view second = {});
    // The item's tip; empty when it has none.
    std::string_view GetItemTipView(HTREEITEM item) const;

    // Items in insertion order, for readers of the whole tree: item n is Handle(n), n from 1.
    static HTREEITEM Handle(UINT n) { return reinterpret_cast<HTREEITEM>(static_cast<UINT_PTR>(n)); }
    static UINT Index(HTREEITEM item)
    {
        return item == TVI_ROOT ? 0 : static_cast<UINT>(reinterpret_cast<UINT_PTR>(item));
    }

protected:
    // Called after each insert, for a view of the tree that has to learn of new items.
    virtual void OnInsertItem(HTREEITEM /*item*/) {}

private:
    struct Links {
        DWORD parent;
        DWORD next;       // next sibling; the last child's successor is the first child
        DWORD lastChild;  // 0 when the item has no children
    };

    struct Segment {
        DWORD firstItem;
        LONGLONG base;  // where the segment starts in m_text
    };

    const Segment& SegmentOf(UINT n) const;
    // Whether a text of size bytes still fits the last segment.
    bool SegmentHasRoom(size_t size) const;
    // Room for so many items and text bytes (and a segment where the text needs one); false
    // where memory does not allow it.
    bool MakeRoom(size_t items, size_t text);
    // Appends an item in the room MakeRoom made.
    HTREEITEM Append(std::string_view text, HTREEITEM parent);

    struct Tip {
        DWORD item;
        LONGLONG begin;  // where its text starts in m_tipText; it ends where the next one starts
    };

    CArray<Links> m_links;      // row 0: the invisible root
    CArray<DWORD> m_textEnd;    // where item n's text ends, from its segment's base
    CArray<Segment> m_segments;
    CArray<char> m_text;
    CArray<Tip> m_tips;         // sorted by item
    CArray<char> m_tipText;
    LONGLONG m_segmentSize;
};
