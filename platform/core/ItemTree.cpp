/*
 * Appends text items to flat arrays and reads them back by item number. InsertItem and
 * InsertLastItem first secure room, then hand over to Append, which has no failure path of its
 * own, so a refused insert adds no item. The getters turn a handle into a row number and follow
 * links or text offsets from there, while tips live in a separate sorted list.
 */
#include "platform/core/ItemTree.h"

#include <cstring>
#include <new>

CItemTree::CItemTree(LONGLONG segmentSize) : m_segmentSize(segmentSize)
{
    m_links.Add(Links{0, 0, 0});
    // A filler for row 0, so that m_textEnd is indexed by item number just as m_links is.
    m_textEnd.Add(0);
    m_segments.Add(Segment{1, 0});
    if (!m_text.Reserve(LAST_ITEM_TEXT))
        throw std::bad_alloc();
}

HTREEITEM CItemTree::InsertItem(LPCTSTR text, HTREEITEM parent)
{
    return InsertItem(std::string_view(text, std::strlen(text)), parent);
}

// Inlined into both inserts: it is the body of every insert.
HTREEITEM CItemTree::InsertItem(std::string_view text, HTREEITEM parent)
{
    // Room for this item and, beyond it, for one last one: nearly always there already.
    const size_t room = text.size() + LAST_ITEM_TEXT;
    if (!(m_links.HasRoom(2) && m_textEnd.HasRoom(2) && m_text.HasRoom(room) && SegmentHasRoom(room)) &&
        !MakeRoom(2, room))
        return nullptr;
    return Append(text, parent);
}

HTREEITEM CItemTree::InsertLastItem(std::string_view text, HTREEITEM parent)
{
    // Asks for one row where InsertItem asks for two: at 0xFFFFFFFD rows InsertItem is refused,
    // but this call still passes the row limit.
    if (text.size() > LAST_ITEM_TEXT || !MakeRoom(1, text.size()))
        return nullptr;
    return Append(text, parent);
}

bool CItemTree::SegmentHasRoom(size_t size) const
{
    const LONGLONG end = m_text.GetSize() + static_cast<LONGLONG>(size);
    return end - m_segments[m_segments.GetSize() - 1].base <= m_segmentSize;
}

bool CItemTree::MakeRoom(size_t items, size_t text)
{
    // Only a text that passes the segment's end needs room for a new segment.
    return m_links.GetSize() < 0xFFFFFFFF - static_cast<INT_PTR>(items) && m_links.Reserve(items) &&
           m_textEnd.Reserve(items) && m_text.Reserve(text) && (SegmentHasRoom(text) || m_segments.Reserve(1));
}

HTREEITEM CItemTree::Append(std::string_view text, HTREEITEM parent)
{
    const DWORD item = static_cast<DWORD>(m_links.GetSize());
    const DWORD up = parent ? Index(parent) : 0;

    // With children 2 and 5, lastChild is 5 and its next is 2. Adding 7 sets 7's next to 2, 5's
    // next to 7 and lastChild to 7. An only child is its own next.
    const DWORD last = m_links[up].lastChild;
    m_links.AddReserved(Links{up, last ? m_links[last].next : item, 0});
    if (last)
        m_links[last].next = item;
    m_links[up].lastChild = item;

    const LONGLONG start = m_text.GetSize();
    const LONGLONG size = static_cast<LONGLONG>(text.size());
    // A text is never split between segments: with segments of 10 bytes, a text of 5 after one of
    // 6 opens a segment at base 6, and its end is stored as 5, not 11.
    if (start + size - m_segments[m_segments.GetSize() - 1].base > m_segmentSize)
        m_segments.AddReserved(Segment{item, start});
    if (size)
        std::memcpy(m_text.ExtendReserved(text.size()), text.data(), text.size());
    m_textEnd.AddReserved(static_cast<DWORD>(start + size - m_segments[m_segments.GetSize() - 1].base));
    OnInsertItem(Handle(item));
    return Handle(item);
}

HTREEITEM CItemTree::GetChildItem(HTREEITEM item) const
{
    const DWORD last = m_links[item ? Index(item) : 0].lastChild;
    return last ? Handle(m_links[last].next) : nullptr;
}

HTREEITEM CItemTree::GetNextSiblingItem(HTREEITEM item) const
{
    const DWORD n = Index(item);
    const Links& links = m_links[n];
    // The last child's next wraps round to the first, so only the parent's lastChild tells where
    // the siblings end.
    return m_links[links.parent].lastChild == n ? nullptr : Handle(links.next);
}

HTREEITEM CItemTree::GetParentItem(HTREEITEM item) const
{
    const DWORD up = m_links[Index(item)].parent;
    return up ? Handle(up) : nullptr;
}

const CItemTree::Segment& CItemTree::SegmentOf(UINT n) const
{
    // The last segment that starts at or before item n; nearly always the only one.
    INT_PTR low = 0, high = m_segments.GetSize() - 1;
    while (low < high) {
        // Rounds up so that low = middle advances: with low 0 and high 1, rounding down would pick
        // 0 forever.
        const INT_PTR middle = (low + high + 1) / 2;
        if (m_segments[middle].firstItem <= n)
            low = middle;
        else
            high = middle - 1;
    }
    return m_segments[low];
}

std::string_view CItemTree::GetItemTextView(HTREEITEM item) const
{
    const UINT n = Index(item);
    const Segment& segment = SegmentOf(n);
    // The previous item's end counts from the same base only if that item is in this segment; a
    // segment's first item starts at the base itself.
    const LONGLONG begin = segment.base + (segment.firstItem == n ? 0 : m_textEnd[n - 1]);
    const LONGLONG end = segment.base + m_textEnd[n];
    return std::string_view(m_text.GetData() + begin, static_cast<size_t>(end - begin));
}

BOOL CItemTree::SetItemTip(HTREEITEM item, std::string_view first, std::string_view second)
{
    const UINT n = item && item != TVI_ROOT ? Index(item) : 0;
    // Refusing a repeated or earlier item keeps m_tips sorted for the search in GetItemTipView.
    if (n == 0 || n > GetCount() || (!m_tips.IsEmpty() && m_tips[m_tips.GetSize() - 1].item >= n))
        return FALSE;
    const size_t size = first.size() + second.size();
    // Both reservations precede the first change, so a failure leaves no entry without its text.
    if (!m_tips.Reserve(1) || !m_tipText.Reserve(size))
        return FALSE;
    m_tips.AddReserved(Tip{n, m_tipText.GetSize()});
    char* text = m_tipText.ExtendReserved(size);
    if (!first.empty())
        std::memcpy(text, first.data(), first.size());
    if (!second.empty())
        std::memcpy(text + first.size(), second.data(), second.size());
    return TRUE;
}

std::string_view CItemTree::GetItemTipView(HTREEITEM item) const
{
    const UINT n = item && item != TVI_ROOT ? Index(item) : 0;
    INT_PTR low = 0, high = m_tips.GetSize();  // the first tip at or after item n is in [low, high]
    while (low < high) {
        const INT_PTR middle = low + (high - low) / 2;
        if (m_tips[middle].item < n)
            low = middle + 1;
        else
            high = middle;
    }
    // With tips on items 3 and 7, a search for 5 stops at the entry for 7, so the number must
    // still match.
    if (n == 0 || low == m_tips.GetSize() || m_tips[low].item != n)
        return std::string_view();
    const LONGLONG end = low + 1 < m_tips.GetSize() ? m_tips[low + 1].begin : m_tipText.GetSize();
    return std::string_view(m_tipText.GetData() + m_tips[low].begin, static_cast<size_t>(end - m_tips[low].begin));
}
