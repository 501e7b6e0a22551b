// The window platform's basic names: window handles, messages, window styles, rectangles,
// notification headers and the system metrics, as the program and this layer use them.
#pragma once

#include "platform/core/WinTypes.h"

// A window is a widget of the toolkit underneath; code above this layer only passes it around.
class QWidget;
typedef QWidget* HWND;
typedef UINT_PTR WPARAM;
typedef short SHORT;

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
constexpr UINT WM_KEYDOWN = 0x0100;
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
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

// Edit control styles.
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_READONLY = 0x0800;

// Button styles.
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;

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

// A message as the program may look at it before it is dispatched (PreTranslateMessage): a
// key's WM_KEYDOWN has the virtual key in wParam.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Virtual keys: letters and digits are their capital ASCII codes.
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_F1 = 0x70;
constexpr int VK_F3 = 0x72;
constexpr int VK_F9 = 0x78;
// Whether a key is down (the high bit) as the message being handled found it.
SHORT GetKeyState(int nVirtKey);

// Accelerators: a key with its modifiers that stands for a command, sent as WM_COMMAND to the
// window that translates it.
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;
struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
struct AcceleratorTable;
typedef AcceleratorTable* HACCEL;
HACCEL CreateAcceleratorTable(const ACCEL* paccel, int cAccel);
BOOL DestroyAcceleratorTable(HACCEL hAccel);
// A key-down message that matches an entry of the table, its modifiers exactly, becomes that
// entry's WM_COMMAND to hWnd; TRUE when it did.
BOOL TranslateAccelerator(HWND hWnd, HACCEL hAccTable, const MSG* lpMsg);

// The system's short sound for an answer that is no (nothing found).
constexpr UINT MB_OK = 0;
BOOL MessageBeep(UINT uType);

// The clipboard, text only: a copy of the program's ANSI text, lines parted by '\n', converted
// once for the platform. It stands for the open, empty, set and close of the platform's own
// clipboard calls, whose memory handles the program would only fill and hand over.
BOOL SetClipboardText(LPCTSTR lpszText);

// Fonts: the platform's fixed-pitch font is the one stock font the program asks for.
constexpr int ANSI_FIXED_FONT = 11;
struct FontHandle;
typedef FontHandle* HFONT;
HFONT GetStockObject(int fnObject);

// System metrics: what the current look gives for standard parts.
constexpr int SM_CXVSCROLL = 2;  // width of a vertical scroll bar, in pixels
int GetSystemMetrics(int nIndex);
