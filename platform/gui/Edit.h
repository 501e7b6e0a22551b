// CEdit: an edit control, one line (a text to type) or, with ES_MULTILINE, many (a text to
// read, with ES_READONLY). Its text is the window's text: SetWindowText and GetWindowText.
#pragma once

#include "platform/gui/Wnd.h"

class CEdit : public CWnd {
public:
    // Creates the control as a child of pParentWnd at rect (client pixels), with the ES_ and WS_
    // styles given (WS_VISIBLE to show it at once, WS_VSCROLL and WS_HSCROLL for scroll bars).
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
};
