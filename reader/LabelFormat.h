// The pieces of chunk labels, written without the C library's printf: every chunk's label
// passes through here, so it has to be cheap. Each writes into a buffer and returns the end.
#pragma once

#include "platform/core/WinTypes.h"

// Lowercase hexadecimal, no prefix, no leading zeros: as %x prints an unsigned value.
char* PutHex(char* out, DWORD value);
// Signed decimal: as %d prints.
char* PutDecimal(char* out, LONG value);
char* PutText(char* out, LPCTSTR text);

// The longest label piece a caller can ask for at once: text plus two numbers.
constexpr int LABEL_NUMBERS_SIZE = 48;
