/*
 * Docks a bar by cutting a strip of its thickness off one edge of the free rectangle and moving
 * its window there; what is left serves the next bar.
 */
#include "platform/gui/ControlBar.h"

#include "platform/gui/AfxRes.h"

#include <QWidget>

#include <algorithm>

void CControlBar::OnSizeParent(CRect& remaining)
{
    if (!m_hWnd)
        return;
    const bool horizontal = (m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
    const SIZE size = CalcFixedLayout(TRUE, horizontal);
    CRect place = remaining;
    // With remaining from 0 to 600 and a cy of 20, the bar gets 580 to 600 and remaining.bottom
    // becomes 580.
    if (m_dwStyle & CBRS_ALIGN_BOTTOM) {
        place.top = remaining.bottom - size.cy;
        remaining.bottom = place.top;
    } else if (m_dwStyle & CBRS_ALIGN_TOP) {
        place.bottom = remaining.top + size.cy;
        remaining.top = place.bottom;
    } else if (m_dwStyle & CBRS_ALIGN_LEFT) {
        place.right = remaining.left + size.cx;
        remaining.left = place.right;
    } else if (m_dwStyle & CBRS_ALIGN_RIGHT) {
        place.left = remaining.right - size.cx;
        remaining.right = place.left;
    } else {
        return;
    }
    m_hWnd->setGeometry(place.left, place.top, std::max(place.Width(), 0), std::max(place.Height(), 0));
}
