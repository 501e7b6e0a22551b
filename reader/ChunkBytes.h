// The bytes of a 3DS file as every reader of them needs them: little-endian words and longs,
// the 6-byte chunk header, the root's id, and length arithmetic that wraps as the 32-bit field
// does, done in unsigned so that it is defined behaviour.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstdint>

// A chunk's length counts its 6 header bytes: a 2-byte id and a 4-byte length.
constexpr LONG HEADER_SIZE = 6;
constexpr WORD MAIN3DS = 0x4D4D;

inline LONG Minus(LONG a, LONG b)
{
    return static_cast<LONG>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

inline WORD ReadWord(const BYTE* bytes)
{
    return static_cast<WORD>(bytes[0] | bytes[1] << 8);
}

inline LONG ReadLong(const BYTE* bytes)
{
    return static_cast<LONG>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                             static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}
