#include "platform/core/AnsiText.h"

namespace {

// Code points of 0x80 to 0x9F; 0 marks the five bytes the code page leaves unassigned.
constexpr char16_t g_cp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

void AppendCodePoint(std::string& out, unsigned cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void AppendEscaped(std::string& out, unsigned byte)
{
    static constexpr char digits[] = "0123456789abcdef";
    out += "\\x";
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 15]);
}

// The code point of a byte, or 0 for the five unassigned ones.
unsigned Decode(unsigned byte)
{
    return byte >= 0x80 && byte < 0xA0 ? g_cp1252High[byte - 0x80] : byte;
}

// The length of the run at the start of text whose bytes all pass keep(byte).
template <typename Keep>
size_t PlainRun(std::string_view text, Keep keep)
{
    size_t n = 0;
    while (n < text.size() && keep(static_cast<unsigned char>(text[n])))
        ++n;
    return n;
}

} // namespace

// Runs of bytes that stay as they are, which is nearly all of any label, are appended at once.
void AppendUtf8Text(std::string& out, std::string_view ansi)
{
    while (!ansi.empty()) {
        const size_t run = PlainRun(ansi, [](unsigned c) { return c < 0x80; });
        out.append(ansi.data(), run);
        ansi.remove_prefix(run);
        if (ansi.empty())
            break;
        const unsigned char c = static_cast<unsigned char>(ansi[0]);
        unsigned cp = Decode(c);
        AppendCodePoint(out, cp ? cp : c);
        ansi.remove_prefix(1);
    }
}

void AppendDisplayText(std::string& out, std::string_view ansi)
{
    while (!ansi.empty()) {
        const size_t run = PlainRun(ansi, [](unsigned c) { return c >= 0x20 && c < 0x7F; });
        out.append(ansi.data(), run);
        ansi.remove_prefix(run);
        if (ansi.empty())
            break;
        const unsigned char c = static_cast<unsigned char>(ansi[0]);
        ansi.remove_prefix(1);
        unsigned cp = Decode(c);
        if (c < 0x20 || c == 0x7F || cp == 0)
            AppendEscaped(out, c);
        else
            AppendCodePoint(out, cp);
    }
}
