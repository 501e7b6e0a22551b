// A stored name shown in a message, a report or a path: whole up to NAME_SHOWN bytes, and a
// longer one as its first NAME_SHOWN bytes and "...". 64 bytes show every name the format's
// readers keep whole (their name fields hold 64 bytes: 63 and the 0), so that two names a reader
// tells apart are never shown alike and only a name too long for the readers already is cut;
// longer than that, a name says no more to the eye, and a name of megabytes must not fill the
// line. Every command cuts by this one rule; the JSON of a name the text cuts is cut alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr size_t NAME_SHOWN = 64;
constexpr std::string_view NAME_CUT_MARK = "...";
// The most a name takes once cut.
constexpr size_t CUT_NAME_ROOM = NAME_SHOWN + NAME_CUT_MARK.size();

// Whether a name of length bytes is cut.
constexpr bool IsNameCut(uint64_t length) { return length > NAME_SHOWN; }

// The name as shown: name holds its first bytes (all of them, or at least NAME_SHOWN) and
// length is its whole length.
std::string CutName(std::string_view name, uint64_t length);
inline std::string CutName(std::string_view name) { return CutName(name, name.size()); }
// The same into out, which has CUT_NAME_ROOM bytes; returns the end.
char* WriteCutName(char* out, std::string_view name, uint64_t length);
