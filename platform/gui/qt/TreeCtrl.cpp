/*
 * Passes the tree control's calls on to its CTreeView, which is known from PreSubclassWindow until
 * PostNcDestroy; outside that span selecting fails and insertions need no view.
 */
#include "platform/gui/TreeCtrl.h"

#include "platform/gui/qt/TreeView.h"

CTreeCtrl::~CTreeCtrl()
{
    // The view reads the items: it goes first.
    DestroyWindow();
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM, UINT nCode) const
{
    return nCode == TVGN_CARET && m_pView ? m_pView->Caret() : nullptr;
}

BOOL CTreeCtrl::SelectItem(HTREEITEM hItem)
{
    return m_pView && m_pView->Select(hItem);
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM hItem)
{
    return m_pView && m_pView->EnsureVisible(hItem);
}

void CTreeCtrl::PreSubclassWindow()
{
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
    // Items inserted before there is a view still appear, since SetTree hands over the whole tree.
    if (m_pView)
        m_pView->TreeChanged();
}
