/*
 * Keeps the address of the one application object, set by its constructor and cleared by its
 * destructor, so that the global accessors give null outside its lifetime; constructing a second
 * meanwhile aborts the process.
 */
#include "platform/gui/WinApp.h"

#include <cstdio>
#include <cstdlib>

namespace {

CWinApp* g_pApp = nullptr;

} // namespace

CWinApp::CWinApp()
{
    if (g_pApp) {
        std::fputs("a program has one application object only\n", stderr);
        std::abort();
    }
    g_pApp = this;
}

CWinApp::~CWinApp()
{
    g_pApp = nullptr;
}

BOOL CWinApp::InitApplication()
{
    return TRUE;
}

BOOL CWinApp::InitInstance()
{
    return FALSE;
}

int CWinApp::ExitInstance()
{
    return 0;
}

void CWinApp::OnHelp()
{
}

CWinApp* AfxGetApp()
{
    return g_pApp;
}

CWnd* AfxGetMainWnd()
{
    return g_pApp ? g_pApp->m_pMainWnd : nullptr;
}
