// The common controls' names that the tree control and the status bar use.
#pragma once

#include "platform/core/ItemTree.h"
#include "platform/gui/WinUser.h"

// Tree view styles.
constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;

// The tree view's question for an item related to another, and its relations.
constexpr UINT TVM_GETNEXTITEM = 0x1100 + 10;
constexpr UINT TVGN_ROOT = 0x0000;
constexpr UINT TVGN_NEXT = 0x0001;
constexpr UINT TVGN_PARENT = 0x0003;
constexpr UINT TVGN_CHILD = 0x0004;
constexpr UINT TVGN_CARET = 0x0009;

// Tree view notifications (the single-byte-character forms).
constexpr UINT TVN_FIRST = 0U - 400U;
constexpr UINT TVN_SELCHANGEDA = TVN_FIRST - 2;
constexpr UINT TVN_SELCHANGED = TVN_SELCHANGEDA;

// What caused a selection change.
constexpr UINT TVC_UNKNOWN = 0x0000;
constexpr UINT TVC_BYMOUSE = 0x0001;
constexpr UINT TVC_BYKEYBOARD = 0x0002;

struct TVITEMA {
    UINT mask;
    HTREEITEM hItem;
};
typedef TVITEMA TVITEM;

// What TVN_SELCHANGED carries: the item that lost the selection and the one that has it now.
struct NMTREEVIEWA {
    NMHDR hdr;
    UINT action;
    TVITEMA itemOld;
    TVITEMA itemNew;
};
typedef NMTREEVIEWA NMTREEVIEW;

// Status bar styles.
constexpr DWORD SBARS_SIZEGRIP = 0x0100;
