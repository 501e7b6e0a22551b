/*
 * Docks a bar at the bottom of its parent: WM_SIZEPARENT brings the rectangle still free, and the
 * bar takes its height off it, so the next one lands above.
 */
#include "platform/gui/ControlBar.h"

#include "platform/gui/AfxRes.h"

#include <QWidget>

#include <algorithm>

LRESULT CControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZEPARENT)
        return OnSizeParent(*reinterpret_cast<CRect*>(lParam));
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CControlBar::OnSizeParent(CRect& remaining)
{
    if (!m_hWnd || !(m_dwStyle & CBRS_ALIGN_BOTTOM))
        return FALSE;
    const SIZE size = CalcFixedLayout(TRUE, TRUE);
    CRect place = remaining;
    // With bottom 300 and height 20, the bar spans 280 to 300 and leaves 280 as the new bottom.
    place.top = remaining.bottom - size.cy;
    remaining.bottom = place.top;
    m_hWnd->setGeometry(place.left, place.top, std::max(place.Width(), 0), std::max(place.Height(), 0));
    return TRUE;
}
