// CChunkViewApp: Kivrel's application object. It runs the main dialog and ends with it.
#pragma once

#include "platform/gui/WinApp.h"

class CChunkViewApp : public CWinApp {
public:
    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};
