// The class library's standard ids and control-bar styles.
#pragma once

#include "platform/core/WinTypes.h"

// Commands.
constexpr UINT ID_HELP = 0xE146;
constexpr UINT CN_COMMAND = 0;

// Control bars take their ids from this range; RepositionBars lays out the ones in it.
constexpr UINT AFX_IDW_CONTROLBAR_FIRST = 0xE800;
constexpr UINT AFX_IDW_CONTROLBAR_LAST = 0xE8FF;
constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;

// Control-bar styles: a bar docked at the bottom edge, with a border along its top.
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;

// RepositionBars asks each child in its range to take its place with this message; lParam is
// the CRect still free, which a bar shrinks by what it takes. Nonzero: the child is a bar and
// took its place.
constexpr UINT WM_SIZEPARENT = 0x0361;
