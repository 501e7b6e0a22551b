/*
 * Plays the user against modal Qt dialogs, whose calls block until they close. The work is
 * therefore done by 5 ms timers that fire inside the dialog's own event loop: RunModal wraps the
 * blocking call and reports how it went, while AnswerNextDialog arms a timer and returns before
 * the dialog exists. Keys go to the focus widget or a line edit and clicks to the tree view's
 * viewport, so the widgets' own event handling does the rest. The tree helpers read labels and
 * positions through the view and its model.
 */
#include "driver/DialogDriver.h"

#include "platform/gui/Dialog.h"
#include "platform/gui/qt/StatusBarWidget.h"
#include "platform/gui/qt/TreeView.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace fixture {

namespace {

// Types text into the widget a character at a time, as a keyboard would; characters beyond
// ASCII come as text with no key of their own, as from a keyboard layout or input method.
void TypeText(QWidget* target, const QString& text)
{
    for (const QChar c : text) {
        // An ASCII control character fails isPrint, so it too goes as text without a key.
        if (c.unicode() < 0x80 && c.isPrint())
            QTest::keyClick(target, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void Answer(QFileDialog* files, const OpenFileAnswer& answer)
{
    if (answer.look)
        answer.look(files);
    // Read after look has run, since look may move the focus.
    QWidget* focus = files->focusWidget() ? files->focusWidget() : files;
    if (answer.cancel) {
        QTest::keyClick(focus, Qt::Key_Escape);
        return;
    }
    // The name box has the focus when the dialog opens; a look may have moved it.
    auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // fileNameEdit is the object name in Qt's own file dialog; without such a box the keys go to
    // the focus.
    QWidget* target = name ? static_cast<QWidget*>(name) : focus;
    TypeText(target, answer.typed);
    QTest::keyClick(target, Qt::Key_Return);
}

// While this is null, RunModal reports nothing and the caller has only the DialogRun.
void (*g_report)(const char*) = nullptr;

// What went against the expectation, or nullptr.
const char* Unexpected(const DialogRun& run, Expect expect)
{
    // Tested first: a run that timed out has often shown no window either, and the timeout is the
    // cause to name.
    if (run.timedOut)
        return "the dialog's run timed out: every window was closed";
    if (expect == Expect::Window && !run.shown)
        return "the dialog's window never came up, so nothing was inspected";
    if (expect == Expect::NoWindow && run.shown)
        return "the dialog's window came up where none was expected";
    return nullptr;
}

void CloseEverything()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        if (auto* files = qobject_cast<QFileDialog*>(window))
            files->reject();
        else
            window->close();
    }
}

} // namespace

void ReportRunsTo(void (*report)(const char* what))
{
    g_report = report;
}

DialogRun RunModal(const std::function<INT_PTR()>& start, const std::function<QWidget*()>& window,
                   const OpenFileAnswer& answer, const std::function<void(QWidget*)>& inspect, int timeoutMs,
                   Expect expect)
{
    DialogRun run;
    // Stages only move forward, so the answer and the inspection each happen at most once. Answer
    // may be skipped: the window is accepted in either of the first two stages.
    enum class Stage { Answer, Inspect, Done } stage = Stage::Answer;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The timer keeps running after the limit, so later ticks close whatever has come up
        // since, until start() returns.
        if (clock.elapsed() > timeoutMs) {
            run.timedOut = true;
            CloseEverything();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (stage == Stage::Answer) {
            // Typing starts once the dialog has the keyboard, as it would for a user.
            if (auto* files = qobject_cast<QFileDialog*>(modal); files && files->isActiveWindow()) {
                stage = Stage::Inspect;
                run.answered = true;
                Answer(files, answer);
                return;
            }
        }
        if (stage != Stage::Done) {
            QWidget* shown = window();
            // Requiring modal == shown holds the inspection back while another modal dialog, such
            // as the open-file one, lies on top.
            if (shown && shown->isVisible() && modal == shown && shown->isActiveWindow()) {
                stage = Stage::Done;
                run.shown = true;
                if (inspect)
                    inspect(shown);
                // The window is asked for again because inspect may have closed it, leaving shown
                // dangling. Escape is sent once; a window that ignores it stays until the timeout.
                if (QWidget* still = window(); still && still->isVisible())
                    PressKey(still, Qt::Key_Escape);
            }
        }
    });
    poll.start();
    // Blocks until the dialog ends; the ticks above run inside its event loop.
    run.result = start();
    poll.stop();
    if (const char* what = Unexpected(run, expect); what && g_report)
        g_report(what);
    return run;
}

DialogRun RunDialog(CDialog& dialog, const OpenFileAnswer& answer, const std::function<void(QWidget*)>& inspect,
                    int timeoutMs, Expect expect)
{
    // The window is looked up on each tick, not once, as it need not exist before DoModal runs.
    return RunModal([&] { return dialog.DoModal(); }, [&] { return dialog.GetSafeHwnd(); }, answer, inspect,
                    timeoutMs, expect);
}

QTreeView* TreeViewOf(QWidget* window)
{
    return window ? window->findChild<QTreeView*>() : nullptr;
}

