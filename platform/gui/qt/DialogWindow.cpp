#include "platform/gui/qt/DialogWindow.h"

#include "platform/gui/AfxRes.h"
#include "platform/gui/Wnd.h"
#include "platform/gui/qt/Keyboard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QResizeEvent>

CDialogWindow::CDialogWindow(QWidget* owner, Qt::WindowFlags flags) : QDialog(owner, flags)
{
    // Keys reach the dialog before the control that has the focus, as a dialog's own keys do.
    qApp->installEventFilter(this);
}

CDialogWindow::~CDialogWindow()
{
    qApp->removeEventFilter(this);
}

LRESULT CDialogWindow::Send(UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = CWnd::FromHandlePermanent(this);
    return wnd ? wnd->SendMessage(message, wParam, lParam) : DefaultProc(message, wParam, lParam);
}

LRESULT CDialogWindow::DefaultProc(UINT message, WPARAM, LPARAM)
{
    if (message == WM_PAINT && m_paintEvent)
        QDialog::paintEvent(m_paintEvent);
    return 0;
}

void CDialogWindow::SendSize()
{
    m_sentSize = size();
    UINT type = SIZE_RESTORED;
    if (windowState() & Qt::WindowMinimized)
        type = SIZE_MINIMIZED;
    else if (windowState() & Qt::WindowMaximized)
        type = SIZE_MAXIMIZED;
    Send(WM_SIZE, type, MAKELPARAM(static_cast<UINT>(width()), static_cast<UINT>(height())));
}

void CDialogWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Qt repeats the size a hidden window was given when it is shown; that is no change.
    if (event->size() != m_sentSize)
        SendSize();
}

void CDialogWindow::paintEvent(QPaintEvent* event)
{
    QPaintEvent* outer = m_paintEvent;
    m_paintEvent = event;
    Send(WM_PAINT, 0, 0);
    m_paintEvent = outer;
}

void CDialogWindow::closeEvent(QCloseEvent* event)
{
    Send(WM_CLOSE, 0, 0);
    // The dialog hides its window when it ends; otherwise the close was turned down.
    event->setAccepted(!isVisible());
}

void CDialogWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape is the dialog's IDCANCEL command, handled in eventFilter; nothing else here.
    event->ignore();
}

bool CDialogWindow::HandleDialogKey(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier)
        return false;
    UINT command = 0;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        command = IDOK;
        break;
    case Qt::Key_Escape:
        command = IDCANCEL;
        break;
    case Qt::Key_F1:
        command = ID_HELP;
        break;
    default:
        return false;
    }
    Send(WM_COMMAND, MAKEWPARAM(command, 0), 0);
    return true;
}

bool CDialogWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
        static_cast<QWidget*>(watched)->window() != this || !isVisible())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const CKeyStateScope state(key->modifiers());
    // The dialog sees the key first, as a message about to go to the control with the focus.
    if (const int virtualKey = VirtualKey(key->key())) {
        MSG msg{static_cast<QWidget*>(watched), WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 0};
        CWnd* wnd = CWnd::FromHandlePermanent(this);
        if (wnd && wnd->PreTranslateMessage(&msg))
            return true;
    }
    return HandleDialogKey(key);
}
