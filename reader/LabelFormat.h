// The numbers and pieces of chunk labels and of kivrel-dump's lines, written without the C
// library's printf: every chunk's label and line passes through here, so it has to be cheap.
// Each writes into a buffer and returns the end.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstddef>
#include <cstdint>

// The most a number takes: "#" and 16 hexadecimal digits, or a sign and 19 digits.
constexpr size_t NUMBER_ROOM = 20;

// Lowercase hexadecimal, no prefix, no leading zeros: as %x (%llx) prints an unsigned value.
char* PutHex(char* out, uint64_t value);
// Uppercase, as %llX prints it.
char* PutHexUpper(char* out, uint64_t value);
// Lowercase in exactly four digits, as %04x prints a chunk's id.
char* PutHex4(char* out, WORD value);
// Signed decimal: as %d (%lld) prints.
char* PutDecimal(char* out, int64_t value);
char* PutText(char* out, LPCTSTR text);

// The longest label piece a caller can ask for at once: text plus two numbers.
constexpr int LABEL_NUMBERS_SIZE = 48;
