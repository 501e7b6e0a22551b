#include "platform/gui/qt/TreeView.h"

#include "platform/gui/CommCtrl.h"
#include "platform/gui/Wnd.h"
#include "platform/gui/qt/TextConversion.h"
#include "platform/gui/qt/TreeModel.h"
#include "platform/gui/qt/WndLink.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// A tree control's indent and button at 96 DPI.
constexpr int g_indent = 19;
constexpr int g_button = 9;

// A line of single dots, in step with the content's pixel grid, so that dots line up from row
// to row.
void DottedLine(QPainter* painter, int x1, int y1, int x2, int y2, int phase)
{
    QPen pen = painter->pen();
    pen.setDashPattern({1.0, 1.0});
    pen.setDashOffset(phase & 1);
    painter->setPen(pen);
    painter->drawLine(x1, y1, x2, y2);
}

} // namespace

int CTreeView::DeepestExpansion()
{
    // Qt lays an expanded item's rows out by recursing into every expanded child, about 320
    // bytes of stack a level (Qt 6.4). Allowed: a quarter of the main thread's stack at 512
    // bytes a level, 4,096 levels under the usual 8 MB.
    static const int levels = [] {
        rlim_t bytes = 8 << 20;
        rlimit limit{};
        if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            bytes = limit.rlim_cur;
        return static_cast<int>(std::min<rlim_t>(bytes / 4 / 512, 1 << 20));
    }();
    return levels;
}

CTreeView::CTreeView(QWidget* parent, DWORD style) : QTreeView(parent), m_style(style)
{
    setHeaderHidden(true);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Fixed);
    setUniformRowHeights(true);
    setRootIsDecorated((style & TVS_LINESATROOT) != 0);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(true);
    setAnimated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideNone);
    setFrameShape((style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
    const qreal dpi = screen() ? screen()->logicalDotsPerInchX() : 96.0;
    setIndentation(qRound(g_indent * dpi / 96.0));
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { m_expanded.insert(CItemTree::Index(CTreeModel::ItemOf(index))); });
    connect(this, &QTreeView::collapsed, this, &CTreeView::OnCollapsed);
}

void CTreeView::SetTree(const CItemTree& tree)
{
    m_tree = &tree;
    QItemSelectionModel* oldSelection = selectionModel();
    CTreeModel* oldModel = m_model;
    m_model = new CTreeModel(tree, DeepestExpansion(), this);
    m_model->SetInfoTip([this](HTREEITEM item) { return InfoTip(item); });
    setModel(m_model);
    delete oldSelection;
    delete oldModel;
    m_caret = nullptr;
    m_contentWidth = 0;
    m_expanded.clear();
}

void CTreeView::PostReload()
{
    m_reloadPending = true;
    QMetaObject::invokeMethod(this, [this] { Reload(); }, Qt::QueuedConnection);
}

void CTreeView::Reload()
{
    m_reloadPending = false;
    if (!m_model)
        return;
    const QSet<UINT> expanded = std::exchange(m_expanded, {});
    const HTREEITEM caret = m_caret;
    const int scroll = verticalScrollBar()->value();
    m_model->Reload();
    // Items are only ever added, so every handle still stands for the same item.
    for (UINT item : expanded)
        expand(m_model->IndexOf(CItemTree::Handle(item)));
    if (caret)
        setCurrentIndex(m_model->IndexOf(caret));
    // The scroll range is known once the rows are laid out again.
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(scroll);
    UpdateCaret();
}

QItemSelectionModel::SelectionFlags CTreeView::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    // Clicking beside the items, or on the selected item with Ctrl, leaves the selection as it
    // is: once a tree control has a selected item it keeps one. Dragging selects nothing.
    if (!index.isValid() || (event && event->type() == QEvent::MouseMove))
        return QItemSelectionModel::NoUpdate;
    const QItemSelectionModel::SelectionFlags flags = QTreeView::selectionCommand(index, event);
    if (flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
        return QItemSelectionModel::NoUpdate;
    return flags;
}

void CTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    // The caret is the current item: wherever the current item goes (the keyboard, the focus
    // arriving, a collapse), the selection goes too.
    if (current.isValid() && selectionModel() && !selectionModel()->isSelected(current))
        selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CTreeView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    UpdateCaret();
}

void CTreeView::UpdateCaret()
{
    HTREEITEM caret = nullptr;
    if (selectionModel()) {
        const QItemSelection selection = selectionModel()->selection();
        if (!selection.isEmpty())
            caret = CTreeModel::ItemOf(selection.first().topLeft());
    }
    if (caret == m_caret)
        return;
    m_caret = caret;
    Notify();
}

void CTreeView::Notify()
{
    CWnd* parent = CWnd::FromHandlePermanent(parentWidget());
    if (!parent)
        return;
    NMHDR notify{this, static_cast<UINT_PTR>(CWndLink::ControlId(this)), TVN_SELCHANGED};
    parent->SendMessage(WM_NOTIFY, notify.idFrom, reinterpret_cast<LPARAM>(&notify));
}

QVariant CTreeView::InfoTip(HTREEITEM item)
{
    CWnd* parent = CWnd::FromHandlePermanent(parentWidget());
    if (!parent)
        return QVariant();
    std::string text(static_cast<size_t>(INFOTIPSIZE), '\0');
    NMTVGETINFOTIP tip{{this, static_cast<UINT_PTR>(CWndLink::ControlId(this)), TVN_GETINFOTIP}, text.data(),
                       INFOTIPSIZE, item, 0};
    parent->SendMessage(WM_NOTIFY, tip.hdr.idFrom, reinterpret_cast<LPARAM>(&tip));
    text.resize(strnlen(text.data(), text.size() - 1));
    return text.empty() ? QVariant() : QVariant(AfxDisplayLines(text));
}

bool CTreeView::Select(HTREEITEM item)
{
    if (!m_model)
        return false;
    // Rows that came since the last reload are taken in first, or the item has no index yet.
    if (m_reloadPending)
        Reload();
    const QModelIndex index = m_model->IndexOf(item);
    if (!index.isValid())
        return false;
    setCurrentIndex(index);
    return true;
}

bool CTreeView::EnsureVisible(HTREEITEM item)
{
    if (!m_model)
        return false;
    if (m_reloadPending)
        Reload();
    const QModelIndex index = m_model->IndexOf(item);
    if (!index.isValid())
        return false;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        expand(up);
    scrollTo(index);
    return true;
}

void CTreeView::OnCollapsed(const QModelIndex& index)
{
    m_expanded.remove(CItemTree::Index(CTreeModel::ItemOf(index)));
    // A tree control does not keep its selection inside a closed item: it moves to the item.
    const HTREEITEM closed = CTreeModel::ItemOf(index);
    for (HTREEITEM up = m_caret ? m_tree->GetParentItem(m_caret) : nullptr; up; up = m_tree->GetParentItem(up)) {
        if (up == closed) {
            setCurrentIndex(index);
            return;
        }
    }
}

