// The numbers every command and the window write: decimals, hexadecimal, offsets as "#%X",
// floats as the shortest text that reads back. Written without the C library's printf: every
// chunk's label and every line of the dump passes through here, so they have to be cheap, and
// the integer writers are inline, so that each caller's numbers are written in place. Each writes
// into a buffer and returns the end.
#pragma once

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// The most a number takes: "#" and 16 hexadecimal digits, or a sign and 19 digits.
constexpr size_t NUMBER_ROOM = 20;

namespace number_format {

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

} // namespace number_format

// The digits of value written backwards so that they end at end, without counting them first;
// each returns where its digits start.
inline char* DecimalBefore(char* end, uint64_t value)
{
    using number_format::g_pairs;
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
    return number_format::HexBefore(end, value, number_format::g_hexPairs.upper);
}

// Lowercase hexadecimal, no prefix, no leading zeros: as %x (%llx) prints an unsigned value.
inline char* PutHex(char* out, uint64_t value)
{
    return number_format::HexDigits(out, value, number_format::g_hexPairs.lower);
}

// Uppercase, as %llX prints it.
inline char* PutHexUpper(char* out, uint64_t value)
{
    return number_format::HexDigits(out, value, number_format::g_hexPairs.upper);
}

// An offset as every program shows it: "#" and uppercase hexadecimal, as "#%X" prints it.
inline char* PutOffset(char* out, uint64_t value)
{
    *out = '#';
    return PutHexUpper(out + 1, value);
}

// Lowercase in exactly four digits, as %04x prints a chunk's id.
inline char* PutHex4(char* out, uint16_t value)
{
    using number_format::g_hexLower;
    out[0] = g_hexLower[value >> 12];
    out[1] = g_hexLower[(value >> 8) & 15];
    out[2] = g_hexLower[(value >> 4) & 15];
    out[3] = g_hexLower[value & 15];
    return out + 4;
}

namespace number_format {

inline char* PutDecimalCounted(char* out, int64_t value)
{
    uint64_t magnitude = static_cast<uint64_t>(value);
    if (value < 0) {
        *out++ = '-';
        // Negated in unsigned arithmetic, so that the most negative value has its magnitude.
        magnitude = 0 - magnitude;
    }
    char* end = out + number_format::DecimalLength(magnitude);
    DecimalBefore(end, magnitude);
    return end;
}

} // namespace number_format

// Signed decimal: as %d (%lld) prints. Exactly the digits are written, counted first; a single
// digit, what most numbers of a line are (a depth, an empty body, a parent at the top), at once.
inline char* PutDecimal(char* out, int64_t value)
{
    if (static_cast<uint64_t>(value) < 10) {
        *out = static_cast<char>('0' + value);
        return out + 1;
    }
    return number_format::PutDecimalCounted(out, value);
}

// Inline, so that a literal's length is known where it is written.
inline char* PutText(char* out, const char* text)
{
    const size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return out + n;
}

// The same signed decimal, out of line: for a printer with many numbers to write (the values),
// whose many inline copies would change how the compiler inlines the walk's own.
char* WriteDecimal(char* out, int64_t value);

// Lowercase hexadecimal in four digits with "0x" before it, as a flag word shows: 0x0007.
inline char* PutHexWord(char* out, uint16_t value)
{
    out[0] = '0';
    out[1] = 'x';
    return PutHex4(out + 2, value);
}

// "#" and uppercase hexadecimal, as "#%X" prints an offset, or a signed decimal number,
// right-aligned in width columns (width + NUMBER_ROOM).
char* WriteRightOffset(char* out, uint64_t value, size_t width);
char* WriteRightDecimal(char* out, int64_t value, size_t width);
// An offset as every command shows one: "#" and uppercase hexadecimal (#12F3).
void AppendOffset(std::string& out, uint64_t value);
void AppendDecimal(std::string& out, int64_t value);

// A float as the shortest decimal text that reads back to the same float; one that is not
// finite as NaN, Infinity or -Infinity, which JSON has no number for and so writes as strings.
constexpr size_t FLOAT_ROOM = 24;
char* WriteNonFinite(char* out, float value);
inline char* WriteFloat(char* out, float value)
{
    return std::isfinite(value) ? std::to_chars(out, out + FLOAT_ROOM, value).ptr : WriteNonFinite(out, value);
}
char* WriteJsonFloat(char* out, float value);
// The same as a string, for a message.
std::string FloatText(float value);
std::string FloatJson(float value);
