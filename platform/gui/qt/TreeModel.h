// The item tree as a Qt model: a thin adapter that answers index, parent, rowCount and data
// from the tree itself in constant time. An index's internal id is the item's number; nothing
// exists per item on the Qt side, and a parent's rows are laid out only when a view asks for
// them (when it is expanded). A very long label is shown cut, with an ellipsis; the item keeps its
// whole text. An item's tip, where it has one (a diagnostic's place and reason), is its tooltip.
// Items at a given depth and deeper show no rows, so that no view expands them: a view lays an
// expanded chain out by recursing once a level. Qt side only.
#pragma once

#include "platform/gui/qt/ChildRows.h"

#include <QAbstractItemModel>

#include <limits>

class CItemTree;

class CTreeModel : public QAbstractItemModel {
public:
    // Items at deepestExpandable or deeper (the top level is 0) have no rows here.
    explicit CTreeModel(const CItemTree& tree, int deepestExpandable = std::numeric_limits<int>::max(),
                        QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The item of an index (nullptr for the invisible root), and the index of an item.
    static HTREEITEM ItemOf(const QModelIndex& index);
    QModelIndex IndexOf(HTREEITEM item) const;

    // Starts over from the tree as it is now: after items were inserted.
    void Reload();

private:
    bool IsExpandable(HTREEITEM item) const;
    static UINT Number(const QModelIndex& index) { return index.isValid() ? static_cast<UINT>(index.internalId()) : 0; }

    const CItemTree& m_tree;
    mutable CChildRows m_rows;
    int m_deepestExpandable;
};
