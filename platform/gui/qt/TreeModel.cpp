#include "platform/gui/qt/TreeModel.h"

#include "platform/core/ItemTree.h"
#include "platform/gui/qt/TextConversion.h"

#include <vector>

namespace {

// A row shows its label's first 4,096 bytes and an ellipsis, and a tooltip its tip's: the view
// lays a row's whole text out each time it measures or paints it, and a name in a file can be
// millions of bytes long.
constexpr size_t g_shownBytes = 4096;

QString Shown(std::string_view text)
{
    if (text.size() <= g_shownBytes)
        return AfxDisplayString(text);
    return AfxDisplayString(text.substr(0, g_shownBytes)) + QChar(0x2026);
}

} // namespace

CTreeModel::CTreeModel(const CItemTree& tree, int deepestExpandable, QObject* parent)
    : QAbstractItemModel(parent), m_tree(tree), m_rows(tree), m_deepestExpandable(deepestExpandable)
{
}

QModelIndex CTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column != 0)
        return QModelIndex();
    const CChildRows::Run& run = m_rows.Rows(Number(parent), parent.isValid() ? parent.row() : -1);
    if (static_cast<DWORD>(row) >= run.count)
        return QModelIndex();
    return Make(row, m_rows.ChildAt(run, row), parent.isValid() ? Depth(parent) + 1 : 0);
}

QModelIndex CTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return QModelIndex();
    const HTREEITEM up = m_tree.GetParentItem(ItemOf(child));
    if (!up)
        return QModelIndex();
    // The child came from its parent's run, which knows the parent's row.
    if (const CChildRows::Run* run = m_rows.Find(CItemTree::Index(up)))
        return Make(run->parentRow, CItemTree::Index(up), Depth(child) - 1);
    return IndexOf(up);
}

int CTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    // A leaf has no rows to lay out, nor an item too deep to be expanded.
    if (parent.isValid() && !IsExpandable(parent))
        return 0;
    return static_cast<int>(m_rows.Rows(Number(parent), parent.isValid() ? parent.row() : -1).count);
}

int CTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool CTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return false;
    if (!parent.isValid())
        return m_tree.GetRootItem() != nullptr;
    return IsExpandable(parent);
}

QVariant CTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return Shown(m_tree.GetItemTextView(ItemOf(index)));
    if (role == Qt::ToolTipRole) {
        // An item's own tip (a diagnostic's) first; the others' are asked for when shown, and
        // no value means no tooltip at all.
        const std::string_view tip = m_tree.GetItemTipView(ItemOf(index));
        if (!tip.empty())
            return QVariant(Shown(tip));
        return m_infoTip ? m_infoTip(ItemOf(index)) : QVariant();
    }
    return QVariant();
}

Qt::ItemFlags CTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!IsExpandable(index))
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

bool CTreeModel::IsExpandable(const QModelIndex& index) const
{
    // An item too deep has no rows for the view, whichever way it is asked to open it: a key,
    // a click, a double click, or a parent opened again with its descendants open. Its depth
    // comes with the index, handed down from the top; the view asks this of every row it lays
    // out, many times.
    return static_cast<LONGLONG>(Depth(index)) < m_deepestExpandable && m_tree.ItemHasChildren(ItemOf(index));
}

HTREEITEM CTreeModel::ItemOf(const QModelIndex& index)
{
    return index.isValid() ? CItemTree::Handle(static_cast<UINT>(index.internalId())) : nullptr;
}

QModelIndex CTreeModel::IndexOf(HTREEITEM item) const
{
    if (!item || item == TVI_ROOT || CItemTree::Index(item) > m_tree.GetCount())
        return QModelIndex();
    // From the top down: each ancestor's row is found in its parent's run.
    std::vector<UINT> chain;
    for (HTREEITEM up = item; up; up = m_tree.GetParentItem(up))
        chain.push_back(CItemTree::Index(up));
    UINT parent = 0;
    int parentRow = -1;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const int row = m_rows.RowOf(m_rows.Rows(parent, parentRow), *it);
        if (row < 0)
            return QModelIndex();
        parent = *it;
        parentRow = row;
    }
    return Make(parentRow, parent, static_cast<UINT>(chain.size() - 1));
}

void CTreeModel::Reload()
{
    beginResetModel();
    m_rows.Clear();
    endResetModel();
}
