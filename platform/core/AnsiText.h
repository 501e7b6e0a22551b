// Texts inside Kivrel are bytes in the Windows ANSI code page (1252). These turn them into UTF-8,
// once, at the edge: for a screen or a terminal (AppendDisplayText), or for a consumer that does
// its own escaping, such as a JSON encoder (AppendUtf8Text).
#pragma once

#include <string>
#include <string_view>

// Every byte decoded as Windows-1252. The five bytes 1252 leaves unassigned (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) become the code points of the same number; control bytes are kept.
void AppendUtf8Text(std::string& out, std::string_view ansi);

// As AppendUtf8Text, but control bytes (0x00 to 0x1F, 0x7F) and the five unassigned bytes are
// shown as \xNN, so that no label can move a terminal's cursor or break a line.
void AppendDisplayText(std::string& out, std::string_view ansi);

inline std::string DisplayText(std::string_view ansi)
{
    std::string out;
    AppendDisplayText(out, ansi);
    return out;
}
