// CStatusBar: a row of text panes at the bottom of a window. Each pane is as wide as the text it
// starts with and keeps that width; a longer text is cut at the pane's edge.
#pragma once

#include "platform/gui/AfxRes.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/ControlBar.h"

class CStatusBar : public CControlBar {
public:
    // dwCtrlStyle: SBARS_SIZEGRIP for a size grip at the right end; dwStyle: WS_ and CBRS_ styles.
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = 0, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                  UINT nID = AFX_IDW_STATUS_BAR);
    // One pane per id, its text loaded from the string table by that id.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    BOOL SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate = TRUE);

    SIZE CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
};
