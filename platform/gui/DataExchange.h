// Dialog data exchange: DoDataExchange binds members to the dialog's controls and moves texts
// between them: to the controls when the dialog starts, back to the members on OK.
#pragma once

#include "platform/core/String.h"
#include "platform/gui/WinUser.h"

class CWnd;

class CDataExchange {
public:
    explicit CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate = FALSE)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    // The control's window, or nullptr when the dialog has no control nIDC.
    HWND PrepareCtrl(int nIDC);

    BOOL m_bSaveAndValidate;  // TRUE: from the controls to the members
    CWnd* m_pDlgWnd;
};

// Attaches rControl to the dialog's control nIDC, once.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// The text of the dialog's control nIDC (an edit box) and value.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
