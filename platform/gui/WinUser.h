// The window platform's basic names: window handles, messages, window styles, rectangles,
// notification headers and the system metrics, as the program and this layer use them.
#pragma once

#include "platform/core/WinTypes.h"

// A window is a widget of the toolkit underneath; code above this layer only passes it around.
class QWidget;
typedef QWidget* HWND;
typedef UINT_PTR WPARAM;

constexpr WORD LOWORD(UINT_PTR value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(UINT_PTR value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
constexpr LPARAM MAKELPARAM(UINT low, UINT high)
{
    return static_cast<LPARAM>((low & 0xFFFF) | (high & 0xFFFF) << 16);
}
constexpr WPARAM MAKEWPARAM(UINT low, UINT high) { return static_cast<WPARAM>(MAKELPARAM(low, high)); }

// Window messages.
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_COMMAND = 0x0111;

// WM_SIZE types.
constexpr UINT SIZE_RESTORED = 0;
constexpr UINT SIZE_MINIMIZED = 1;
constexpr UINT SIZE_MAXIMIZED = 2;

// Window styles.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

// Dialog template styles.
constexpr DWORD DS_SETFONT = 0x0040;

// Font weights and character sets of a dialog template's font.
constexpr WORD FW_NORMAL = 400;
constexpr BYTE DEFAULT_CHARSET = 1;

// Dialog results and the standard command ids.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECT* LPRECT;

struct SIZE {
    LONG cx;
    LONG cy;
};

// The header every WM_NOTIFY carries: which control sends it and what happened.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

// System metrics: what the current look gives for standard parts.
constexpr int SM_CXVSCROLL = 2;  // width of a vertical scroll bar, in pixels
int GetSystemMetrics(int nIndex);
