// The tree control: the item tree shown through the view, the caret and its notifications,
// items arriving while it is shown, its lines and buttons, and the model under it.
#include "driver/DialogDriver.h"
#include "tests/support/Run.h"

#include "platform/core/AnsiText.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/DataExchange.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/Resources.h"
#include "platform/gui/TreeCtrl.h"
#include "platform/gui/qt/TreeModel.h"
#include "platform/gui/qt/TreeView.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTest>
#include <QTreeView>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace fixture;

namespace {

constexpr UINT IDD_TREE = 9010;
constexpr int IDC_TREE = 1000;

const DialogItemResource g_items[] = {
    {0, 0, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 5, 5,
     150, 150, IDC_TREE, "SysTreeView32", ""},
};
const DialogResource g_dialogs[] = {
    {IDD_TREE, 0, WS_EX_APPWINDOW, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT, 0, 0, 160, 160,
     nullptr, nullptr, "Tree", 8, FW_NORMAL, 0, DEFAULT_CHARSET, "MS Sans Serif", g_items, 1},
};
const ResourceModule g_module = {g_dialogs, 1, nullptr, 0, nullptr, 0, nullptr, 0};
const CResourceRegistration g_registration(g_module);

struct Notice {
    UINT code;
    UINT_PTR id;
    HTREEITEM caret;  // what the control answered while notifying
};

class CTreeDialog : public CDialog {
public:
    CTreeDialog() : CDialog(IDD_TREE) {}

    CTreeCtrl m_tree;
    std::function<void(CTreeCtrl&)> m_fill;
    std::vector<Notice> m_notices;

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_TREE, m_tree); }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        if (m_fill)
            m_fill(m_tree);
        return TRUE;
    }
    void OnSelchanged(NMHDR* pNMHDR, LRESULT* pResult)
    {
        m_notices.push_back(Notice{pNMHDR->code, pNMHDR->idFrom, m_tree.GetNextItem(nullptr, TVGN_CARET)});
        *pResult = 0;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTreeDialog, CDialog)
    ON_NOTIFY(TVN_SELCHANGED, IDC_TREE, OnSelchanged)
END_MESSAGE_MAP()

// Three top-level items, the first with three children, and a label that needs the display
// conversion. Items are numbered in the order they are inserted.
struct Items {
    HTREEITEM b, a, c, x1, x2, x3, odd;
};

Items Fill(CTreeCtrl& tree)
{
    Items items;
    items.b = tree.InsertItem("b", TVI_ROOT);
    items.a = tree.InsertItem("a", TVI_ROOT);
    items.c = tree.InsertItem("c", TVI_ROOT);
    items.x1 = tree.InsertItem("x1", items.b);
    items.x2 = tree.InsertItem("x2", items.b);
    items.x3 = tree.InsertItem("x3", items.b);
    items.odd = tree.InsertItem("caf\xE9\x01", TVI_ROOT);
    return items;
}

const QString kOdd = QString::fromUtf8("caf\xC3\xA9\\x01");

TEST(TreeCtrl, ShowsItemsInInsertionOrderCollapsed)
{
    CTreeDialog dialog;
    dialog.m_fill = Fill;
    RunDialog(dialog, OpenFileAnswer::Cancel(), [&](QWidget* window) {
        QTreeView* view = TreeViewOf(window);
        EXPECT_EQ(ShownRows(view), (QStringList{"b", "a", "c", kOdd}));
        ClickButton(view, FindRow(view, "b"));
        EXPECT_EQ(ShownRows(view), (QStringList{"b", "  x1", "  x2", "  x3", "a", "c", kOdd}));
    });
}

