// The main window driven as a user drives it, offscreen: the open-file dialog answered by
// typing, rows clicked and keys pressed in the tree, the panes read off the status bar.
#include "driver/DialogDriver.h"
#include "tests/support/ChunkWriter.h"
#include "tests/support/Samples.h"
#include "viewer/ChunkViewApp.h"
#include "viewer/ChunkViewDlg.h"

#include "platform/gui/Rect.h"
#include "platform/gui/qt/StatusBarWidget.h"
#include "reader/ChunkReader.h"
#include "reader/ChunkSink.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QProxyStyle>
#include <QToolTip>
#include <QTreeView>

#include <string>
#include <vector>

using namespace fixture;

namespace {

const QStringList kInitialPanes{"--- ----- undef ----- ---", "Size: --- undef ---", "Offset: --- undef ---"};

// A root whose header says 58 bytes over a file of 16: the version, then slack.
Bytes ShortRoot()
{
    return Header(0x4D4D, 58) + Chunk(0x0002, I32(3));
}

QString Path(const TempFile& file)
{
    return QString::fromStdString(file.Path());
}

// The style in use, with a vertical scroll bar of a chosen width.
class ScrollBarStyle : public QProxyStyle {
public:
    explicit ScrollBarStyle(int width) : QProxyStyle(QStringLiteral("Fusion")), m_width(width) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        return metric == PM_ScrollBarExtent ? m_width : QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    int m_width;
};

class StyleScope {
public:
    explicit StyleScope(int scrollBarWidth) { QApplication::setStyle(new ScrollBarStyle(scrollBarWidth)); }
    ~StyleScope() { QApplication::setStyle(QStringLiteral("Fusion")); }
};

TEST(ChunkViewDlg, CancelledOpenShowsAnEmptyTreeInItsTemplatePlace)
{
    CChunkViewDlg dialog;
    const DialogRun run = RunDialog(dialog, OpenFileAnswer::Cancel(), [&](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), "Kivrel");
        QTreeView* view = TreeViewOf(window);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->model()->rowCount(), 0);
        EXPECT_EQ(PaneTexts(window), kInitialPanes);
        CRect place(7, 7, 7, 7), size(0, 0, 187, 175), client(0, 0, 204, 207);
        dialog.MapDialogRect(place);
        dialog.MapDialogRect(size);
        dialog.MapDialogRect(client);
        EXPECT_EQ(view->geometry(), QRect(place.left, place.top, size.Width(), size.Height()));
        EXPECT_EQ(window->size(), QSize(client.Width(), client.Height()));
        // The status bar is laid out along the bottom all the same.
        EXPECT_EQ(StatusBarOf(window)->geometry().bottom(), window->height() - 1);
    });
    EXPECT_TRUE(run.answered);
    EXPECT_TRUE(run.shown);
    EXPECT_FALSE(run.timedOut);
}

TEST(ChunkViewDlg, MissingFileShowsItsNameAndOneLine)
{
    CChunkViewDlg dialog;
    const DialogRun run = RunDialog(dialog, OpenFileAnswer::Type(QStringLiteral("no such file.3ds")), [&](QWidget* window) {
        QTreeView* view = TreeViewOf(window);
        EXPECT_EQ(ShownRows(view), QStringList{"file not found!"});
        EXPECT_FALSE(view->model()->hasChildren(view->model()->index(0, 0)));
        ClickRow(view, FindRow(view, QStringLiteral("file not found!")));
        EXPECT_EQ(SelectedRow(view), "file not found!");
        // The line has no record: the size and offset panes keep their texts.
        EXPECT_EQ(PaneTexts(window), (QStringList{"no such file.3ds", kInitialPanes[1], kInitialPanes[2]}));
    });
    EXPECT_TRUE(run.shown);
}

