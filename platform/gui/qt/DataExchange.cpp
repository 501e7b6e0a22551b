/*
 * Moves values between a dialog's controls and its members, one control per call. Each function
 * first resolves the control id to a window and does nothing if there is none.
 */
#include "platform/gui/DataExchange.h"

#include "platform/gui/Wnd.h"
#include "platform/gui/qt/Controls.h"

#include <QtGlobal>

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND hWnd = nullptr;
    m_pDlgWnd->GetDlgItem(nIDC, &hWnd);
    if (!hWnd)
        qWarning("dialog data exchange: the dialog has no control %d", nIDC);
    return hWnd;
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // An exchange can run many times over a dialog's life; a member that already has a window
    // keeps it.
    if (rControl.m_hWnd)
        return;
    if (HWND hWnd = pDX->PrepareCtrl(nIDC))
        rControl.SubclassWindow(hWnd);
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (!hWnd)
        return;
    if (pDX->m_bSaveAndValidate)
        value = CString(ControlText(hWnd));
    else
        SetControlText(hWnd, value.View());
}
