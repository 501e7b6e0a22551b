#include "viewer/ChunkViewApp.h"

#include "viewer/ChunkViewDlg.h"

BEGIN_MESSAGE_MAP(CChunkViewApp, CWinApp)
    ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

// The one application object, there before the program entry runs.
CChunkViewApp theApp;

BOOL CChunkViewApp::InitApplication()
{
    m_commandLine = ParseCommandLine(m_argc, m_argv);
    return m_commandLine.action == CommandLine::OPEN;
}

BOOL CChunkViewApp::InitInstance()
{
    CChunkViewDlg dlg;
    // A FILE on the command line is opened without asking.
    if (!m_commandLine.file.IsEmpty())
        dlg.SetPathToOpen(m_commandLine.file);
    m_pMainWnd = &dlg;
    dlg.DoModal();
    // The dialog has closed: the application ends instead of running a loop of its own.
    return FALSE;
}

int CChunkViewApp::ExitInstance()
{
    return ExitStatus(m_commandLine);
}
