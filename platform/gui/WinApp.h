// CWinApp: the application object. The program defines exactly one, as a global; the program
// entry of this layer finds it, calls InitInstance and ends the process when it returns.
#pragma once

#include "platform/gui/CmdTarget.h"

class CWnd;

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    // Sets the application up; FALSE ends it at once (after ExitInstance), TRUE runs its loop.
    virtual BOOL InitInstance();
    // The application's event loop, while its main window lasts; returns ExitInstance's code.
    virtual int Run();
    virtual int ExitInstance();

    // The default help command (ID_HELP, F1). No help file comes with this system, so there is
    // nothing to open and nothing to report.
    void OnHelp();

    LPCTSTR m_pszAppName;
    CWnd* m_pMainWnd = nullptr;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
