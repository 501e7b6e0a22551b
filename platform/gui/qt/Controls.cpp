/*
 * Makes Qt widgets for the dialog control classes and moves their text in and out. Creation picks
 * a widget by class name and turns the style bits into Qt properties; the parent given to each
 * widget owns it. The text functions test the widget's actual type instead, so they also work on
 * widgets made elsewhere, falling back to the window title. Text is converted between the
 * program's ANSI and Qt's strings on each crossing.
 */
#include "platform/gui/qt/Controls.h"

#include "platform/gui/Wnd.h"
#include "platform/gui/qt/TextConversion.h"
#include "platform/gui/qt/WndLink.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QAbstractButton>
#include <QPushButton>

#include <strings.h>

namespace {

QWidget* CreateEdit(DWORD style, LPCTSTR title, QWidget* parent)
{
    if (!(style & ES_MULTILINE)) {
        auto* edit = new QLineEdit(AfxDisplayString(title ? title : ""), parent);
        edit->setReadOnly((style & ES_READONLY) != 0);
        edit->setFrame((style & WS_BORDER) != 0);
        return edit;
    }
    auto* edit = new QPlainTextEdit(parent);
    edit->setReadOnly((style & ES_READONLY) != 0);
    // Read-only text is still marked from the keyboard (Shift and the arrows, Home, End), as in
    // an edit control; Qt's read-only default is the mouse alone.
    if (style & ES_READONLY)
        edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Lines as they are, each on its row: an edit control without wrapping.
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A bar whose style bit is absent stays hidden even when the text overflows, and one whose bit
    // is set appears only on overflow.
    edit->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    edit->setFrameShape((style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
    edit->setPlainText(AfxDisplayLines(title ? title : ""));
    return edit;
}

QWidget* CreateButton(DWORD style, LPCTSTR title, QWidget* parent)
{
    auto* button = new QPushButton(AfxDisplayString(title ? title : ""), parent);
    // Qt makes push buttons in a dialog auto-default, so a focused one would take over Enter; with
    // that off, only the template's style names the default button.
    button->setAutoDefault(false);
    // The low four bits hold the button type as a number, not as separate flags, so they are
    // masked and compared whole: 0x50010001 gives 1, the default button.
    button->setDefault((style & 0x0F) == BS_DEFPUSHBUTTON);
    // A click is the button's command to the dialog, as a button's notification is.
    QObject::connect(button, &QPushButton::clicked, button, [button] {
        // The dialog's object is looked up at the click, not when the button is made, so a click
        // finds nothing to send to if no object is attached by then. The control id goes in the
        // low word with a zero notification code above it.
        if (CWnd* dialog = CWnd::FromHandlePermanent(button->window()))
            dialog->SendMessage(WM_COMMAND, static_cast<WPARAM>(CWndLink::ControlId(button)), 0);
    });
    return button;
}

} // namespace

QWidget* CreateStandardControl(LPCTSTR windowClass, DWORD style, LPCTSTR title, QWidget* parent)
{
    if (!windowClass)
        return nullptr;
    if (strcasecmp(windowClass, "EDIT") == 0)
        return CreateEdit(style, title, parent);
    if (strcasecmp(windowClass, "BUTTON") == 0)
        return CreateButton(style, title, parent);
    if (strcasecmp(windowClass, "STATIC") == 0) {
        auto* label = new QLabel(AfxDisplayString(title ? title : ""), parent);
        // A static control's text breaks at words onto the lines its height holds.
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    // An unknown class gives null, as a missing one does, and the caller decides what to do about
    // it.
    return nullptr;
}

void SetControlText(QWidget* widget, std::string_view ansi)
{
    // Only the multi-line edit takes text converted as lines; the other widgets get the plain
    // string conversion.
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget))
        edit->setPlainText(AfxDisplayLines(ansi));
    else if (auto* line = qobject_cast<QLineEdit*>(widget))
        line->setText(AfxDisplayString(ansi));
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(AfxDisplayString(ansi));
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(AfxDisplayString(ansi));
    else
        widget->setWindowTitle(AfxDisplayString(ansi));
}

std::string ControlText(const QWidget* widget)
{
    QString text;
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(widget))
        text = edit->toPlainText();
    else if (auto* line = qobject_cast<const QLineEdit*>(widget))
        text = line->text();
    else if (auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = button->text();
    else
        text = widget->windowTitle();
    return AfxAnsiString(text);
}
