#include "reader/LabelFormat.h"

#include <cstdint>
#include <cstring>

char* PutHex(char* out, DWORD value)
{
    char digits[8];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value & 15];
        value >>= 4;
    } while (value);
    while (n)
        *out++ = digits[--n];
    return out;
}

char* PutDecimal(char* out, LONG value)
{
    // Negated in unsigned arithmetic, so that the most negative value has its magnitude.
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (value < 0) {
        *out++ = '-';
        magnitude = 0u - magnitude;
    }
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    while (n)
        *out++ = digits[--n];
    return out;
}

char* PutText(char* out, LPCTSTR text)
{
    const size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return out + n;
}