// A change of the caret reaches the parent after it happened, however it happened: the control
// selecting its first item when it first gets the focus, a click, a key, a collapse around it.
TEST(TreeCtrl, CaretChangesNotifyTheParent)
{
    CTreeDialog dialog;
    Items items{};
    dialog.m_fill = [&](CTreeCtrl& tree) { items = Fill(tree); };
    std::vector<Notice> notices;
    RunDialog(dialog, OpenFileAnswer::Cancel(), [&](QWidget* window) {
        QTreeView* view = TreeViewOf(window);
        ClickRow(view, FindRow(view, "a"));
        PressKey(window, Qt::Key_Down);
        ClickButton(view, FindRow(view, "b"));
        ClickRow(view, FindRow(view, "x2"));
        ClickButton(view, FindRow(view, "b"));
        notices = dialog.m_notices;
    });
    const HTREEITEM expected[] = {items.b, items.a, items.c, items.x2, items.b};
    ASSERT_EQ(notices.size(), std::size(expected));
    for (size_t i = 0; i < notices.size(); ++i) {
        EXPECT_EQ(notices[i].code, TVN_SELCHANGED);
        EXPECT_EQ(notices[i].id, static_cast<UINT_PTR>(IDC_TREE));
        EXPECT_EQ(notices[i].caret, expected[i]) << i;
    }
}

// Once an item is selected, one stays selected: clicking it again, Ctrl-clicking it or clicking
// beside the rows changes nothing and tells nothing.
TEST(TreeCtrl, CaretStaysWhereNothingIsChosen)
{
    CTreeDialog dialog;
    Items items{};
    dialog.m_fill = [&](CTreeCtrl& tree) { items = Fill(tree); };
    RunDialog(dialog, OpenFileAnswer::Cancel(), [&](QWidget* window) {
        QTreeView* view = TreeViewOf(window);
        ClickRow(view, FindRow(view, "c"));
        const size_t notices = dialog.m_notices.size();
        ClickRow(view, FindRow(view, "c"));
        const QRect c = view->visualRect(FindRow(view, "c"));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(c.left() + 3, c.center().y()));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, view->viewport()->height() - 3));
        EXPECT_EQ(dialog.m_notices.size(), notices);
        EXPECT_EQ(dialog.m_tree.GetNextItem(nullptr, TVGN_CARET), items.c);
        EXPECT_EQ(SelectedRow(view), "c");
    });
}

TEST(TreeCtrl, NoCaretInAnEmptyTree)
{
    CTreeDialog dialog;
    RunDialog(dialog, OpenFileAnswer::Cancel(), [&](QWidget*) {
        EXPECT_EQ(dialog.m_tree.GetNextItem(nullptr, TVGN_CARET), nullptr);
    });
    EXPECT_TRUE(dialog.m_notices.empty());
}

// Items inserted while the tree is shown come into view; what was open stays open and the
// caret stays put.
TEST(TreeCtrl, ItemsInsertedWhileShown)
{
    CTreeDialog dialog;
    Items items{};
    dialog.m_fill = [&](CTreeCtrl& tree) { items = Fill(tree); };
    RunDialog(dialog, OpenFileAnswer::Cancel(), [&](QWidget* window) {
        QTreeView* view = TreeViewOf(window);
        ClickButton(view, FindRow(view, "b"));
        ClickRow(view, FindRow(view, "x2"));
        view->resize(view->width(), 3 * view->visualRect(FindRow(view, "b")).height());
        view->verticalScrollBar()->setValue(2);
        ASSERT_EQ(view->verticalScrollBar()->value(), 2);
        const size_t notices = dialog.m_notices.size();
        HTREEITEM late = dialog.m_tree.InsertItem("late", TVI_ROOT);
        dialog.m_tree.InsertItem("late child", late);
        dialog.m_tree.InsertItem("x4", items.b);
        QApplication::processEvents();
        EXPECT_EQ(ShownRows(view), (QStringList{"b", "  x1", "  x2", "  x3", "  x4", "a", "c", kOdd, "late"}));
        EXPECT_EQ(view->verticalScrollBar()->value(), 2);
        EXPECT_EQ(SelectedRow(view), "x2");
        EXPECT_EQ(dialog.m_tree.GetNextItem(nullptr, TVGN_CARET), items.x2);
        EXPECT_EQ(dialog.m_notices.size(), notices);
    });
}