void CTreeView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Asterisk && m_model && currentIndex().isValid()) {
        ExpandSubtree(currentIndex());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void CTreeView::ExpandSubtree(const QModelIndex& top)
{
    int depth = 0;  // of top: the top level is 0
    for (HTREEITEM up = m_tree->GetParentItem(CTreeModel::ItemOf(top)); up; up = m_tree->GetParentItem(up))
        ++depth;
    const int deepest = DeepestExpansion();
    if (depth >= deepest)
        return;
    // With a layout pending, expanding only marks an item; the rows are laid out once, after.
    scheduleDelayedItemsLayout();
    expand(top);
    // Depth first over the items that have children, with the path from top as the only state;
    // leaves are passed over, and nothing below the deepest level allowed is visited.
    struct Level {
        QModelIndex parent;
        int row;
        int rows;
    };
    std::vector<Level> path{{top, 0, m_model->rowCount(top)}};
    while (!path.empty()) {
        Level& level = path.back();
        const int childDepth = depth + static_cast<int>(path.size());
        if (level.row == level.rows || childDepth >= deepest) {
            path.pop_back();
            continue;
        }
        const QModelIndex child = m_model->index(level.row++, 0, level.parent);
        if (!m_tree->ItemHasChildren(CTreeModel::ItemOf(child)))
            continue;
        expand(child);
        path.push_back(Level{child, 0, m_model->rowCount(child)});
    }
    executeDelayedItemsLayout();
}

void CTreeView::DrawButton(QPainter* painter, QPoint centre, bool expanded) const
{
    const int size = std::max(g_button, (indentation() / 2) | 1);
    const int half = size / 2;
    const QRect box(centre.x() - half, centre.y() - half, size - 1, size - 1);
    painter->setPen(palette().color(QPalette::Dark));
    painter->setBrush(palette().color(QPalette::Base));
    painter->drawRect(box);
    painter->setPen(palette().color(QPalette::Text));
    const int arm = half - 2;
    painter->drawLine(centre.x() - arm, centre.y(), centre.x() + arm, centre.y());
    if (!expanded)
        painter->drawLine(centre.x(), centre.y() - arm, centre.x(), centre.y() + arm);
}

void CTreeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    if (!m_tree || !index.isValid())
        return;
    const HTREEITEM item = CTreeModel::ItemOf(index);
    const HTREEITEM parent = m_tree->GetParentItem(item);
    const bool decorated = rootIsDecorated();
    if (!parent && !decorated)
        return;

    const int indent = indentation();
    const bool lines = (m_style & TVS_HASLINES) != 0;
    const bool buttons = (m_style & TVS_HASBUTTONS) != 0;
    const int top = rect.top();
    const int bottom = rect.bottom();
    const int middle = rect.center().y();
    const int phaseY = top + verticalOffset();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // A tree control highlights the label of the selected item, not the lines and button beside it.
    painter->fillRect(rect, palette().brush(QPalette::Base));

    // The item's own cell, right next to its text.
    int x = rect.right() + 1 - indent;
    const int centre = x + indent / 2;
    if (lines) {
        painter->setPen(palette().color(QPalette::Mid));
        DottedLine(painter, centre, middle, x + indent - 1, middle, centre + horizontalOffset());
        // Up to the item above: a parent or an earlier sibling (the first top-level item has none).
        const bool above = parent || item != m_tree->GetRootItem();
        DottedLine(painter, centre, above ? top : middle, centre, m_tree->GetNextSiblingItem(item) ? bottom : middle,
                   phaseY + (above ? 0 : middle - top));
    }
    if (buttons && m_tree->ItemHasChildren(item))
        DrawButton(painter, QPoint(centre, middle), isExpanded(index));

    // Then outwards, one cell per ancestor, as far as the view shows: an ancestor with a later
    // sibling has a line running past this row down to that sibling.
    if (lines) {
        painter->setPen(palette().color(QPalette::Mid));
        for (HTREEITEM up = parent; up && x > 0; up = m_tree->GetParentItem(up)) {
            if (!m_tree->GetParentItem(up) && !decorated)
                break;
            x -= indent;
            if (m_tree->GetNextSiblingItem(up))
                DottedLine(painter, x + indent / 2, top, x + indent / 2, bottom, phaseY);
        }
    }
    painter->restore();
}

void CTreeView::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    WidenToRows();
}

void CTreeView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    header()->resizeSection(0, std::max(m_contentWidth, viewport()->width()));
}

void CTreeView::WidenToRows()
{
    if (!m_model)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int widest = m_contentWidth;
    for (QModelIndex index = indexAt(QPoint(0, 0)); index.isValid(); index = indexBelow(index)) {
        const QRect row = visualRect(index);
        if (row.top() >= viewport()->height())
            break;
        widest = std::max(widest, row.left() + horizontalOffset() + itemDelegate()->sizeHint(option, index).width());
    }
    if (widest > m_contentWidth) {
        m_contentWidth = widest;
        if (widest > columnWidth(0))
            header()->resizeSection(0, widest);
    }
}
