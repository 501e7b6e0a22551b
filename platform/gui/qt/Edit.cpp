/*
 * Creates the edit control's widget for a parent that already has a window, sets it up from the
 * style and rectangle, and attaches it last.
 */
#include "platform/gui/Edit.h"

#include "platform/gui/qt/Controls.h"
#include "platform/gui/qt/WndLink.h"

#include <QWidget>

#include <algorithm>

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (m_hWnd || !pParentWnd || !pParentWnd->m_hWnd)
        return FALSE;
    QWidget* edit = CreateStandardControl("EDIT", dwStyle, "", pParentWnd->m_hWnd);
    CWndLink::SetControlId(edit, static_cast<int>(nID));
    // An inverted rectangle gives an empty size: left 50 and right 40 make -10, raised to 0.
    edit->setGeometry(rect.left, rect.top, std::max<LONG>(rect.right - rect.left, 0),
                      std::max<LONG>(rect.bottom - rect.top, 0));
    edit->setFocusPolicy((dwStyle & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    edit->setVisible((dwStyle & WS_VISIBLE) != 0);
    return Attach(edit);
}
