// CControlBar: a bar docked along the bottom edge of its parent's client area, laid out there by
// the parent's RepositionBars (WM_SIZEPARENT).
#pragma once

#include "platform/gui/Rect.h"
#include "platform/gui/Wnd.h"

class CControlBar : public CWnd {
public:
    // The bar's size when docked: its own thickness across, the whole edge along.
    virtual SIZE CalcFixedLayout(BOOL bStretch, BOOL bHorz) = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Takes the bar's place from the bottom of remaining, if it is aligned there.
    BOOL OnSizeParent(CRect& remaining);

    DWORD m_dwStyle = 0;  // the CBRS_ styles
};