// Lines and buttons are the control's own drawing, the same under every style.
TEST(TreeCtrl, LinesAndButtonsUnderAnyStyle)
{
    for (const char* name : {"Fusion", "Windows"}) {
        std::unique_ptr<QStyle> style(QStyleFactory::create(QString::fromLatin1(name)));
        ASSERT_NE(style, nullptr) << name;
        CTreeDialog dialog;
        dialog.m_fill = Fill;
        RunDialog(dialog, OpenFileAnswer::Cancel(), [&](QWidget* window) {
            QTreeView* view = TreeViewOf(window);
            view->setStyle(style.get());
            const QPalette palette = view->palette();
            const int indent = view->indentation();
            auto cell = [&](const char* label) {
                const QRect rect = view->visualRect(FindRow(view, QString::fromLatin1(label)));
                return QPoint(rect.left() - indent + indent / 2, rect.center().y());
            };
            auto pixel = [&](QPoint at) { return view->viewport()->grab().toImage().pixel(at); };
            auto color = [&](QPalette::ColorRole role) { return palette.color(role).rgb(); };
            const int arm = 2;

            // b has children: a boxed plus, then a minus once open.
            QPoint b = cell("b");
            EXPECT_EQ(pixel(b + QPoint(0, -arm)), color(QPalette::Text)) << name;
            EXPECT_EQ(pixel(b + QPoint(-arm, 0)), color(QPalette::Text)) << name;
            EXPECT_EQ(pixel(b + QPoint(-4, 0)), color(QPalette::Dark)) << name;
            ClickButton(view, FindRow(view, "b"));
            b = cell("b");
            EXPECT_EQ(pixel(b + QPoint(0, -arm)), color(QPalette::Base)) << name;
            EXPECT_EQ(pixel(b + QPoint(-arm, 0)), color(QPalette::Text)) << name;

            // a has none: no box, and a dotted line from the middle of its cell to its text.
            const QPoint a = cell("a");
            EXPECT_NE(pixel(a + QPoint(-4, 0)), color(QPalette::Dark)) << name;
            int dots = 0;
            for (int x = a.x(); x < a.x() + indent / 2; ++x)
                dots += pixel(QPoint(x, a.y())) == color(QPalette::Mid);
            EXPECT_GE(dots, indent / 4) << name;

            // Beside x1, b's line runs on down to b's next sibling.
            const QPoint x1 = cell("x1");
            int line = 0;
            const QRect row = view->visualRect(FindRow(view, "x1"));
            for (int y = row.top(); y <= row.bottom(); ++y)
                line += pixel(QPoint(x1.x() - indent, y)) == color(QPalette::Mid);
            EXPECT_GE(line, row.height() / 3) << name;
            view->setStyle(nullptr);
        });
    }
}

// Many children under one item: the last is reached with End and is the one the caret names.
TEST(TreeCtrl, ManyChildren)
{
    CTreeDialog dialog;
    HTREEITEM last = nullptr;
    dialog.m_fill = [&](CTreeCtrl& tree) {
        HTREEITEM root = tree.InsertItem("root", TVI_ROOT);
        CString label;
        for (int i = 0; i < 100000; ++i) {
            label.Format("child %d", i);
            last = tree.InsertItem(label, root);
        }
    };
    RunDialog(dialog, OpenFileAnswer::Cancel(), [&](QWidget* window) {
        QTreeView* view = TreeViewOf(window);
        ClickButton(view, FindRow(view, "root"));
        PressKey(window, Qt::Key_End);
        EXPECT_EQ(SelectedRow(view), "child 99999");
        EXPECT_EQ(dialog.m_tree.GetNextItem(nullptr, TVGN_CARET), last);
        PressKey(window, Qt::Key_Up);
        EXPECT_EQ(SelectedRow(view), "child 99998");
    });
}

