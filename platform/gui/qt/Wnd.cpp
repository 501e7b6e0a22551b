/*
 * Ties a class-library window object to a QWidget and carries messages to its handlers. Attach
 * sets the handle and a link object, and OnWindowGone clears both once the widget dies, whichever
 * side ended it. A message goes from SendMessage through WindowProc to OnWndMsg, which looks for a
 * handler, and what none takes falls to DefWindowProc and the widget's own processing. Most window
 * operations test the handle first and do nothing without one.
 */
#include "platform/gui/Wnd.h"

#include "platform/gui/AfxRes.h"
#include "platform/gui/Rect.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/qt/WindowHost.h"
#include "platform/gui/qt/WndLink.h"

#include "platform/gui/qt/Controls.h"

#include <QApplication>
#include <QList>
#include <QWidget>

#include <algorithm>

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    if (m_hWnd)
        DestroyWindow();
    // Still needed after DestroyWindow: an object can be the main window without having a widget,
    // and then OnWindowGone never ran for it.
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this)
        app->m_pMainWnd = nullptr;
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    return hWnd ? CWndLink::WndOf(hWnd) : nullptr;
}

BOOL CWnd::Attach(HWND hWndNew)
{
    // Keeps the tie one to one: an object holds one widget, and a widget already tied to an object
    // is refused.
    if (!hWndNew || m_hWnd || FromHandlePermanent(hWndNew))
        return FALSE;
    m_hWnd = hWndNew;
    m_pLink = new CWndLink(hWndNew, this);
    return TRUE;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!Attach(hWnd))
        return FALSE;
    // Runs after Attach, so an override can already use m_hWnd.
    PreSubclassWindow();
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    delete m_hWnd;  // its link tells us it is gone
    return TRUE;
}

void CWnd::OnWindowGone()
{
    m_pLink = nullptr;
    m_hWnd = nullptr;
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this)
        app->m_pMainWnd = nullptr;
    // Last, with the fields already cleared: an override may delete this object, and its
    // destructor must then find no window to destroy.
    PostNcDestroy();
}

void CWnd::GetDlgItem(int nID, HWND* phWnd) const
{
    *phWnd = nullptr;
    if (!m_hWnd)
        return;
    // Direct children only; where two share an id, the first listed is found.
    for (QWidget* child : m_hWnd->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (CWndLink::ControlId(child) == nID) {
            *phWnd = child;
            return;
        }
    }
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    *lpRect = RECT{0, 0, m_hWnd ? m_hWnd->width() : 0, m_hWnd ? m_hWnd->height() : 0};
}

// The flags are ignored, so every call moves, sizes and restacks the window; without a window to
// go under, it comes to the top.
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT)
{
    if (!m_hWnd)
        return FALSE;
    m_hWnd->move(x, y);
    m_hWnd->resize(std::max(cx, 0), std::max(cy, 0));
    if (pWndInsertAfter && pWndInsertAfter->m_hWnd)
        m_hWnd->stackUnder(pWndInsertAfter->m_hWnd);
    else
        m_hWnd->raise();
    return TRUE;
}

void CWnd::RepositionBars(UINT nIDFirst, UINT nIDLast, UINT)
{
    if (!m_hWnd)
        return;
    CRect remaining;
    GetClientRect(remaining);
    // Bottom of the z-order first, as the children are listed; raising a bar reorders the list,
    // so walk a copy.
    const QList<QWidget*> children = m_hWnd->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        const UINT id = static_cast<UINT>(CWndLink::ControlId(child));
        // isHidden, not isVisible: a bar whose parent is not shown yet must still be laid out.
        if (id < nIDFirst || id > nIDLast || child->isHidden())
            continue;
        CWnd* bar = FromHandlePermanent(child);
        // All bars get the same rectangle by address, so what one takes off it is gone for the
        // next.
        if (bar && bar->SendMessage(WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&remaining)))
            child->raise();
    }
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    if (!m_hWnd)
        return FALSE;
    const BOOL was = !m_hWnd->isHidden();
    m_hWnd->setVisible(nCmdShow != SW_HIDE);
    return was;
}

BOOL CWnd::IsWindowVisible() const
{
    return m_hWnd && m_hWnd->isVisible();
}

void CWnd::SetWindowText(LPCTSTR lpszString)
{
    if (m_hWnd)
        SetControlText(m_hWnd, lpszString ? lpszString : "");
}

CString CWnd::GetWindowText() const
{
    return m_hWnd ? CString(ControlText(m_hWnd)) : CString();
}

void CWnd::SetFocus()
{
    if (m_hWnd)
        m_hWnd->setFocus(Qt::OtherFocusReason);
}

CWnd* CWnd::GetFocus()
{
    return FromHandlePermanent(QApplication::focusWidget());
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handlers can send further messages to this window; restoring the outer one afterwards lets a
    // later Default pass on the right message.
    const Message previous = m_currentMsg;
    m_currentMsg = Message{message, wParam, lParam};
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    m_currentMsg = previous;
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // The return value says only whether a handler was found; a handled command leaves the result
    // at 0.
    if (message == WM_COMMAND)
        return OnCommand(wParam, lParam);
    if (message == WM_NOTIFY)
        return OnNotify(wParam, lParam, pResult);
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message, 0, 0);
    if (!entry)
        return FALSE;
    entry->pfn(this, wParam, lParam, pResult);
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A command from no control (a menu, an accelerator: code 1) is a plain command.
    const int code = lParam == 0 && HIWORD(wParam) <= 1 ? static_cast<int>(CN_COMMAND) : HIWORD(wParam);
    // With lParam 0, wParam 0x00018003 gives id 0x8003 and CN_COMMAND; with a control in lParam
    // the code stays 1.
    return OnCmdMsg(LOWORD(wParam), code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom));
    if (!entry)
        return FALSE;
    entry->pfn(this, wParam, lParam, pResult);
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // With no widget, or one that is not a CWindowHost, the cast gives null and the answer is 0.
    if (auto* host = dynamic_cast<CWindowHost*>(m_hWnd))
        return host->DefaultProc(message, wParam, lParam);
    return 0;
}

LRESULT CWnd::Default()
{
    return DefWindowProc(m_currentMsg.message, m_currentMsg.wParam, m_currentMsg.lParam);
}

void CWnd::PreSubclassWindow()
{
}

void CWnd::PostNcDestroy()
{
}
