#include "reader/LabelFormat.h"

#include <cstring>

namespace {

constexpr char g_hexLower[] = "0123456789abcdef";
constexpr char g_hexUpper[] = "0123456789ABCDEF";

// Two digits at a time: half the divisions of one at a time.
constexpr char g_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The number of decimal digits of value.
int DecimalLength(uint64_t value)
{
    int n = 1;
    for (uint64_t limit = 10; value >= limit; limit *= 10) {
        ++n;
        if (n == 20)
            break;  // past 10^19 the next limit would wrap
    }
    return n;
}

// Writes exactly the digits of value at out, counted first, so that nothing is copied after.
char* PutUnsigned(char* out, uint64_t value)
{
    char* end = out + DecimalLength(value);
    char* p = end;
    while (value >= 100) {
        const unsigned pair = static_cast<unsigned>(value % 100) * 2;
        value /= 100;
        *--p = g_pairs[pair + 1];
        *--p = g_pairs[pair];
    }
    if (value >= 10) {
        const unsigned pair = static_cast<unsigned>(value) * 2;
        *--p = g_pairs[pair + 1];
        *--p = g_pairs[pair];
    } else {
        *--p = static_cast<char>('0' + value);
    }
    return end;
}

char* PutHexDigits(char* out, uint64_t value, const char* digits)
{
    int n = 1;
    while (n < 16 && value >> (4 * n))
        ++n;
    char* end = out + n;
    for (char* p = end; p > out; value >>= 4)
        *--p = digits[value & 15];
    return end;
}

} // namespace

char* PutHex(char* out, uint64_t value)
{
    return PutHexDigits(out, value, g_hexLower);
}

char* PutHexUpper(char* out, uint64_t value)
{
    return PutHexDigits(out, value, g_hexUpper);
}

char* PutHex4(char* out, WORD value)
{
    out[0] = g_hexLower[value >> 12];
    out[1] = g_hexLower[(value >> 8) & 15];
    out[2] = g_hexLower[(value >> 4) & 15];
    out[3] = g_hexLower[value & 15];
    return out + 4;
}

char* PutDecimal(char* out, int64_t value)
{
    if (value >= 0)
        return PutUnsigned(out, static_cast<uint64_t>(value));
    // Negated in unsigned arithmetic, so that the most negative value has its magnitude.
    *out++ = '-';
    return PutUnsigned(out, 0 - static_cast<uint64_t>(value));
}

char* PutText(char* out, LPCTSTR text)
{
    const size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return out + n;
}