// Keypad * opens the selected item and everything under it, and nothing beside it.
TEST(TreeCtrl, KeypadStarExpandsEverythingUnderTheItem)
{
    CTreeDialog dialog;
    dialog.m_fill = [](CTreeCtrl& tree) {
        Items items = Fill(tree);
        HTREEITEM y1 = tree.InsertItem("y1", items.x2);
        tree.InsertItem("z1", y1);
        tree.InsertItem("y2", items.x2);
        tree.InsertItem("a1", items.a);
    };
    RunDialog(dialog, OpenFileAnswer::Cancel(), [&](QWidget* window) {
        QTreeView* view = TreeViewOf(window);
        ClickRow(view, FindRow(view, "b"));
        PressKey(window, Qt::Key_Asterisk, Qt::KeypadModifier);
        EXPECT_EQ(ShownRows(view), (QStringList{"b", "  x1", "  x2", "    y1", "      z1", "    y2", "  x3", "a", "c", kOdd}));
        EXPECT_EQ(SelectedRow(view), "b");
        // Collapsing and opening b again shows what * opened under it.
        ClickButton(view, FindRow(view, "b"));
        ClickButton(view, FindRow(view, "b"));
        EXPECT_EQ(ShownRows(view).size(), 10);
    });
}

// A chain deeper than the view can lay out: * expands down to the deepest level it allows, from
// the top or from an item part way down, and stops there; the window stays up.
TEST(TreeCtrl, KeypadStarStopsAtTheDeepestLevelTheViewCanLayOut)
{
    const int deepest = CTreeView::DeepestExpansion();
    ASSERT_GT(deepest, 100);
    constexpr int levels = 100000;
    ASSERT_GT(levels, deepest);
    CTreeDialog dialog;
    dialog.m_fill = [](CTreeCtrl& tree) {
        HTREEITEM parent = TVI_ROOT;
        for (int level = 0; level < levels; ++level)
            parent = tree.InsertItem("deep", parent);
    };
    // The depth of the deepest expanded item down the chain, the top level being 0; -1 for none.
    auto deepestExpanded = [](QTreeView* view) {
        int depth = -1;
        for (QModelIndex at = view->model()->index(0, 0); view->isExpanded(at); at = view->model()->index(0, 0, at))
            ++depth;
        return depth;
    };
    RunDialog(dialog, OpenFileAnswer::Cancel(), [&](QWidget* window) {
        QTreeView* view = TreeViewOf(window);
        // Part way down first: the limit counts from the top, not from the item.
        QModelIndex middle = view->model()->index(0, 0);
        for (int depth = 0; depth < deepest / 2; ++depth)
            middle = view->model()->index(0, 0, middle);
        view->setCurrentIndex(middle);
        PressKey(window, Qt::Key_Asterisk, Qt::KeypadModifier);
        EXPECT_EQ(deepestExpanded(view), deepest - 1);

        view->setCurrentIndex(view->model()->index(0, 0));
        PressKey(window, Qt::Key_Asterisk, Qt::KeypadModifier);
        EXPECT_EQ(deepestExpanded(view), deepest - 1);
        // The first row it did not open, at the deepest level, is not opened by * either.
        QModelIndex last = view->model()->index(0, 0);
        while (view->isExpanded(last))
            last = view->model()->index(0, 0, last);
        view->setCurrentIndex(last);
        PressKey(window, Qt::Key_Asterisk, Qt::KeypadModifier);
        EXPECT_FALSE(view->isExpanded(last));
        EXPECT_EQ(deepestExpanded(view), deepest - 1);
        EXPECT_EQ(dialog.m_tree.GetNextItem(nullptr, TVGN_CARET), CTreeModel::ItemOf(last));
        EXPECT_TRUE(window->isVisible());
    });
}

