// The common controls' names that the tree control and the status bar use.
#pragma once

#include "platform/core/ItemTree.h"
#include "platform/gui/WinUser.h"

// Tree view styles.
constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;

// The relation to another item that the program asks GetNextItem for: the selected item.
constexpr UINT TVGN_CARET = 0x0009;

// Tree view notifications (the single-byte-character forms). TVN_SELCHANGED comes after the
// selection has changed, with the header alone: its receiver asks the control for the selected
// item.
constexpr UINT TVN_FIRST = 0U - 400U;
constexpr UINT TVN_SELCHANGEDA = TVN_FIRST - 2;
constexpr UINT TVN_SELCHANGED = TVN_SELCHANGEDA;
// TVN_GETINFOTIP asks the parent for an item's tip when the pointer rests on it; an item with a
// tip of its own (a diagnostic's place and reason) shows that one instead, unasked. The
// receiver copies at most cchTextMax bytes, its 0 included, to pszText; an empty text means no
// tip.
constexpr UINT TVN_GETINFOTIPA = TVN_FIRST - 13;
constexpr UINT TVN_GETINFOTIP = TVN_GETINFOTIPA;
constexpr int INFOTIPSIZE = 8192;
struct NMTVGETINFOTIP {
    NMHDR hdr;
    char* pszText;
    int cchTextMax;
    HTREEITEM hItem;
    LPARAM lParam;
};

// Status bar styles.
constexpr DWORD SBARS_SIZEGRIP = 0x0100;