CStatusBarWidget* StatusBarOf(QWidget* window)
{
    if (!window)
        return nullptr;
    for (QWidget* child : window->findChildren<QWidget*>())
        if (auto* bar = dynamic_cast<CStatusBarWidget*>(child))
            return bar;
    return nullptr;
}

QStringList PaneTexts(QWidget* window)
{
    QStringList texts;
    if (CStatusBarWidget* bar = StatusBarOf(window))
        for (int i = 0; i < bar->PaneCount(); ++i)
            texts.append(bar->PaneText(i));
    return texts;
}

QModelIndex FindRow(QTreeView* view, const QString& text)
{
    QAbstractItemModel* model = view->model();
    // An explicit stack, with rows pushed last to first so that row 0 is taken first. With A
    // (children A1, A2) and B at the top, the visits go A, A1, A2, B. The invalid root index only
    // starts the walk.
    QList<QModelIndex> stack{QModelIndex()};
    while (!stack.isEmpty()) {
        const QModelIndex parent = stack.takeLast();
        const int rows = model->rowCount(parent);
        for (int row = rows - 1; row >= 0; --row)
            stack.append(model->index(row, 0, parent));
        if (parent.isValid() && parent.data().toString() == text)
            return parent;
    }
    return QModelIndex();
}

QStringList ShownRows(QTreeView* view)
{
    QStringList rows;
    // indexBelow steps over visible rows only, so children of collapsed rows are left out; an
    // empty model gives an invalid first index and no rows.
    for (QModelIndex index = view->model()->index(0, 0); index.isValid(); index = view->indexBelow(index)) {
        int depth = 0;
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
            ++depth;
        rows.append(QString(2 * depth, QLatin1Char(' ')) + index.data().toString());
    }
    return rows;
}

QString SelectedRow(QTreeView* view)
{
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString() : selected.front().data().toString();
}

void ClickRow(QTreeView* view, const QModelIndex& index)
{
    // Scrolling comes first because visualRect is in viewport coordinates, which scrolling
    // changes.
    view->scrollTo(index);
    const QRect rect = view->visualRect(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rect.left() + 3, rect.center().y()));
}

void ClickButton(QTreeView* view, const QModelIndex& index)
{
    view->scrollTo(index);
    const QRect rect = view->visualRect(index);
    // The row's rectangle starts after its indentation, and the expand button lies in the last
    // indentation step before it: with left 40 and indentation 20, the click lands at x = 30.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(rect.left() - view->indentation() / 2, rect.center().y()));
}

void ExpandTo(QTreeView* view, const QModelIndex& index)
{
    QList<QModelIndex> ancestors;
    // Outermost first: an inner ancestor has no visible button until those above it are open.
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        ancestors.prepend(up);
    for (const QModelIndex& ancestor : ancestors)
        if (!view->isExpanded(ancestor))
            ClickButton(view, ancestor);
}

int DeepestExpansion()
{
    return CTreeView::DeepestExpansion();
}

namespace {

QtMessageHandler g_nextHandler = nullptr;

void DropOffscreenNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
        return;
    g_nextHandler(type, context, message);
}

} // namespace

void QuietOffscreenNotes()
{
    // Qt returns the handler being replaced, to which DropOffscreenNotes passes on everything it
    // does not drop.
    g_nextHandler = qInstallMessageHandler(DropOffscreenNotes);
}

void AnswerNextDialog(QWidget* window, const QString& typed, bool cancel, int timeoutMs)
{
    // On the heap, because both outlive this call; the tick that answers or expires releases them.
    auto* poll = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool expired = clock->elapsed() > timeoutMs;
        // window may itself be modal, so it does not count as the dialog awaited. It is only
        // compared here, never dereferenced.
        if (!expired && (!modal || modal == window || !modal->isActiveWindow()))
            return;
        poll->stop();
        // The timer is still emitting its signal, so its deletion is deferred.
        poll->deleteLater();
        delete clock;
        if (expired)
            return;
        QWidget* focus = modal->focusWidget() ? modal->focusWidget() : modal;
        if (cancel) {
            QTest::keyClick(focus, Qt::Key_Escape);
            return;
        }
        auto* edit = modal->findChild<QLineEdit*>();
        QWidget* target = edit ? static_cast<QWidget*>(edit) : focus;
        // Clearing makes the typed text replace a prefilled value.
        if (edit)
            edit->clear();
        TypeText(target, typed);
        QTest::keyClick(target, Qt::Key_Return);
    });
    poll->start();
}

void PressKey(QWidget* window, int key, Qt::KeyboardModifiers modifiers)
{
    QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
}

bool ResizeClient(QWidget* window, int width, int height)
{
    window->resize(width, height);
    QElapsedTimer clock;
    clock.start();
    // The new size may arrive only with later events, so they are pumped for up to 5 seconds. A
    // size the window refuses, such as one below its minimum, ends in false.
    while (window->size() != QSize(width, height) && clock.elapsed() < 5000)
        QTest::qWait(5);
    QApplication::processEvents();
    return window->size() == QSize(width, height);
}

} // namespace fixture