// Every way of expanding by hand stops at the depth * stops at: Right, +, a double click, the
// button, and opening a parent again whose descendants are open. Qt lays an open chain out by
// recursing once a level, so a chain opened past that depth would end the window when its top
// is opened again. Runs at a small stack (see ExpandingByHandAtASmallStack), where the chain
// goes on eight times deeper than the bound.
TEST(TreeCtrl, DISABLED_ExpandingByHandStopsAtTheDeepestLevel)
{
    const int deepest = CTreeView::DeepestExpansion();
    const int levels = 8 * deepest;
    // A deep row's place, scrolled into view both ways: the view scrolls to a row's column, not
    // to its indented label.
    auto Reach = [](QTreeView* view, const QModelIndex& at) {
        view->scrollTo(at);
        QRect rect = view->visualRect(at);
        QScrollBar* across = view->horizontalScrollBar();
        view->header()->resizeSection(0, std::max(view->columnWidth(0), across->value() + rect.right() + 100));
        QApplication::processEvents();  // the scroll range follows the column's width
        across->setValue(across->value() + rect.left() - view->viewport()->width() / 2);
        return view->visualRect(at);
    };
    struct Way {
        const char* name;
        std::function<void(QWidget*, QTreeView*, const QModelIndex&)> expand;
    };
    auto key = [](int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return [=](QWidget* window, QTreeView* view, const QModelIndex& at) {
            view->setCurrentIndex(at);
            PressKey(window, k, modifiers);
        };
    };
    const Way ways[] = {
        {"Right", key(Qt::Key_Right)},
        {"+", key(Qt::Key_Plus, Qt::KeypadModifier)},
        {"double click", [&](QWidget*, QTreeView* view, const QModelIndex& at) {
             const QPoint label = Reach(view, at).topLeft() + QPoint(3, 3);
             QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, label);
             QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, label);
         }},
        {"button", [&](QWidget*, QTreeView* view, const QModelIndex& at) {
             const QRect rect = Reach(view, at);
             QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                               QPoint(rect.left() - view->indentation() / 2, rect.center().y()));
         }},
    };
    for (const Way& way : ways) {
        CTreeDialog dialog;
        dialog.m_fill = [&](CTreeCtrl& tree) {
            HTREEITEM parent = TVI_ROOT;
            for (int level = 0; level < levels; ++level)
                parent = tree.InsertItem("deep", parent);
        };
        RunDialog(dialog, OpenFileAnswer::Cancel(), [&](QWidget* window) {
            QTreeView* view = TreeViewOf(window);
            QModelIndex at = view->model()->index(0, 0);
            for (int level = 0; level < levels - 1 && at.isValid(); ++level) {
                way.expand(window, view, at);
                if (!view->isExpanded(at))
                    break;
                at = view->model()->index(0, 0, at);
            }
            int open = 0;
            for (QModelIndex down = view->model()->index(0, 0); view->isExpanded(down); down = view->model()->index(0, 0, down))
                ++open;
            EXPECT_EQ(open, deepest) << way.name;
            // Home, Left, then the same way again: the whole open chain is laid out at once.
            PressKey(window, Qt::Key_Home);
            PressKey(window, Qt::Key_Left);
            ASSERT_FALSE(view->isExpanded(view->model()->index(0, 0))) << way.name;
            way.expand(window, view, view->model()->index(0, 0));
            EXPECT_TRUE(view->isExpanded(view->model()->index(0, 0))) << way.name;
            EXPECT_TRUE(window->isVisible()) << way.name;
        });
    }
}

