// CControlBar: a bar docked along an edge of its parent's client area, laid out there by the
// parent's RepositionBars.
#pragma once

#include "platform/gui/Rect.h"
#include "platform/gui/Wnd.h"

class CControlBar : public CWnd {
public:
    // The bar's size when docked: its own thickness across, the whole edge along.
    virtual SIZE CalcFixedLayout(BOOL bStretch, BOOL bHorz) = 0;

    // Takes the bar's place from the edge of remaining that the bar is aligned to.
    void OnSizeParent(CRect& remaining);

protected:
    DWORD m_dwStyle = 0;  // the CBRS_ styles
};
