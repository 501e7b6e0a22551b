// Drives the window's real dialogs offscreen as a user would: answers the open-file dialog by
// typing into it, finds the tree view and the status bar, expands and selects rows through the
// view, reads the panes, presses keys. Used by the GUI tests, the screenshot and the window's
// benchmarks, which reach the window's Qt side through it alone.
#pragma once

#include "platform/core/WinTypes.h"

#include <QModelIndex>
#include <QString>
#include <QStringList>

#include <functional>

class CDialog;
class CStatusBarWidget;
class QFileDialog;
class QTreeView;
class QWidget;

namespace fixture {

// What the open-file dialog gets: a name typed into it and Enter, or Escape; before that,
// look(dialog) may inspect it.
struct OpenFileAnswer {
    bool cancel = true;
    QString typed;
    std::function<void(QFileDialog*)> look;

    static OpenFileAnswer Type(const QString& name) { return OpenFileAnswer{false, name, nullptr}; }
    static OpenFileAnswer Cancel() { return OpenFileAnswer{}; }
};

// Whether the dialog's own window is to come up: not when the dialog ends inside OnInitDialog, nor
// for a dialog that has no window of its own here (the open-file dialog alone).
enum class Expect { Window, NoWindow };

struct DialogRun {
    INT_PTR result = -1;    // what DoModal returned
    bool answered = false;  // the open-file dialog came up and was answered
    bool shown = false;     // the dialog's window came up and was handed to the inspection
    bool timedOut = false;  // something never came: every window was closed
};

// Runs dialog.DoModal(). The open-file dialog, if one comes, gets the answer; once the dialog's
// own window is up, inspect(window) runs inside its modal loop. A window still open after the
// inspection is sent Escape. After timeoutMs without the run ending, every window is closed.
// A run that timed out, or whose window came up or not against expect, is reported (see
// ReportRunsTo): a test whose checks all run in inspect cannot pass without its window.
DialogRun RunDialog(CDialog& dialog, const OpenFileAnswer& answer, const std::function<void(QWidget*)>& inspect,
                    int timeoutMs = 30000, Expect expect = Expect::Window);
// The same for any call that runs a dialog modally (start), whose window window() gives.
DialogRun RunModal(const std::function<INT_PTR()>& start, const std::function<QWidget*()>& window,
                   const OpenFileAnswer& answer, const std::function<void(QWidget*)>& inspect, int timeoutMs = 30000,
                   Expect expect = Expect::Window);
// Where runs that went against their expectation are told: the GUI tests fail the running test.
// Without it (the screenshot, the benchmarks) the caller reads DialogRun.
void ReportRunsTo(void (*report)(const char* what));

QTreeView* TreeViewOf(QWidget* window);
CStatusBarWidget* StatusBarOf(QWidget* window);
// The status bar's panes as they are drawn.
QStringList PaneTexts(QWidget* window);

// The first row, depth first over the whole model, whose label is text; expanded or not.
QModelIndex FindRow(QTreeView* view, const QString& text);
// The labels of the rows the view shows now, top to bottom, two spaces a level.
QStringList ShownRows(QTreeView* view);
// The label of the selected row, or an empty string.
QString SelectedRow(QTreeView* view);

// A mouse click on the row's label (scrolled into view first), or on its expand button.
void ClickRow(QTreeView* view, const QModelIndex& index);
void ClickButton(QTreeView* view, const QModelIndex& index);
// Opens every collapsed ancestor of the row with its expand button.
void ExpandTo(QTreeView* view, const QModelIndex& index);
// Items at this depth or deeper (the top level is 0) are not expanded by the tree view, however
// asked: the bound the stack sets.
int DeepestExpansion();

// Drops the offscreen platform's notes on what it cannot do (grab the keyboard, raise a
// window), which say nothing about the program.
void QuietOffscreenNotes();

// The next modal dialog that comes up over window (within timeoutMs) gets text typed into its
// first line edit and Enter, or Escape with cancel; for a key that opens a dialog and waits for
// it, arm this first. Returns at once.
void AnswerNextDialog(QWidget* window, const QString& typed, bool cancel = false, int timeoutMs = 10000);

// A key pressed where the window's focus is.
void PressKey(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The window resized by the user to this client size; returns once it has it.
bool ResizeClient(QWidget* window, int width, int height);

} // namespace fixture
