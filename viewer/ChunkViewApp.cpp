#include "viewer/ChunkViewApp.h"

#include "viewer/ChunkViewDlg.h"

BEGIN_MESSAGE_MAP(CChunkViewApp, CWinApp)
    ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

// The one application object, there before the program entry runs.
CChunkViewApp theApp;

BOOL CChunkViewApp::InitInstance()
{
    CChunkViewDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    // The dialog has closed: the application ends instead of running a loop of its own.
    return FALSE;
}