struct LayoutCase {
    const char* name;
    int width, height, scrollBar;
    QRect tree;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class ChunkViewLayout : public testing::TestWithParam<LayoutCase> {};

// The tree at (5, 5), the client's size less 10 across and less 10 and a scroll bar's width
// down, negative sizes counting as none; the status bar along the bottom, whole and on top of
// the tree wherever the two overlap.
TEST_P(ChunkViewLayout, TreeAndStatusBar)
{
    const LayoutCase& c = GetParam();
    StyleScope style(c.scrollBar);
    ASSERT_EQ(GetSystemMetrics(SM_CXVSCROLL), c.scrollBar);
    TempFile file(WorkedExample());
    CChunkViewDlg dialog;
    const DialogRun run = RunDialog(dialog, OpenFileAnswer::Type(Path(file)), [&](QWidget* window) {
        ASSERT_TRUE(ResizeClient(window, c.width, c.height));
        EXPECT_EQ(TreeViewOf(window)->geometry(), c.tree);
        CStatusBarWidget* bar = StatusBarOf(window);
        EXPECT_EQ(bar->geometry(), QRect(0, c.height - bar->BarHeight(), c.width, bar->BarHeight()));
        EXPECT_GE(bar->TextRect(0).height(), bar->fontMetrics().height());
        for (int pane = 0; pane < bar->PaneCount(); ++pane) {
            const QRect text = bar->TextRect(pane).translated(bar->pos()).intersected(window->rect());
            if (text.isEmpty())
                continue;
            for (QPoint point : {text.topLeft(), text.center(), text.bottomRight()}) {
                QWidget* shown = window->childAt(point);
                EXPECT_TRUE(shown == bar || bar->isAncestorOf(shown)) << "pane " << pane << " is covered";
            }
        }
    });
    EXPECT_TRUE(run.shown);
}

INSTANTIATE_TEST_SUITE_P(ClientSizes, ChunkViewLayout, testing::Values(
    LayoutCase{"KnownSize", 400, 300, 16, QRect(5, 5, 390, 274)},
    LayoutCase{"NarrowScrollBar", 400, 300, 8, QRect(5, 5, 390, 282)},
    LayoutCase{"Tall", 250, 600, 16, QRect(5, 5, 240, 574)},
    LayoutCase{"Tiny", 8, 24, 16, QRect(5, 5, 0, 0)}
));

TEST(ChunkViewDlg, LoadedTreeStartsCollapsedWithAButtonAtTheTop)
{
    TempFile file(WorkedExample());
    CChunkViewDlg dialog;
    RunDialog(dialog, OpenFileAnswer::Type(Path(file)), [&](QWidget* window) {
        QTreeView* view = TreeViewOf(window);
        EXPECT_EQ(ShownRows(view), QStringList{"[4d4d]:52 root"});
        ClickButton(view, view->model()->index(0, 0));
        EXPECT_EQ(ShownRows(view), (QStringList{"[4d4d]:52 root", "  [2]:4 - VERSION", "  [3d3d]:36 - EDIT3DS"}));
        ClickButton(view, FindRow(view, QStringLiteral("[3d3d]:36 - EDIT3DS")));
        EXPECT_EQ(ShownRows(view).size(), 4);
    });
}

enum class By { Mouse, Keyboard };

struct SelectCase {
    const char* name;
    Bytes bytes;
    std::vector<const char*> labels;  // selected in turn, each after its ancestors are expanded
    By by;
    QStringList panes;                // afterwards, with pane 0 the file's name
};

void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.name; }

class ChunkViewSelection : public testing::TestWithParam<SelectCase> {};

// Selecting a chunk shows its record: its length field and where its header starts. Lines
// without a record change nothing, and nothing changes the file's name.
TEST_P(ChunkViewSelection, Panes)
{
    const SelectCase& c = GetParam();
    TempFile file(c.bytes);
    const QString name = QString::fromStdString(file.Path()).section(QLatin1Char('/'), -1);
    CChunkViewDlg dialog;
    const DialogRun run = RunDialog(dialog, OpenFileAnswer::Type(Path(file)), [&](QWidget* window) {
        QTreeView* view = TreeViewOf(window);
        for (const char* label : c.labels) {
            const QModelIndex row = FindRow(view, QString::fromUtf8(label));
            ASSERT_TRUE(row.isValid()) << label;
            ExpandTo(view, row);
            if (c.by == By::Mouse) {
                ClickRow(view, row);
            } else {
                // Down and Up from where the caret is, as far as it takes.
                for (int step = 0; step < 50 && SelectedRow(view) != label; ++step)
                    PressKey(window, view->visualRect(row).top() > view->visualRect(view->currentIndex()).top()
                                         ? Qt::Key_Down : Qt::Key_Up);
            }
            ASSERT_EQ(SelectedRow(view), QString::fromUtf8(label));
            EXPECT_EQ(PaneTexts(window).value(0), name);
        }
        EXPECT_EQ(PaneTexts(window), QStringList{name} + c.panes);
    });
    EXPECT_TRUE(run.shown);
}

