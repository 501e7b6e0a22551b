// The text that the commands show, escaped in one place, so that every command escapes alike:
// names and messages for a terminal, JSON strings. Every item of a file passes through here in
// the dump, so these have to be cheap. Each Write puts its text at out, which must have the room
// said, and returns its end. The numbers written beside them are text/Numbers.h's.
#pragma once

#include "text/Numbers.h"

#include <cstdint>
#include <string>
#include <string_view>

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
// controls are escaped as above, and so are the bidirectional embeddings, overrides and isolates
// (\u202e), which would reorder the text of whoever shows the line.
void AppendJsonUtf8(std::string& out, std::string_view utf8);
// A file name for a terminal: valid UTF-8 stays, and every byte that is not valid UTF-8 or that
// belongs to a control character (C0, DEL, C1, or a bidirectional embedding, override or
// isolate, which would reorder the terminal's text) is shown as \xNN, as labels show theirs.
void AppendPrintableName(std::string& out, std::string_view name);
std::string PrintableName(std::string_view name);
// A message of one or more lines (CLI11's repeat the arguments as typed) for a terminal: each
// line as a name is shown, the line ends kept.
std::string PrintableLines(std::string_view message);
