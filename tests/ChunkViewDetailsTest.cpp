// What the main window shows beyond the tree and the status bar, driven offscreen as a user
// drives it: a chunk's tip (its values and findings, read back from the view), the details pane
// that F9 shows and hides (its place beside the tree, its header, values and bytes), Ctrl+C's
// text, and finding chunks with Ctrl+F, F3 and Shift+F3.
#include "driver/DialogDriver.h"
#include "tests/support/ChunkWriter.h"
#include "tests/support/Run.h"
#include "tests/support/Samples.h"
#include "viewer/ChunkViewDlg.h"

#include "platform/gui/qt/StatusBarWidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QPlainTextEdit>
#include <QToolTip>
#include <QTreeView>

#include <algorithm>
#include <string>
#include <vector>

using namespace fixture;

// Lines joined by '\n', as std::string, so that a failure shows them as text.
std::string Joined(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}

namespace {

// A mesh of count vertices (i, 0.5, -i) and, after them, a face list of faces.
Bytes MeshFile(int vertices, const Bytes& faces = {})
{
    Bytes list = U16(static_cast<uint16_t>(vertices));
    for (int i = 0; i < vertices; ++i)
        list += Floats({static_cast<float>(i), 0.5f, static_cast<float>(-i)});
    Bytes mesh = Chunk(0x4100, Chunk(0x4110, list) + faces);
    return Chunk(0x4D4D, Chunk(0x0002, I32(3)) + Chunk(0x3D3D, Chunk(0x4000, Name("Box") + mesh)));
}

// The window on the file, opened as from the command line; inspect runs once it is up.
DialogRun OnFile(const TempFile& file, const std::function<void(QWidget*, QTreeView*)>& inspect)
{
    CChunkViewDlg dialog;
    dialog.SetPathToOpen(CString(file.Path()));
    return RunDialog(dialog, OpenFileAnswer::Cancel(), [&](QWidget* window) { inspect(window, TreeViewOf(window)); });
}

// The row of a label, its ancestors opened and the row selected by a click.
QModelIndex Select(QTreeView* view, const char* label)
{
    const QModelIndex row = FindRow(view, QString::fromUtf8(label));
    EXPECT_TRUE(row.isValid()) << label;
    if (!row.isValid())
        return row;
    ExpandTo(view, row);
    ClickRow(view, row);
    return row;
}

// The tooltip the view shows when the pointer rests on the row.
QString HoverTip(QTreeView* view, const QModelIndex& row)
{
    ExpandTo(view, row);
    view->scrollTo(row);
    const QPoint at = view->visualRect(row).center();
    QHelpEvent hover(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &hover);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return text;
}

QPlainTextEdit* PaneOf(QWidget* window)
{
    return window->findChild<QPlainTextEdit*>();
}

std::string PaneText(QWidget* window)
{
    return PaneOf(window)->toPlainText().toStdString();
}

// A file given to the window opens without the open-file dialog, its name in pane 0 as the
// dialog's choice would show it; one that does not exist is the one line that says so.
TEST(ChunkViewOpen, GivenFileOpensWithoutTheDialog)
{
    TempFile file(WorkedExample());
    const std::string missing = file.Path() + "-gone.3ds";
    for (const std::string& path : {file.Path(), missing}) {
        CChunkViewDlg dialog;
        dialog.SetPathToOpen(CString(path));
        const DialogRun run = RunDialog(dialog, OpenFileAnswer::Cancel(), [&](QWidget* window) {
            const QString name = QString::fromStdString(path).section(QLatin1Char('/'), -1);
            EXPECT_EQ(PaneTexts(window).value(0), name);
            EXPECT_EQ(ShownRows(TreeViewOf(window)),
                      QStringList{path == missing ? "file not found!" : "[4d4d]:52 root"});
        });
        EXPECT_TRUE(run.shown);
        EXPECT_FALSE(run.answered) << "an open-file dialog came up";
    }
}

// The face list's fixture: 20 vertices, and one face whose third corner is vertex 25.
Bytes FacePastVertices()
{
    return MeshFile(20, Chunk(0x4120, U16(1) + U16(0) + U16(1) + U16(25) + U16(7)));
}

// kivrel-dump --values=all's value lines under the chunk whose line ends with label, without
// the columns and the indentation.
QStringList DumpedValues(const TempFile& file, const std::string& label)
{
    const RunResult run = RunProgram({KIVREL_DUMP_PATH, "--values=all", file.Path()});
    QStringList values;
    bool in = false;
    size_t indent = 0;
    for (const QString& line : QString::fromStdString(run.out).split(QLatin1Char('\n'))) {
        const std::string text = line.toStdString();
        if (!in) {
            if (text.size() >= label.size() && text.compare(text.size() - label.size(), label.size(), label) == 0) {
                in = true;
                indent = text.size() - label.size() + 2;
            }
            continue;
        }
        if (text.size() <= indent || text.find_first_not_of(' ') != indent)
            break;
        if (text.compare(indent, 2, "--") != 0)  // the detail line is the tree's own
            values.append(QString::fromStdString(text.substr(indent)));
    }
    return values;
}

struct TipCase {
    const char* name;
    const char* row;
    QStringList lines;  // empty: no tooltip
};

void PrintTo(const TipCase& c, std::ostream* os) { *os << c.name; }

class ChunkViewChunkTip : public testing::TestWithParam<TipCase> {};

// A chunk's tip is its payload's name and values as the dump prints them, the first 12 lines
// and a line for the rest, then the check's findings in it; the view shows it on hovering. A
// chunk with neither has no tooltip.
TEST_P(ChunkViewChunkTip, ValuesAndFindings)
{
    const TipCase& c = GetParam();
    TempFile file(FacePastVertices());
    const DialogRun run = OnFile(file, [&](QWidget*, QTreeView* view) {
        const QModelIndex row = FindRow(view, QString::fromUtf8(c.row));
        ASSERT_TRUE(row.isValid());
        if (c.lines.isEmpty()) {
            EXPECT_FALSE(row.data(Qt::ToolTipRole).isValid());
            EXPECT_EQ(HoverTip(view, row), QString());
            return;
        }
        EXPECT_EQ(row.data(Qt::ToolTipRole).toString().toStdString(), Joined(c.lines));
        EXPECT_EQ(HoverTip(view, row).toStdString(), Joined(c.lines));
    });
    EXPECT_TRUE(run.shown);
}

INSTANTIATE_TEST_SUITE_P(Chunks, ChunkViewChunkTip, testing::Values(
    TipCase{"Version", "[2]:4 - VERSION", {"payload: file version", "version: 3"}},
    TipCase{"TwentyVertices", "[4110]:242 - TRI_VERTEXLIST",
            {"payload: vertices", "count: 20", "[0] x=0 y=0.5 z=0", "[1] x=1 y=0.5 z=-1", "[2] x=2 y=0.5 z=-2",
             "[3] x=3 y=0.5 z=-3", "[4] x=4 y=0.5 z=-4", "[5] x=5 y=0.5 z=-5", "[6] x=6 y=0.5 z=-6",
             "[7] x=7 y=0.5 z=-7", "[8] x=8 y=0.5 z=-8", "[9] x=9 y=0.5 z=-9",
             "\u2026 10 more values (kivrel-dump --values=all)"}},
    TipCase{"FaceWithAFinding", "[4120]:10 - TRI_FACELIST",
            {"payload: faces", "count: 1", "[0] a=0 b=1 c=25 flags=0x0007 (edge-ca edge-bc edge-ab)",
             "#126: error: face 0 names vertex 25, past the 20 of mesh \"Box\" [face-vertex]"}},
    TipCase{"ContainerWithoutValues", "[3d3d]:280 - EDIT3DS", {}}
));

// The tip's lines are the dump's, line for line.
TEST(ChunkViewChunkTip, SameLinesAsTheDump)
{
    TempFile file(FacePastVertices());
    for (const char* label : {"[4110]:242 - TRI_VERTEXLIST", "[4120]:10 - TRI_FACELIST"}) {
        const QStringList dumped = DumpedValues(file, label);
        ASSERT_GE(dumped.size(), 3) << label;
        OnFile(file, [&](QWidget*, QTreeView* view) {
            const QStringList tip = FindRow(view, QString::fromUtf8(label)).data(Qt::ToolTipRole).toString().split('\n');
            const qsizetype shown = std::min<qsizetype>(dumped.size(), 12);
            EXPECT_EQ(Joined(tip.mid(0, shown)), Joined(dumped.mid(0, shown))) << label;
        });
    }
}

// While the pane is hidden the tree has the window's layout alone; F9 puts the pane beside it,
// the tree taking two fifths of the width between the margins, and a resize keeps both; F9
// again hides it and the tree has the whole width again.
TEST(ChunkViewPane, F9ShowsItBesideTheTreeAndHidesIt)
{
    TempFile file(WorkedExample());
    const DialogRun run = OnFile(file, [&](QWidget* window, QTreeView* view) {
        QPlainTextEdit* pane = PaneOf(window);
        ASSERT_NE(pane, nullptr);
        const int scrollBar = GetSystemMetrics(SM_CXVSCROLL);
        ASSERT_TRUE(ResizeClient(window, 600, 400));
        EXPECT_FALSE(pane->isVisible());
        EXPECT_EQ(view->geometry(), QRect(5, 5, 590, 390 - scrollBar));

        PressKey(window, Qt::Key_F9);
        EXPECT_TRUE(pane->isVisible());
        EXPECT_EQ(view->geometry(), QRect(5, 5, 234, 390 - scrollBar));
        EXPECT_EQ(pane->geometry(), QRect(244, 5, 351, 390 - scrollBar));
        ASSERT_TRUE(ResizeClient(window, 815, 500));
        EXPECT_EQ(view->geometry(), QRect(5, 5, 320, 490 - scrollBar));
        EXPECT_EQ(pane->geometry(), QRect(330, 5, 480, 490 - scrollBar));
        // The status bar stays whole over both.
        EXPECT_EQ(StatusBarOf(window)->geometry().bottom(), window->height() - 1);

        PressKey(window, Qt::Key_F9);
        EXPECT_FALSE(pane->isVisible());
        EXPECT_EQ(view->geometry(), QRect(5, 5, 805, 490 - scrollBar));
        EXPECT_EQ(QApplication::focusWidget(), view);
    });
    EXPECT_TRUE(run.shown);
}

// The pane follows the selection: a chunk's id and name, length and offset, values, findings,
// and its bytes, the header on a row of its own.
TEST(ChunkViewPane, ChunkHeaderValuesFindingsAndBytes)
{
    TempFile file(WorkedExample());
    const DialogRun run = OnFile(file, [&](QWidget* window, QTreeView* view) {
        PressKey(window, Qt::Key_F9);
        Select(view, "[4110]:14 - TRI_VERTEXLIST");
        EXPECT_EQ(PaneText(window), Joined(QStringList{
            "[4110] TRI_VERTEXLIST",
            "length 20 (a 6-byte header, a body of 14), at #26",
            "",
            "values:",
            "payload: vertices",
            "count: 1",
            "[0] x=0 y=0 z=0",
            "",
            "findings:",
            "none",
            "",
            "bytes:",
            "#00000026  10 41 14 00 00 00                                 .A....",
            "#0000002C  01 00 00 00 00 00 00 00  00 00 00 00 00 00        ..............",
        }));
        // A detail line shows its chunk.
        Select(view, "--vertex[1]");
        EXPECT_TRUE(PaneOf(window)->toPlainText().startsWith("[4110] TRI_VERTEXLIST\n"));
        Select(view, "[3d3d]:36 - EDIT3DS");
        EXPECT_TRUE(PaneOf(window)->toPlainText().contains("\nvalues:\nnone decoded\n"));
    });
    EXPECT_TRUE(run.shown);
}

// Of a long body the pane shows the first 64 KiB, 16 bytes a row, and says how much more there is.
TEST(ChunkViewPane, LongBodyShowsItsFirst64KiB)
{
    TempFile file(Chunk(0x4D4D, Chunk(0x2222, Bytes(70000, 'k'))));
    const DialogRun run = OnFile(file, [&](QWidget* window, QTreeView* view) {
        PressKey(window, Qt::Key_F9);
        Select(view, "[2222]:70000 - <unknown>");
        const QStringList lines = PaneOf(window)->toPlainText().split('\n');
        const qsizetype bytes = lines.indexOf("bytes:");
        ASSERT_GE(bytes, 0);
        ASSERT_EQ(lines.size(), bytes + 1 + 1 + 4096 + 1);
        EXPECT_EQ(lines[bytes + 2].toStdString(), "#0000000C  6B 6B 6B 6B 6B 6B 6B 6B  6B 6B 6B 6B 6B 6B 6B 6B  kkkkkkkkkkkkkkkk");
        EXPECT_EQ(lines[bytes + 1 + 4096].left(10).toStdString(), "#0000FFFC ");
        EXPECT_EQ(lines.back().toStdString(), "\u2026 4464 more bytes of the body, to #1117C");
    });
    EXPECT_TRUE(run.shown);
}

// A diagnostic line's pane is its line, its place and reason, and the bytes where the fault lies.
TEST(ChunkViewPane, DiagnosticShowsTheBytesOfItsFault)
{
    TempFile file(Chunk(0x4D4D, Chunk(0x3D3D, Header(0xA200, 100)) + Chunk(0x0002, I32(3))));
    const DialogRun run = OnFile(file, [&](QWidget* window, QTreeView* view) {
        PressKey(window, Qt::Key_F9);
        Select(view, "#[a200]: out of bound!");
        EXPECT_EQ(PaneText(window), Joined(QStringList{
            "#[a200]: out of bound!",
            "#C: length 100 exceeds the 6 bytes left in its parent",
            "",
            "bytes where the fault lies:",
            "#0000000C  00 A2 64 00 00 00 02 00  0A 00 00 00 03 00 00 00  ..d.............",
        }));
    });
    EXPECT_TRUE(run.shown);
}

// Ctrl+C copies the selected item's line; with the pane shown, a chunk's values come after it.
TEST(ChunkViewCopy, TheLineAndWithThePaneTheValues)
{
    TempFile file(WorkedExample());
    const DialogRun run = OnFile(file, [&](QWidget* window, QTreeView* view) {
        QGuiApplication::clipboard()->clear();
        Select(view, "[2]:4 - VERSION");
        PressKey(window, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "[2]:4 - VERSION");
        PressKey(window, Qt::Key_F9);
        view->setFocus();
        PressKey(window, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "[2]:4 - VERSION\npayload: file version\nversion: 3");
        Select(view, "--version=3");
        PressKey(window, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "--version=3");
    });
    EXPECT_TRUE(run.shown);
}

// Two objects, so that a name has two matches.
Bytes TwoBoxes()
{
    Bytes mesh = Chunk(0x4100, Chunk(0x4110, U16(1) + Floats({0, 0, 0})));
    return Chunk(0x4D4D, Chunk(0x0002, I32(3)) + Chunk(0x3D3D, Chunk(0x4000, Name("Box01") + mesh) +
                                                               Chunk(0x4000, Name("box02") + mesh)));
}

enum class Key { Find, Next, Previous };

struct FindStep {
    Key key;
    const char* typed;     // what the find dialog gets, when it comes
    const char* selected;  // the row selected afterwards
    bool cancel = false;   // the find dialog gets Escape
};

struct FindCase {
    const char* name;
    std::vector<FindStep> steps;
};

void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class ChunkViewFind : public testing::TestWithParam<FindCase> {};

// Ctrl+F selects the next match after the selected item in file order, opening the items above
// it; F3 the one after, Shift+F3 the one before, round past the ends; what matches nothing
// leaves the selection where it was.
TEST_P(ChunkViewFind, SelectsTheMatch)
{
    TempFile file(TwoBoxes());
    const DialogRun run = OnFile(file, [&](QWidget* window, QTreeView* view) {
        Select(view, "[4d4d]:92 root");
        for (const FindStep& step : GetParam().steps) {
            // F3 before anything was looked for asks, as Ctrl+F does.
            if (*step.typed || step.cancel)
                AnswerNextDialog(window, QString::fromUtf8(step.typed), step.cancel);
            if (step.key == Key::Find) {
                PressKey(window, Qt::Key_F, Qt::ControlModifier);
            } else {
                PressKey(window, Qt::Key_F3, step.key == Key::Previous ? Qt::ShiftModifier : Qt::NoModifier);
            }
            QApplication::processEvents();
            ASSERT_EQ(SelectedRow(view).toStdString(), step.selected) << step.typed;
            EXPECT_TRUE(ShownRows(view).filter(QString::fromUtf8(step.selected)).size() >= 1);
            EXPECT_EQ(QApplication::activeModalWidget(), window);
        }
    });
    EXPECT_TRUE(run.shown);
}

INSTANTIATE_TEST_SUITE_P(Queries, ChunkViewFind, testing::Values(
    FindCase{"ById", {{Key::Find, "4110", "[4110]:14 - TRI_VERTEXLIST"}, {Key::Next, "", "[4110]:14 - TRI_VERTEXLIST"}}},
    FindCase{"ByPrefixedId", {{Key::Find, "0x3D3D", "[3d3d]:76 - EDIT3DS"}}},
    FindCase{"ByStoredName", {{Key::Find, "box0", "[4000]:32 - EDIT_OBJECT - \"Box01\""},
                              {Key::Next, "", "[4000]:32 - EDIT_OBJECT - \"box02\""},
                              {Key::Next, "", "[4000]:32 - EDIT_OBJECT - \"Box01\""},
                              {Key::Previous, "", "[4000]:32 - EDIT_OBJECT - \"box02\""}}},
    FindCase{"ByPartOfAName", {{Key::Find, "trimesh", "[4100]:20 - OBJ_TRIMESH"}}},
    FindCase{"ByOffset", {{Key::Find, "#28", "[4110]:14 - TRI_VERTEXLIST"}}},
    FindCase{"ByOffsetInsideChunks", {{Key::Find, "#27", "[3d3d]:76 - EDIT3DS"},
                                      {Key::Next, "", "[4000]:32 - EDIT_OBJECT - \"Box01\""}}},
    FindCase{"NothingMatches", {{Key::Find, "zzz", "[4d4d]:92 root"}, {Key::Find, "#999", "[4d4d]:92 root"}}},
    FindCase{"F3FirstAsks", {{Key::Next, "vertexlist", "[4110]:14 - TRI_VERTEXLIST"},
                             {Key::Previous, "", "[4110]:14 - TRI_VERTEXLIST"}}},
    FindCase{"Cancelled", {{Key::Find, "4110", "[4110]:14 - TRI_VERTEXLIST"},
                           {Key::Find, "", "[4110]:14 - TRI_VERTEXLIST", true},
                           {Key::Next, "", "[4110]:14 - TRI_VERTEXLIST"}}}
));

} // namespace
