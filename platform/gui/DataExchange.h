// Dialog data exchange: DoDataExchange binds members to the dialog's controls. The program moves
// no values between them, so the exchange has no direction here.
#pragma once

#include "platform/gui/WinUser.h"

class CWnd;

class CDataExchange {
public:
    explicit CDataExchange(CWnd* pDlgWnd) : m_pDlgWnd(pDlgWnd) {}

    // The control's window, or nullptr when the dialog has no control nIDC.
    HWND PrepareCtrl(int nIDC);

    CWnd* m_pDlgWnd;
};

// Attaches rControl to the dialog's control nIDC, once.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
