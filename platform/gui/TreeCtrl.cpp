/*
 * Links the item tree to the view that shows it: attaching a window hands the view this tree,
 * later inserts notify it, and queries go to the view for the selection or to the tree for
 * relations.
 */
#include "platform/gui/TreeCtrl.h"

#include "platform/gui/TreeView.h"

CTreeCtrl::~CTreeCtrl()
{
    // The view reads the items: it goes first.
    DestroyWindow();
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM hItem, UINT nCode) const
{
    switch (nCode) {
    case TVGN_CARET:
        return m_pView ? m_pView->Caret() : nullptr;
    case TVGN_ROOT:
        return GetRootItem();
    case TVGN_CHILD:
        return GetChildItem(hItem);
    case TVGN_NEXT:
        return hItem ? GetNextSiblingItem(hItem) : nullptr;
    case TVGN_PARENT:
        return hItem ? GetParentItem(hItem) : nullptr;
    default:
        return nullptr;
    }
}

void CTreeCtrl::PreSubclassWindow()
{
    // Stays null for a window of another class; inserted items are then kept without any notice.
    m_pView = dynamic_cast<CTreeView*>(m_hWnd);
    if (m_pView)
        m_pView->SetTree(*this);
}

void CTreeCtrl::PostNcDestroy()
{
    m_pView = nullptr;
}

void CTreeCtrl::OnInsertItem(HTREEITEM)
{
    if (m_pView)
        m_pView->TreeChanged();
}
