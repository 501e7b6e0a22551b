// Kivrel's resources: the main dialog's template, the status bar's texts, the application icon
// and the version information, registered by number.
#include "viewer/res/Resource.h"

#include "platform/gui/CommCtrl.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WinUser.h"

#include <cstddef>

// The icon's PNG sizes, embedded by the build from viewer/res/icons/.
extern const BYTE g_icon16[], g_icon32[], g_icon48[], g_icon64[], g_icon128[], g_icon256[];
// An array declared without its bound has no sizeof here, so each icon's length comes as a symbol
// of its own.
extern const size_t g_icon16Size, g_icon32Size, g_icon48Size, g_icon64Size, g_icon128Size, g_icon256Size;

namespace {

// Two steps are needed because # takes its argument unexpanded: the outer macro expands
// KIVREL_VERSION_MAJOR to, say, 2 first, and this one then makes "2" of it.
#define KIVREL_STRINGIZE2(x) #x
#define KIVREL_STRINGIZE(x) KIVREL_STRINGIZE2(x)
// Adjacent literals join, so 1, 2, 3 and 4 give the one string "1, 2, 3, 4".
#define KIVREL_VERSION_TEXT                                                              \
    KIVREL_STRINGIZE(KIVREL_VERSION_MAJOR) ", " KIVREL_STRINGIZE(KIVREL_VERSION_MINOR) ", " \
    KIVREL_STRINGIZE(KIVREL_VERSION_PATCH) ", " KIVREL_STRINGIZE(KIVREL_VERSION_TWEAK)

// Only the tree comes from the template; the main dialog creates its status bar and details pane
// in OnInitDialog. Its OnSize lays the tree out anew, so this rectangle is just the starting one.
const DialogItemResource g_mainDialogItems[] = {
    {0, 0, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
     7, 7, 187, 175, IDC_TREE, "SysTreeView32", "Tree1"},
};

// The find dialog: what to find, typed; Enter or the button finds it, Escape lets it be.
const DialogItemResource g_findDialogItems[] = {
    // Two lines: the prompt is wider than the dialog.
    {0, 0, WS_CHILD | WS_VISIBLE, 7, 7, 230, 18, 0, "STATIC",
     "Id (4120, 0x4120), name or part of one (Box01, TRI_SMOOTH), or offset (#1A2B):"},
    {0, 0, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 28, 230, 14, IDC_FIND_TEXT, "EDIT", ""},
    {0, 0, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 133, 48, 50, 14, IDOK, "BUTTON", "Find"},
    {0, 0, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 187, 48, 50, 14, IDCANCEL, "BUTTON", "Cancel"},
};

// The numbers must match the IDD of CChunkViewDlg and CFindDlg, which pass them to CDialog. Only
// the main window has WS_THICKFRAME and can be resized. The item counts come from sizeof and
// follow the tables.
const DialogResource g_dialogs[] = {
    {IDD_CHUNKVIEW_DIALOG, 0, WS_EX_APPWINDOW,
     WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT,
     0, 0, 204, 207, nullptr, nullptr, "Kivrel",
     8, FW_NORMAL, FALSE, DEFAULT_CHARSET, "MS Sans Serif",
     g_mainDialogItems, sizeof g_mainDialogItems / sizeof g_mainDialogItems[0]},
    {IDD_FIND, 0, 0, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
     0, 0, 244, 69, nullptr, nullptr, "Find",
     8, FW_NORMAL, FALSE, DEFAULT_CHARSET, "MS Sans Serif",
     g_findDialogItems, sizeof g_findDialogItems / sizeof g_findDialogItems[0]},
};

// The main dialog hands these ids to SetIndicators, then replaces the texts: the file's name once
// one is chosen, size and offset once an item with a record is selected.
const StringResource g_strings[] = {
    {IDS_PANE_FILE, "--- ----- undef ----- ---"},
    {IDS_PANE_SIZE, "Size: --- undef ---"},
    {IDS_PANE_OFFSET, "Offset: --- undef ---"},
};

// Each row ties a width and height to the bytes and length of the same picture; a new size needs
// its pair of extern declarations as well.
const IconImageResource g_mainIconImages[] = {
    {16, 16, g_icon16, g_icon16Size},    {32, 32, g_icon32, g_icon32Size},
    {48, 48, g_icon48, g_icon48Size},    {64, 64, g_icon64, g_icon64Size},
    {128, 128, g_icon128, g_icon128Size}, {256, 256, g_icon256, g_icon256Size},
};

const IconResource g_icons[] = {
    {IDR_MAINFRAME, g_mainIconImages, sizeof g_mainIconImages / sizeof g_mainIconImages[0]},
};

const VersionStringResource g_versionStrings[] = {
    {"FileDescription", "Kivrel: the chunk structure of 3DS files"},
    {"FileVersion", KIVREL_VERSION_TEXT},
    {"InternalName", "Kivrel"},
    {"OriginalFilename", "kivrel"},
    {"ProductName", "Kivrel"},
    {"ProductVersion", KIVREL_VERSION_TEXT},
};

// Both groups of four numbers come from the same macros as the version strings above, so the
// numbers and the texts change together.
const VersionResource g_versions[] = {
    {VS_VERSION_INFO,
     {KIVREL_VERSION_MAJOR, KIVREL_VERSION_MINOR, KIVREL_VERSION_PATCH, KIVREL_VERSION_TWEAK},
     {KIVREL_VERSION_MAJOR, KIVREL_VERSION_MINOR, KIVREL_VERSION_PATCH, KIVREL_VERSION_TWEAK},
     g_versionStrings, sizeof g_versionStrings / sizeof g_versionStrings[0]},
};

// Gathers the tables by pointer and count; a new entry in a table is picked up without a change
// here.
const ResourceModule g_module = {
    g_dialogs, sizeof g_dialogs / sizeof g_dialogs[0],
    g_strings, sizeof g_strings / sizeof g_strings[0],
    g_icons, sizeof g_icons / sizeof g_icons[0],
    g_versions, sizeof g_versions / sizeof g_versions[0],
};

// Registers the module while static objects are initialized. It must stay below g_module and the
// tables: within one source file initialization follows the order of definition, and the icon rows
// take their lengths from outside symbols.
const CResourceRegistration g_registration(g_module);

} // namespace