// The test above at a 256 KB stack, in a process of its own: a crash there is a failure here.
TEST(TreeCtrl, ExpandingByHandAtASmallStack)
{
    const RunResult run = RunProgram({"/bin/sh", "-c",
                                      "ulimit -s 256 && exec \"$0\" --gtest_also_run_disabled_tests "
                                      "--gtest_filter=TreeCtrl.DISABLED_ExpandingByHandStopsAtTheDeepestLevel",
                                      std::filesystem::read_symlink("/proc/self/exe").string()});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

// A label of 10,000,000 bytes: its row shows the first 4,096 and an ellipsis, and is painted;
// the item keeps the whole text. A label of exactly 4,096 bytes is shown whole.
TEST(TreeCtrl, VeryLongLabelIsShownCutAndKeptWhole)
{
    const std::string longest(10000000, 'n');
    const std::string limit(4096, 'm');
    CTreeDialog dialog;
    HTREEITEM longItem = nullptr;
    dialog.m_fill = [&](CTreeCtrl& tree) {
        tree.InsertItem("above", TVI_ROOT);
        longItem = tree.InsertItem(longest.c_str(), TVI_ROOT);
        tree.InsertItem(limit.c_str(), TVI_ROOT);
    };
    RunDialog(dialog, OpenFileAnswer::Cancel(), [&](QWidget* window) {
        QTreeView* view = TreeViewOf(window);
        const QModelIndex row = view->model()->index(1, 0);
        EXPECT_EQ(row.data().toString(), QString(4096, QLatin1Char('n')) + QChar(0x2026));
        EXPECT_EQ(view->model()->index(2, 0).data().toString(), QString::fromStdString(limit));
        EXPECT_EQ(dialog.m_tree.GetItemText(longItem).GetLength(), 10000000);

        ClickRow(view, view->model()->index(0, 0));
        PressKey(window, Qt::Key_Down);
        EXPECT_EQ(dialog.m_tree.GetNextItem(nullptr, TVGN_CARET), longItem);
        // The row's text is drawn: pixels in the label other than its background.
        const QRect rect = view->visualRect(row);
        const QImage image = view->viewport()->grab().toImage();
        const QRgb background = image.pixel(rect.left(), rect.top());
        int inked = 0;
        for (int x = rect.left(); x < std::min(rect.right(), image.width()); ++x)
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                inked += image.pixel(x, y) != background;
        EXPECT_GT(inked, 20);
    });
}

// Items at the model's deepest expandable level or deeper show no rows and never have children,
// however their index was reached: down from the top, by IndexOf, or up from a child; each way
// gives the same index.
TEST(TreeModel, ItemsTooDeepHaveNoRowsHoweverReached)
{
    constexpr int deepest = 3;
    constexpr int levels = 6;
    CItemTree tree;
    std::vector<HTREEITEM> chain;  // the item at depth d is chain[d]: a leaf, then the next level
    HTREEITEM parent = TVI_ROOT;
    for (int depth = 0; depth < levels; ++depth) {
        parent = tree.InsertItem("level", parent);
        tree.InsertItem("leaf", parent);
        chain.push_back(parent);
    }
    CTreeModel model(tree, deepest);
    struct Way {
        const char* name;
        std::function<QModelIndex(int depth)> reach;
    };
    const Way ways[] = {
        {"down from the top", [&](int depth) {
             QModelIndex at = model.index(0, 0);
             for (int d = 0; d < depth; ++d)
                 at = model.index(1, 0, at);
             return at;
         }},
        {"IndexOf", [&](int depth) { return model.IndexOf(chain[static_cast<size_t>(depth)]); }},
        {"up from its leaf", [&](int depth) { return model.IndexOf(tree.GetChildItem(chain[static_cast<size_t>(depth)])).parent(); }},
    };
    for (const Way& way : ways) {
        // Deepest first, so that no way finds the runs another way laid out.
        model.Reload();
        for (int depth = levels - 1; depth >= 0; --depth) {
            const QModelIndex at = way.reach(depth);
            ASSERT_TRUE(at.isValid()) << way.name << " " << depth;
            EXPECT_EQ(CTreeModel::ItemOf(at), chain[static_cast<size_t>(depth)]) << way.name << " " << depth;
            EXPECT_EQ(at, model.IndexOf(chain[static_cast<size_t>(depth)])) << way.name << " " << depth;
            const bool opens = depth < deepest;
            EXPECT_EQ(model.rowCount(at), opens ? (depth + 1 < levels ? 2 : 1) : 0) << way.name << " " << depth;
            EXPECT_EQ(model.hasChildren(at), opens) << way.name << " " << depth;
            EXPECT_EQ(model.flags(at).testFlag(Qt::ItemNeverHasChildren), !opens) << way.name << " " << depth;
            if (opens) {
                const QModelIndex leaf = model.index(0, 0, at);
                EXPECT_EQ(model.rowCount(leaf), 0) << way.name << " " << depth;
                EXPECT_TRUE(model.flags(leaf).testFlag(Qt::ItemNeverHasChildren)) << way.name << " " << depth;
            }
        }
    }
}

// An item's tip is its tooltip, converted as its label is and cut as a long label is; an item
// without one has no tooltip at all.
TEST(TreeModel, TooltipIsTheItemsTip)
{
    CItemTree tree;
    HTREEITEM plain = tree.InsertItem("[4d4d]:52 root", TVI_ROOT);
    HTREEITEM tipped = tree.InsertItem("# slack", plain);
    HTREEITEM longTip = tree.InsertItem("# slack", plain);
    ASSERT_TRUE(tree.SetItemTip(tipped, "#10: ", "caf\xe9 \x80"));
    ASSERT_TRUE(tree.SetItemTip(longTip, std::string(5000, 't')));
    CTreeModel model(tree);
    EXPECT_FALSE(model.IndexOf(plain).data(Qt::ToolTipRole).isValid());
    EXPECT_EQ(model.IndexOf(tipped).data(Qt::ToolTipRole).toString(), QString::fromUtf8("#10: caf\u00e9 \u20ac"));
    EXPECT_EQ(model.IndexOf(tipped).data().toString(), "# slack");
    EXPECT_EQ(model.IndexOf(longTip).data(Qt::ToolTipRole).toString(), QString(4096, QLatin1Char('t')) + QChar(0x2026));
}

// The model answers from the item tree alone, consistently by Qt's own model checks, for a
// tree with many parents, a deep chain and texts that need converting.
TEST(TreeModel, AnswersFromTheItemTree)
{
    CItemTree tree;
    CString label;
    std::vector<HTREEITEM> items;
    for (int p = 0; p < 60; ++p) {
        label.Format("parent %d", p);
        HTREEITEM parent = tree.InsertItem(label, p % 3 ? items[static_cast<size_t>(p / 3)] : TVI_ROOT);
        items.push_back(parent);
        for (int c = 0; c < p % 7; ++c) {
            label.Format("child %d.%d \x80\x1f", p, c);
            items.push_back(tree.InsertItem(label, parent));
        }
    }
    HTREEITEM deep = TVI_ROOT;
    for (int d = 0; d < 300; ++d) {
        deep = tree.InsertItem("deep", deep);
        items.push_back(deep);
    }

    QStringList warnings;
    static QStringList* s_warnings;
    s_warnings = &warnings;
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        s_warnings->append(text);
    });
    {
        CTreeModel model(tree);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        for (HTREEITEM item : items) {
            const QModelIndex index = model.IndexOf(item);
            ASSERT_TRUE(index.isValid());
            EXPECT_EQ(CTreeModel::ItemOf(index), item);
            EXPECT_EQ(model.index(index.row(), 0, index.parent()), index);
            EXPECT_EQ(CTreeModel::ItemOf(index.parent()), tree.GetParentItem(item));
            EXPECT_EQ(index.data().toString().toStdString(), DisplayText(tree.GetItemTextView(item)));
            int children = 0;
            for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child)) {
                EXPECT_EQ(CTreeModel::ItemOf(model.index(children, 0, index)), child);
                ++children;
            }
            EXPECT_EQ(model.rowCount(index), children);
            EXPECT_EQ(model.hasChildren(index), children > 0);
            EXPECT_FALSE(model.index(children, 0, index).isValid());
        }
        tree.InsertItem("added", items[0]);
        model.Reload();
        EXPECT_EQ(model.index(model.rowCount(model.IndexOf(items[0])) - 1, 0, model.IndexOf(items[0])).data(), "added");
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

} // namespace
