// The pieces of kivrel-dump's lines, written by hand: every item of a file passes through here,
// so they have to be cheap. Each Write puts its text at out, which must have the room said, and
// returns its end; the numbers are reader/LabelFormat's.
#pragma once

#include "reader/LabelFormat.h"

#include <cstdint>
#include <string>
#include <string_view>

// "#" and uppercase hexadecimal, as "#%X" prints an offset, or a signed decimal number,
// right-aligned in width columns (width + NUMBER_ROOM).
char* WriteRightOffset(char* out, uint64_t value, size_t width);
char* WriteRightDecimal(char* out, int64_t value, size_t width);

// A float as the shortest decimal text that reads back to the same float; one that is not
// finite as NaN, Infinity or -Infinity, which JSON has no number for and so writes as strings.
constexpr size_t FLOAT_ROOM = 24;
char* WriteFloat(char* out, float value);
char* WriteJsonFloat(char* out, float value);

// ANSI (Windows-1252) text for a terminal, as AppendDisplayText converts it: 4 bytes of room
// for each byte of ansi.
constexpr size_t DisplayRoom(size_t ansi) { return 4 * ansi; }
char* WriteDisplayText(char* out, std::string_view ansi);

// A JSON string of ANSI bytes: quoted, decoded to UTF-8, with quote, backslash and every control
// character (C0, DEL, C1) escaped, so that the line holds no raw control byte.
constexpr size_t JsonRoom(size_t ansi) { return 2 + 6 * ansi; }
char* WriteJsonAnsi(char* out, std::string_view ansi);
// The same without the quotes; a text may go out in pieces, each byte stands for itself.
char* WriteJsonAnsiBody(char* out, std::string_view ansi);
// A JSON string of bytes meant as UTF-8 (a file name): what is not valid UTF-8 becomes U+FFFD,
// controls are escaped as above.
void AppendJsonUtf8(std::string& out, std::string_view utf8);
// A file name for a terminal: valid UTF-8 stays, and every byte that is not valid UTF-8 or that
// belongs to a control character (C0, DEL, C1, or a bidirectional embedding, override or
// isolate, which would reorder the terminal's text) is shown as \xNN, as labels show theirs.
void AppendPrintableName(std::string& out, std::string_view name);
std::string PrintableName(std::string_view name);
