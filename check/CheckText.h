// The pieces of findings' messages: names quoted as a terminal shows them, numbers as they read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A name as the file stores it, quoted for a message: converted as labels are, a long one cut
// as the text module cuts every name shown (text/NameCut.h).
std::string Quote(std::string_view ansi);
// Floats are the text module's FloatText (text/Numbers.h).
// printf into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
