// The program's resources, found by number: dialog templates, the string table, icons and the
// version information. A program lists its resources in tables (its resource script) and
// registers them once with a CResourceRegistration object at namespace scope.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstddef>

// One control of a dialog template; positions and sizes in dialog units.
struct DialogItemResource {
    DWORD helpID;
    DWORD exStyle;
    DWORD style;
    short x;
    short y;
    short cx;
    short cy;
    DWORD id;
    LPCTSTR windowClass;  // "SysTreeView32", ...
    LPCTSTR title;
};

// An extended dialog template; positions and sizes in dialog units.
struct DialogResource {
    UINT id;
    DWORD helpID;
    DWORD exStyle;
    DWORD style;
    short x;
    short y;
    short cx;
    short cy;
    LPCTSTR menu;         // nullptr: none
    LPCTSTR windowClass;  // nullptr: the platform's dialog class
    LPCTSTR caption;
    WORD pointSize;       // the font, with DS_SETFONT
    WORD weight;
    BYTE italic;
    BYTE charset;
    LPCTSTR typeface;
    const DialogItemResource* items;
    UINT itemCount;
};

struct StringResource {
    UINT id;
    LPCTSTR text;
};

// One image of an icon, as PNG bytes.
struct IconImageResource {
    int width;
    int height;
    const BYTE* png;
    size_t size;
};

struct IconResource {
    UINT id;
    const IconImageResource* images;
    UINT imageCount;
};

struct VersionStringResource {
    LPCTSTR name;  // "FileVersion", "ProductName", ...
    LPCTSTR value;
};

struct VersionResource {
    UINT id;
    WORD fileVersion[4];
    WORD productVersion[4];
    const VersionStringResource* strings;
    UINT stringCount;
};

struct ResourceModule {
    const DialogResource* dialogs;
    UINT dialogCount;
    const StringResource* strings;
    UINT stringCount;
    const IconResource* icons;
    UINT iconCount;
    const VersionResource* versions;
    UINT versionCount;
};

// Makes a module's resources findable for the program's whole run.
class CResourceRegistration {
public:
    explicit CResourceRegistration(const ResourceModule& module);
};

// The resource of that number, from the first module that has one; nullptr when none has.
const DialogResource* AfxFindDialogResource(UINT id);
LPCTSTR AfxFindStringResource(UINT id);
const IconResource* AfxFindIconResource(UINT id);
const VersionResource* AfxFindVersionResource(UINT id);

constexpr UINT VS_VERSION_INFO = 1;
