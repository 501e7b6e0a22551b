// The text that the commands show, in one place, so that kivrel-dump and kivrel-repair escape
// alike and write an offset alike: names and messages for a terminal, JSON strings, "#%X"
// offsets. The pieces of kivrel-dump's lines are written by hand: every item of a file passes
// through here, so they have to be cheap. Each Write puts its text at out, which must have the
// room said, and returns its end; the numbers are reader/LabelFormat's.
#pragma once

#include "reader/LabelFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

// "#" and uppercase hexadecimal, as "#%X" prints an offset, or a signed decimal number,
// right-aligned in width columns (width + NUMBER_ROOM).
char* WriteRightOffset(char* out, uint64_t value, size_t width);
char* WriteRightDecimal(char* out, int64_t value, size_t width);
// An offset as every command shows one: "#" and uppercase hexadecimal (#12F3).
void AppendOffset(std::string& out, uint64_t value);

// A float as the shortest decimal text that reads back to the same float; one that is not
// finite as NaN, Infinity or -Infinity, which JSON has no number for and so writes as strings.
constexpr size_t FLOAT_ROOM = 24;
char* WriteNonFinite(char* out, float value);
inline char* WriteFloat(char* out, float value)
{
    return std::isfinite(value) ? std::to_chars(out, out + FLOAT_ROOM, value).ptr : WriteNonFinite(out, value);
}
char* WriteJsonFloat(char* out, float value);
// The same as a string, for a message.
std::string FloatText(float value);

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
void AppendJsonAnsi(std::string& out, std::string_view ansi);
// A JSON string of bytes meant as UTF-8 (a file name): what is not valid UTF-8 becomes U+FFFD,
// controls are escaped as above.
void AppendJsonUtf8(std::string& out, std::string_view utf8);
// A file name for a terminal: valid UTF-8 stays, and every byte that is not valid UTF-8 or that
// belongs to a control character (C0, DEL, C1, or a bidirectional embedding, override or
// isolate, which would reorder the terminal's text) is shown as \xNN, as labels show theirs.
void AppendPrintableName(std::string& out, std::string_view name);
std::string PrintableName(std::string_view name);
// A message of one or more lines (CLI11's repeat the arguments as typed) for a terminal: each
// line as a name is shown, the line ends kept.
std::string PrintableLines(std::string_view message);
