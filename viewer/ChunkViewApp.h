// CChunkViewApp: Kivrel's application object. It reads the command line, runs the main dialog
// and ends with it.
#pragma once

#include "platform/gui/WinApp.h"
#include "viewer/CommandLine.h"

class CChunkViewApp : public CWinApp {
public:
    BOOL InitApplication() override;
    BOOL InitInstance() override;
    int ExitInstance() override;

    DECLARE_MESSAGE_MAP()

private:
    CommandLine m_commandLine;
};
