// The numbers and pieces of chunk labels and of kivrel-dump's lines, written without the C
// library's printf: every chunk's label and line passes through here, so it has to be cheap,
// and it is inline, so that each caller's numbers are written in place. Each writes into a
// buffer and returns the end.
#pragma once

#include "platform/core/WinTypes.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The most a number takes: "#" and 16 hexadecimal digits, or a sign and 19 digits.
constexpr size_t NUMBER_ROOM = 20;

namespace label_format {

inline constexpr char g_hexLower[] = "0123456789abcdef";
inline constexpr char g_hexUpper[] = "0123456789ABCDEF";
// Two digits at a time: half the divisions of one at a time.
inline constexpr char g_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
inline constexpr uint64_t g_powers[20] = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL,
    10000000ULL, 100000000ULL, 1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL,
    10000000000000ULL, 100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL,
    100000000000000000ULL, 1000000000000000000ULL, 10000000000000000000ULL};

// The number of decimal digits of value: 1233 / 4096 is just above log10(2), so from the bits
// it gives the digits less one or the digits, and the power of ten tells which. (value | 1
// counts 0 as one digit and crosses no power of ten.)
inline size_t DecimalLength(uint64_t value)
{
    const size_t guess = static_cast<size_t>(std::bit_width(value | 1)) * 1233 >> 12;
    return guess + ((value | 1) >= g_powers[guess]);
}

// Every byte's two hexadecimal digits, lowercase and uppercase, made once at compile time:
// two digits a step, half the steps of one at a time.
struct HexPairs {
    char lower[512];
    char upper[512];
    constexpr HexPairs() : lower(), upper()
    {
        for (int byte = 0; byte < 256; ++byte) {
            lower[2 * byte] = g_hexLower[byte >> 4];
            lower[2 * byte + 1] = g_hexLower[byte & 15];
            upper[2 * byte] = g_hexUpper[byte >> 4];
            upper[2 * byte + 1] = g_hexUpper[byte & 15];
        }
    }
};
inline constexpr HexPairs g_hexPairs;

// The digits of value ending at end, two at a time from pairs; returns where they start.
inline char* HexBefore(char* end, uint64_t value, const char* pairs)
{
    while (value >= 256) {
        end -= 2;
        std::memcpy(end, pairs + 2 * (value & 255), 2);
        value >>= 8;
    }
    if (value >= 16) {
        end -= 2;
        std::memcpy(end, pairs + 2 * value, 2);
    } else {
        *--end = pairs[2 * value + 1];
    }
    return end;
}

inline char* HexDigits(char* out, uint64_t value, const char* pairs)
{
    char* end = out + (static_cast<size_t>(std::bit_width(value | 1)) + 3) / 4;
    HexBefore(end, value, pairs);
    return end;
}

} // namespace label_format

// The digits of value written backwards so that they end at end, without counting them first;
// each returns where its digits start.
inline char* DecimalBefore(char* end, uint64_t value)
{
    using label_format::g_pairs;
    while (value >= 100) {
        const size_t pair = static_cast<size_t>(value % 100) * 2;
        value /= 100;
        *--end = g_pairs[pair + 1];
        *--end = g_pairs[pair];
    }
    if (value >= 10) {
        *--end = g_pairs[value * 2 + 1];
        *--end = g_pairs[value * 2];
    } else {
        *--end = static_cast<char>('0' + value);
    }
    return end;
}

inline char* HexUpperBefore(char* end, uint64_t value)
{
    return label_format::HexBefore(end, value, label_format::g_hexPairs.upper);
}

// Lowercase hexadecimal, no prefix, no leading zeros: as %x (%llx) prints an unsigned value.
inline char* PutHex(char* out, uint64_t value)
{
    return label_format::HexDigits(out, value, label_format::g_hexPairs.lower);
}

// Uppercase, as %llX prints it.
inline char* PutHexUpper(char* out, uint64_t value)
{
    return label_format::HexDigits(out, value, label_format::g_hexPairs.upper);
}

// An offset as every program shows it: "#" and uppercase hexadecimal, as "#%X" prints it.
inline char* PutOffset(char* out, uint64_t value)
{
    *out = '#';
    return PutHexUpper(out + 1, value);
}

// Lowercase in exactly four digits, as %04x prints a chunk's id.
inline char* PutHex4(char* out, WORD value)
{
    using label_format::g_hexLower;
    out[0] = g_hexLower[value >> 12];
    out[1] = g_hexLower[(value >> 8) & 15];
    out[2] = g_hexLower[(value >> 4) & 15];
    out[3] = g_hexLower[value & 15];
    return out + 4;
}

namespace label_format {

inline char* PutDecimalCounted(char* out, int64_t value)
{
    uint64_t magnitude = static_cast<uint64_t>(value);
    if (value < 0) {
        *out++ = '-';
        // Negated in unsigned arithmetic, so that the most negative value has its magnitude.
        magnitude = 0 - magnitude;
    }
    char* end = out + label_format::DecimalLength(magnitude);
    DecimalBefore(end, magnitude);
    return end;
}

} // namespace label_format

// Signed decimal: as %d (%lld) prints. Exactly the digits are written, counted first; a single
// digit, what most numbers of a line are (a depth, an empty body, a parent at the top), at once.
inline char* PutDecimal(char* out, int64_t value)
{
    if (static_cast<uint64_t>(value) < 10) {
        *out = static_cast<char>('0' + value);
        return out + 1;
    }
    return label_format::PutDecimalCounted(out, value);
}

// Inline, so that a literal's length is known where it is written.
inline char* PutText(char* out, LPCTSTR text)
{
    const size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return out + n;
}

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
