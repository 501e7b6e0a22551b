/*
 * Carries the status bar's calls over to one Qt widget. CreateEx builds the widget as a child of
 * the parent window and attaches it. The later calls find it again from m_hWnd, and return FALSE
 * or a zero size when there is no such widget. Texts go through AfxDisplayString before they reach
 * it.
 */
#include "platform/gui/StatusBar.h"

#include "platform/gui/Resources.h"
#include "platform/gui/qt/StatusBarWidget.h"
#include "platform/gui/qt/TextConversion.h"
#include "platform/gui/qt/WndLink.h"

#include <QList>

namespace {

CStatusBarWidget* Widget(HWND hWnd)
{
    return dynamic_cast<CStatusBarWidget*>(hWnd);
}

} // namespace

BOOL CStatusBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID)
{
    if (m_hWnd || !pParentWnd || !pParentWnd->m_hWnd)
        return FALSE;
    m_dwStyle = dwStyle & (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP);
    auto* bar = new CStatusBarWidget(pParentWnd->m_hWnd, (dwCtrlStyle & SBARS_SIZEGRIP) != 0,
                                     (dwStyle & CBRS_BORDER_TOP) != 0);
    CWndLink::SetControlId(bar, static_cast<int>(nID));
    bar->setVisible((dwStyle & WS_VISIBLE) != 0);
    return Attach(bar);
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    CStatusBarWidget* bar = Widget(m_hWnd);
    if (!bar)
        return FALSE;
    BOOL found = TRUE;
    QList<QString> texts;
    // An ID without a string still gets an empty pane, so that pane indexes keep matching
    // lpIDArray; only the result turns FALSE.
    for (int i = 0; i < nIDCount; ++i) {
        LPCTSTR text = AfxFindStringResource(lpIDArray[i]);
        if (!text)
            found = FALSE;
        texts.append(AfxDisplayString(text ? text : ""));
    }
    bar->SetPanes(texts);
    return found;
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate)
{
    CStatusBarWidget* bar = Widget(m_hWnd);
    return bar && bar->SetPaneText(nIndex, AfxDisplayString(lpszNewText ? lpszNewText : ""), bUpdate != FALSE);
}

SIZE CStatusBar::CalcFixedLayout(BOOL, BOOL)
{
    CStatusBarWidget* bar = Widget(m_hWnd);
    if (!bar)
        return SIZE{0, 0};
    QWidget* parent = bar->parentWidget();
    // The width is the parent's, not the bar's own, so the bar spans its window.
    return SIZE{parent ? parent->width() : bar->width(), bar->BarHeight()};
}
