// The pieces the output floors write with (FloorPrint.cpp, FloorValues.cpp): one buffer handed on
// in 64 KiB blocks, blanks 32 at a time, decimal digits two at a time written back from their
// end, hexadecimal, and names copied as the benchmark files hold them (plain ASCII).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

namespace bench::floortext {

inline constexpr char g_hex[] = "0123456789abcdef";
inline constexpr char g_hexUpper[] = "0123456789ABCDEF";
inline constexpr char g_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
inline constexpr char g_blanks[33] = "                                ";

// Each writes at p and returns the end. A line's room (Output::Reserve) leaves 64 bytes past
// what it writes, for the blocks copied 32 bytes at a time.
inline char* Text(char* p, const char* text, size_t length)
{
    std::memcpy(p, text, length);
    return p + length;
}

template <size_t N>
inline char* Text(char* p, const char (&text)[N])
{
    return Text(p, text, N - 1);
}

inline char* Blanks(char* p, size_t n)
{
    for (size_t done = 0; done < n; done += 32)
        std::memcpy(p + done, g_blanks, 32);
    return p + n;
}

// Decimal digits, two at a time, written back from end; returns their start.
inline char* DigitsBefore(char* end, uint64_t value)
{
    while (value >= 100) {
        const size_t pair = (value % 100) * 2;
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

inline size_t DecimalLength(uint64_t value)
{
    static constexpr uint64_t powers[20] = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL,
        10000000ULL, 100000000ULL, 1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL,
        10000000000000ULL, 100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL,
        100000000000000000ULL, 1000000000000000000ULL, 10000000000000000000ULL};
    const size_t guess = static_cast<size_t>(std::bit_width(value | 1)) * 1233 >> 12;
    return guess + ((value | 1) >= powers[guess]);
}

inline char* Decimal(char* p, int64_t value)
{
    if (value < 0)
        *p++ = '-';
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char* end = p + DecimalLength(magnitude);
    DigitsBefore(end, magnitude);
    return end;
}

inline char* Hex(char* p, uint64_t value)
{
    char* end = p + (std::bit_width(value | 1) + 3) / 4;
    for (char* d = end; d > p; value >>= 4)
        *--d = g_hex[value & 15];
    return end;
}

// A name's bytes: plain ASCII as it is, anything else escaped the way a control is.
inline char* Name(char* p, std::string_view name, bool json)
{
    for (unsigned char c : name) {
        if (c >= 0x20 && c < 0x7F && !(json && (c == '"' || c == '\\'))) {
            *p++ = static_cast<char>(c);
        } else if (json && (c == '"' || c == '\\')) {
            *p++ = '\\';
            *p++ = static_cast<char>(c);
        } else {
            p = Text(p, json ? "\\u00" : "\\x", json ? 4 : 2);
            *p++ = g_hex[c >> 4];
            *p++ = g_hex[c & 15];
        }
    }
    return p;
}

// One buffer for all output, handed on once it holds a full block.
class Output {
public:
    explicit Output(const std::function<void(std::string_view)>& out) : m_out(out), m_data(BLOCK + 8192) {}
    ~Output() { Flush(); }

    // Room for n more bytes at the end, and 64 more for a block's overreach.
    char* Reserve(size_t n)
    {
        if (m_size + n + 64 > m_data.size()) {
            Flush();
            if (n + 64 > m_data.size())
                m_data.resize(n + 64);
        }
        return m_data.data() + m_size;
    }
    void Commit(char* end)
    {
        m_size = static_cast<size_t>(end - m_data.data());
        if (m_size >= BLOCK)
            Flush();
    }
    void Flush()
    {
        if (m_size)
            m_out(std::string_view(m_data.data(), m_size));
        m_size = 0;
    }

private:
    static constexpr size_t BLOCK = 1 << 16;
    const std::function<void(std::string_view)>& m_out;
    std::vector<char> m_data;
    size_t m_size = 0;
};

} // namespace bench::floortext
