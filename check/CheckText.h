// The pieces of findings' messages: names quoted as a terminal shows them, numbers as they read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A name as the file stores it, quoted for a message: converted as labels are, a long one cut
// as the text module cuts every name shown (text/NameCut.h).
std::string Quote(std::string_view ansi);
// A name as the checks keep it and compare it: its first 4,096 bytes, enough for any real name
// and for its quote, so that a name as long as the file allows costs them no copy of it. Its
// length is said from the name itself.
constexpr size_t NAME_KEPT = 4096;
inline std::string_view KeptName(std::string_view name) { return name.substr(0, NAME_KEPT); }
// Floats are the text module's FloatText (text/Numbers.h).
// printf into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