INSTANTIATE_TEST_SUITE_P(Items, ChunkViewSelection, testing::Values(
    SelectCase{"RootByItsLengthField", ShortRoot(), {"[2]:4 - VERSION", "[4d4d]:52 root"}, By::Mouse,
               {"Size: 58", "Offset: #0"}},
    SelectCase{"ChunkAt22", WorkedExample(), {"[4000]:30 - EDIT_OBJECT - \"Box\""}, By::Mouse,
               {"Size: 36", "Offset: #16"}},
    // The offset's hexadecimal letters are capitals.
    SelectCase{"ChunkAt26", Chunk(0x4D4D, Chunk(0x0000, Bytes(14, 'x')) + Chunk(0xB000)), {"[b000]:0 - KEY_FRAMER"},
               By::Mouse, {"Size: 6", "Offset: #1A"}},
    SelectCase{"ByKeyboard", WorkedExample(), {"[4110]:14 - TRI_VERTEXLIST", "[2]:4 - VERSION"}, By::Keyboard,
               {"Size: 10", "Offset: #6"}},
    SelectCase{"DetailLine", WorkedExample(), {"[4110]:14 - TRI_VERTEXLIST", "--vertex[1]"}, By::Mouse,
               {"Size: 20", "Offset: #26"}},
    SelectCase{"DetailLineByKeyboard", WorkedExample(), {"[2]:4 - VERSION", "--version=3"}, By::Keyboard,
               {"Size: 10", "Offset: #6"}},
    SelectCase{"DiagnosticLine", ShortRoot(), {"[2]:4 - VERSION", "# slack"}, By::Mouse,
               {"Size: 10", "Offset: #6"}}
));

// A root whose edit chunk holds a child of length 100 in 6 bytes; the root goes on after it.
Bytes ChildPastItsParent()
{
    return Chunk(0x4D4D, Chunk(0x3D3D, Header(0xA200, 100)) + Chunk(0x0002, I32(3)));
}

// The reason the reader gives for the file's first diagnostic line, as kivrel-dump shows it.
std::string ReasonOf(const TempFile& file)
{
    class CFirstReason : public CChunkSink {
    public:
        void AddChunk(int, std::string_view, const ChunkFacts&) override {}
        void AddDetail(int, std::string_view, const PayloadFacts&) override {}
        void AddDiagnostic(int, std::string_view, const DiagnosticFacts& facts) override
        {
            if (!m_found) {
                m_reason = facts.reason;
                m_found = true;
            }
        }
        std::string m_reason;
        bool m_found = false;
    } sink;
    CChunkReader reader;
    reader.Load(file.Path().c_str(), sink);
    return sink.m_reason;
}

struct TipCase {
    const char* name;
    Bytes bytes;
    bool missing;        // the name typed is of no file at all
    const char* row;     // the diagnostic's label
    const char* place;   // what comes before the reason: its offset, or nothing
    const char* reason;  // nullptr: whatever the reader gives, whose wording is not the window's
};

void PrintTo(const TipCase& c, std::ostream* os) { *os << c.name; }

class ChunkViewTip : public testing::TestWithParam<TipCase> {};

// A diagnostic's tooltip is its offset in hexadecimal and its reason, or its reason alone where
// the fault has no place in the file; the view shows it on hovering. Its label, the detail line
// (no tooltip) and the panes stay as they were.
TEST_P(ChunkViewTip, DiagnosticShowsItsPlaceAndReason)
{
    const TipCase& c = GetParam();
    TempFile file(c.bytes);
    const std::string reason = c.reason ? c.reason : ReasonOf(file);
    ASSERT_FALSE(reason.empty());
    const std::string tip = c.place + reason;
    CChunkViewDlg dialog;
    const DialogRun run = RunDialog(dialog, OpenFileAnswer::Type(c.missing ? QStringLiteral("no such file.3ds") : Path(file)),
                                    [&](QWidget* window) {
        QTreeView* view = TreeViewOf(window);
        const QModelIndex row = FindRow(view, QString::fromUtf8(c.row));
        ASSERT_TRUE(row.isValid());
        EXPECT_EQ(row.data(Qt::ToolTipRole).toString().toStdString(), tip);
        EXPECT_EQ(row.data(Qt::DisplayRole).toString(), QString::fromUtf8(c.row));
        if (!c.missing) {
            const QModelIndex detail = FindRow(view, QStringLiteral("--version=3"));
            ASSERT_TRUE(detail.isValid());
            // A detail line has no tip; its chunk's is its values (ChunkViewChunkTip).
            EXPECT_FALSE(detail.data(Qt::ToolTipRole).isValid());
            EXPECT_EQ(detail.parent().data(Qt::ToolTipRole).toString(), "payload: file version\nversion: 3");
        }

        // Hovering the row shows that text.
        const QStringList panes = PaneTexts(window);
        ExpandTo(view, row);
        view->scrollTo(row);
        const QPoint at = view->visualRect(row).center();
        QHelpEvent hover(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &hover);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text().toStdString(), tip);
        QToolTip::hideText();
        ClickRow(view, row);
        EXPECT_EQ(SelectedRow(view), QString::fromUtf8(c.row));
        EXPECT_EQ(PaneTexts(window), panes);
    });
    EXPECT_TRUE(run.shown);
}

