// The tree control on screen: a QTreeView over the item tree's model, drawn and driven as a
// tree control is. It draws its own connecting lines and expand buttons, whatever the Qt style;
// it keeps one selected item (the caret) that follows the current item; it tells its parent
// window of every change of the caret with WM_NOTIFY / TVN_SELCHANGED; and it widens its one
// column to the widest row it has shown, so that long rows scroll into view sideways. Qt side
// only.
#pragma once

#include "platform/core/ItemTree.h"

#include <QSet>
#include <QTreeView>

class CTreeModel;

class CTreeView : public QTreeView {
public:
    // style: the TVS_ styles (lines, buttons, lines at the top level).
    CTreeView(QWidget* parent, DWORD style);

    // Shows this tree from now on.
    void SetTree(const CItemTree& tree);

    // The selected item, or nullptr.
    HTREEITEM Caret() const { return m_caret; }

    // Items were inserted: the view takes them in once the event loop runs again (at most once
    // however many items arrive), or at once with Reload. What was expanded stays expanded, and
    // the caret and the scroll position stay where they were.
    void TreeChanged()
    {
        if (!m_reloadPending)
            PostReload();
    }
    void Reload();

    // Makes the item the current and selected one; opens every item above it and scrolls it
    // into view. False for an item the view cannot show.
    bool Select(HTREEITEM item);
    bool EnsureVisible(HTREEITEM item);

    // Keypad *: expands the item and every item under it that has children, down to the
    // deepest level the view can lay out.
    void ExpandSubtree(const QModelIndex& top);
    // Items at this depth or deeper (the top level is 0) are not expanded, by ExpandSubtree or
    // any other way (the model says they never have children): an
    // expanded chain costs stack for every level when the view lays it out.
    static int DeepestExpansion();

protected:
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PostReload();
    void UpdateCaret();
    void Notify();
    // The tip the parent window gives an item that has none of its own (TVN_GETINFOTIP).
    QVariant InfoTip(HTREEITEM item);
    void OnCollapsed(const QModelIndex& index);
    void WidenToRows();
    void DrawButton(QPainter* painter, QPoint centre, bool expanded) const;

    const CItemTree* m_tree = nullptr;
    CTreeModel* m_model = nullptr;
    DWORD m_style;
    HTREEITEM m_caret = nullptr;
    int m_contentWidth = 0;       // of the widest row shown so far
    QSet<UINT> m_expanded;        // the items expanded, by number
    bool m_reloadPending = false;
};
