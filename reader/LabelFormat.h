// A chunk's label, "[id]:body - NAME", written without the C library's printf from the text
// module's numbers: every chunk's label passes through here, so it is inline and cheap.
#pragma once

#include "platform/core/WinTypes.h"
#include "text/Numbers.h"

#include <cstddef>
#include <cstring>

// The longest label piece a caller can ask for at once: text plus two numbers.
constexpr int LABEL_NUMBERS_SIZE = 48;

// A chunk's label up to its stored name, "[id]:body - NAME", as "[%x]:%d - %s" prints it: at
// most LABEL_NUMBERS_SIZE bytes and the name.
inline char* PutChunkLabel(char* out, WORD id, LONG body, const char* name, size_t nameLength)
{
    *out++ = '[';
    out = PutHex(out, id);
    *out++ = ']';
    *out++ = ':';
    out = PutDecimal(out, body);
    std::memcpy(out, " - ", 3);
    std::memcpy(out + 3, name, nameLength);
    return out + 3 + nameLength;
}
