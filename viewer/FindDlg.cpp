/*
 * Carries the typed text between the edit box and m_strFind.
 */
#include "viewer/FindDlg.h"

#include "platform/gui/DataExchange.h"

void CFindDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_FIND_TEXT, m_strFind);
}
