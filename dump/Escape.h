// The pieces of kivrel-dump's lines, written by hand: every item of a file passes through here,
// so they have to be cheap. Each appends to a string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// "#" and uppercase hexadecimal, as "#%X" prints an offset.
void AppendOffset(std::string& out, uint64_t value);
void AppendDecimal(std::string& out, int64_t value);
// value right-aligned in width columns, as "%*s" and "%*lld" print it.
void AppendRight(std::string& out, std::string_view text, size_t width);

// A JSON string of ANSI (Windows-1252) bytes: quoted, decoded to UTF-8, with quote, backslash
// and every control character (C0, DEL, C1) escaped, so that the line holds no raw control byte.
void AppendJsonAnsi(std::string& out, std::string_view ansi);
// A JSON string of bytes meant as UTF-8 (a file name): what is not valid UTF-8 becomes U+FFFD,
// controls are escaped as above.
void AppendJsonUtf8(std::string& out, std::string_view utf8);
// A file name for a terminal: valid UTF-8 stays, and every byte that is not valid UTF-8 or that
// belongs to a control character (C0, DEL, C1) is shown as \xNN, as labels show theirs.
void AppendPrintableName(std::string& out, std::string_view name);
std::string PrintableName(std::string_view name);
