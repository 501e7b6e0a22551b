// The item tree as a Qt model: a thin adapter that answers index, parent, rowCount and data
// from the tree itself in constant time. An index's internal id is the item's number and its
// depth, which each index hands down to its children's; nothing exists per item on the Qt side, and a parent's rows are laid out only when a view asks for
// them (when it is expanded). A very long label is shown cut, with an ellipsis; the item keeps its
// whole text. An item's tip, where it has one (a diagnostic's place and reason), is its tooltip.
// Items at a given depth and deeper show no rows, so that no view expands them: a view lays an
// expanded chain out by recursing once a level. Qt side only.
#pragma once

#include "platform/gui/qt/ChildRows.h"

#include <QAbstractItemModel>

#include <functional>
#include <limits>
#include <utility>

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

    // Where an item with no tip of its own gets one, asked when a view shows the tooltip.
    void SetInfoTip(std::function<QVariant(HTREEITEM)> infoTip) { m_infoTip = std::move(infoTip); }

    // Starts over from the tree as it is now: after items were inserted.
    void Reload();

private:
    // The item's number in the id's low 32 bits, its depth (the top level 0) in the high ones.
    static_assert(sizeof(quintptr) >= 8, "an index's internal id holds an item number and a depth");
    static quintptr Id(UINT item, UINT depth) { return static_cast<quintptr>(depth) << 32 | item; }
    static UINT Number(const QModelIndex& index) { return index.isValid() ? static_cast<UINT>(index.internalId()) : 0; }
    static UINT Depth(const QModelIndex& index) { return static_cast<UINT>(index.internalId() >> 32); }
    QModelIndex Make(int row, UINT item, UINT depth) const { return createIndex(row, 0, Id(item, depth)); }
    // Whether the index's item may show rows: it has children and is not too deep.
    bool IsExpandable(const QModelIndex& index) const;

    const CItemTree& m_tree;
    mutable CChildRows m_rows;
    int m_deepestExpandable;
    std::function<QVariant(HTREEITEM)> m_infoTip;
};
