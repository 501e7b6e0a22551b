// The dialog's window on screen. It turns Qt's events into the dialog's messages: a new client
// size into WM_SIZE, painting into WM_PAINT, the close box into WM_CLOSE, and, whatever control
// has the focus, a key first to the dialog's PreTranslateMessage (its accelerators), then Enter,
// Escape and F1 into the IDOK, IDCANCEL and ID_HELP commands. Qt side only.
#pragma once

#include "platform/gui/qt/WindowHost.h"

#include <QDialog>
#include <QSize>

class CDialogWindow : public QDialog, public CWindowHost {
public:
    CDialogWindow(QWidget* owner, Qt::WindowFlags flags);
    ~CDialogWindow() override;

    LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Tells the dialog its client size now, as a window is told when it is created.
    void SendSize();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam);
    bool HandleDialogKey(const QKeyEvent* event);

    QSize m_sentSize;
    QPaintEvent* m_paintEvent = nullptr;
};