INSTANTIATE_TEST_SUITE_P(Lines, ChunkViewTip, testing::Values(
    TipCase{"ChildPastItsParent", ChildPastItsParent(), false, "#[a200]: out of bound!", "#C: ",
            "length 100 exceeds the 6 bytes left in its parent"},
    TipCase{"FileEnd", ShortRoot(), false, "# slack", "#10: ", nullptr},
    TipCase{"FileNotFound", Bytes(), true, "file not found!", "", "No such file or directory"}
));

struct EndCase {
    const char* name;
    int key;  // 0: the caption's close box
    INT_PTR result;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class ChunkViewEnd : public testing::TestWithParam<EndCase> {};

// Enter, Escape and the close box end the dialog at once, whichever control has the focus.
TEST_P(ChunkViewEnd, EndsTheDialog)
{
    TempFile file(WorkedExample());
    CChunkViewDlg dialog;
    bool endedAtOnce = false;
    const DialogRun run = RunDialog(dialog, OpenFileAnswer::Type(Path(file)), [&](QWidget* window) {
        ASSERT_EQ(QApplication::focusWidget(), TreeViewOf(window));
        if (GetParam().key)
            PressKey(window, GetParam().key);
        else
            window->close();
        endedAtOnce = !window->isVisible() && QApplication::activeModalWidget() == nullptr;
    });
    EXPECT_TRUE(run.shown);
    EXPECT_TRUE(endedAtOnce);
    EXPECT_EQ(run.result, GetParam().result);
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ways, ChunkViewEnd, testing::Values(
    EndCase{"Enter", Qt::Key_Return, IDOK},
    EndCase{"KeypadEnter", Qt::Key_Enter, IDOK},
    EndCase{"Escape", Qt::Key_Escape, IDCANCEL},
    EndCase{"CloseBox", 0, IDCANCEL}
));

// F1 is the application's help command, and with no help file that shows nothing at all.
TEST(ChunkViewDlg, F1ShowsNothing)
{
    AFX_CMDHANDLERINFO handler{nullptr};
    ASSERT_TRUE(AfxGetApp()->OnCmdMsg(ID_HELP, CN_COMMAND, nullptr, &handler));
    EXPECT_EQ(handler.pTarget, AfxGetApp());

    TempFile file(WorkedExample());
    CChunkViewDlg dialog;
    RunDialog(dialog, OpenFileAnswer::Type(Path(file)), [&](QWidget* window) {
        const QStringList panes = PaneTexts(window);
        QList<QWidget*> before;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                before.append(top);
        PressKey(window, Qt::Key_F1);
        QApplication::processEvents();
        QList<QWidget*> after;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                after.append(top);
        EXPECT_EQ(after, before);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), window);
        EXPECT_EQ(PaneTexts(window), panes);
    });
}

// The application runs the dialog as its main window and ends when it closes.
TEST(ChunkViewApp, InitInstanceRunsTheMainDialog)
{
    CWinApp* app = AfxGetApp();
    ASSERT_NE(dynamic_cast<CChunkViewApp*>(app), nullptr);
    BOOL result = TRUE;
    const DialogRun run = RunModal([&] { result = app->InitInstance(); return INT_PTR(0); },
                                   [&] { return AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : nullptr; },
                                   OpenFileAnswer::Cancel(), [&](QWidget* window) {
        EXPECT_NE(dynamic_cast<CChunkViewDlg*>(AfxGetMainWnd()), nullptr);
        EXPECT_EQ(PaneTexts(window), kInitialPanes);
    });
    EXPECT_TRUE(run.shown);
    EXPECT_EQ(result, FALSE);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

} // namespace
