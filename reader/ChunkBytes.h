// The bytes of a 3DS file as every reader of them needs them: little-endian words and longs,
// the 6-byte chunk header, the root's id, and length arithmetic that wraps as the 32-bit field
// does, done in unsigned so that it is defined behaviour.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstdint>
#include <cstdio>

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

// Whether a chunk of this length fits in what is left of its parent's body: it never ends past
// the parent and is never shorter than its header. A length of 2^31 or more stands for that
// many bytes, and so never fits.
inline bool LengthFits(LONG length, LONGLONG left)
{
    return length >= HEADER_SIZE && length <= left;
}

// Why a length does not fit, into text (at most size bytes with its 0); the length of the text.
inline int FormatLengthFault(char* text, size_t size, LONG length, LONGLONG left)
{
    const char* bytes = left == 1 ? "byte" : "bytes";
    if (length >= 0 && length < HEADER_SIZE)
        return std::snprintf(text, size, "length %d is shorter than the 6-byte header", static_cast<int>(length));
    return std::snprintf(text, size, "length %llu exceeds the %lld %s left in its parent",
                         static_cast<unsigned long long>(static_cast<uint32_t>(length)), static_cast<long long>(left),
                         bytes);
}
