// CWinApp: the application object. The program defines exactly one, as a global; the program
// entry of this layer finds it, calls InitApplication (before any window can open, display or
// not), then InitInstance, which runs the program's dialog, and then ExitInstance, and ends the
// process. There is no message loop of the application's own.
#pragma once

#include "platform/gui/CmdTarget.h"

class CWnd;

class CWinApp : public CCmdTarget {
public:
    CWinApp();
    ~CWinApp() override;

    // Called first, with the command line in m_argc and m_argv, before the display is opened:
    // FALSE ends the program at once with ExitInstance's status (an option that only prints, or
    // a usage error).
    virtual BOOL InitApplication();
    // Runs the application; what it returns does not matter here, the program ends after it.
    virtual BOOL InitInstance();
    // The program's exit status.
    virtual int ExitInstance();

    // The default help command (ID_HELP, F1). No help file comes with this system, so there is
    // nothing to open and nothing to report.
    void OnHelp();

    CWnd* m_pMainWnd = nullptr;
    // The command line as the process got it, the program's name first.
    int m_argc = 0;
    char** m_argv = nullptr;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
