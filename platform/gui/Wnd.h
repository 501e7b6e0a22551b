// CWnd: a class-library object and the window behind it. The object outlives its window: the
// window is created and destroyed by the platform (a dialog's, when it runs), the object is
// attached to it meanwhile and detached when it goes.
#pragma once

#include "platform/core/String.h"
#include "platform/gui/CmdTarget.h"
#include "platform/gui/WinUser.h"

class CWndLink;

class CWnd : public CCmdTarget {
public:
    CWnd();
    ~CWnd() override;

    HWND m_hWnd = nullptr;

    // The window, or nullptr while there is none: the test of whether the window exists.
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The object attached to a window, if any.
    static CWnd* FromHandlePermanent(HWND hWnd);

    BOOL Attach(HWND hWndNew);
    // Attaches to an existing window, as DDX_Control does with a dialog's controls.
    BOOL SubclassWindow(HWND hWnd);
    virtual BOOL DestroyWindow();

    // The child window with control id nID, or nullptr.
    void GetDlgItem(int nID, HWND* phWnd) const;

    void GetClientRect(LPRECT lpRect) const;
    // Moves and sizes the window in its parent's client area (negative sizes count as 0) and
    // puts it right behind pWndInsertAfter, or on top for nullptr. The program gives no flags
    // (nFlags 0); the parameter keeps the call's shape.
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);

    // Lays the control bars with ids nIDFirst to nIDLast out along the client area's edges, in
    // z-order: each child in the range is sent WM_SIZEPARENT. The bars stay stacked above the
    // other children, so that nothing placed over their edge hides them. What is left goes to
    // no child: nIDLeftOver is 0 wherever the program calls this.
    void RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // SW_SHOW or SW_HIDE; whether it was visible before.
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    // The window's text: a caption, a control's contents (an edit control's lines parted by '\n').
    void SetWindowText(LPCTSTR lpszString);
    CString GetWindowText() const;
    void SetFont(HFONT hFont);
    void SetFocus();
    // The object of the window that has the keyboard focus, if it has one.
    static CWnd* GetFocus();

    // A message about to be dispatched to the window that has the focus inside this one; TRUE
    // when it was handled here (an accelerator) and goes no further.
    virtual BOOL PreTranslateMessage(MSG* pMsg);

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Finds and runs the message-map entry for a message; FALSE when there is none.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // The window's own processing of a message that no handler took, or that a handler passes on.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Default processing of the message being handled.
    LRESULT Default();

    // Called when the object is attached to an existing window, before anything else happens.
    virtual void PreSubclassWindow();
    // Called when the window has gone and the object is detached from it.
    virtual void PostNcDestroy();

private:
    friend class CWndLink;
    void OnWindowGone();

    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    CWndLink* m_pLink = nullptr;
    Message m_currentMsg{};
};
