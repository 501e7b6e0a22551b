// CTreeCtrl: the tree control. Its items are the item tree it derives from, so that whatever
// fills the tree (the chunk reader) fills what the control shows; bound to a tree view of a
// dialog, it shows them, rows built only as they come into view.
#pragma once

#include "platform/core/ItemTree.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/Wnd.h"

class CTreeView;

class CTreeCtrl : public CWnd, public CItemTree {
public:
    CTreeCtrl() = default;
    ~CTreeCtrl() override;

    // The item related to hItem by nCode. The one relation asked for is TVGN_CARET (hItem
    // unused): the selected item, or nullptr; any other gives nullptr.
    HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const;
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    // Makes hItem the selected item, as the user's choice would (TVN_SELCHANGED follows).
    BOOL SelectItem(HTREEITEM hItem);
    // Opens every item above hItem and scrolls it into view.
    BOOL EnsureVisible(HTREEITEM hItem);

protected:
    void PreSubclassWindow() override;
    void PostNcDestroy() override;
    void OnInsertItem(HTREEITEM item) override;

private:
    CTreeView* m_pView = nullptr;
};
