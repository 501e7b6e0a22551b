// The clipboard and the system's sound, as the program asks for them.
#include "platform/gui/WinUser.h"
#include "platform/gui/qt/TextConversion.h"

#include <QApplication>
#include <QClipboard>

BOOL SetClipboardText(LPCTSTR lpszText)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || !lpszText)
        return FALSE;
    clipboard->setText(AfxDisplayLines(lpszText));
    return TRUE;
}

BOOL MessageBeep(UINT)
{
    QApplication::beep();
    return TRUE;
}
