#include "text/Escape.h"

#include "platform/core/AnsiText.h"

#include <cstring>

namespace {

using number_format::g_hexLower;

// The length of the valid UTF-8 sequence at the start of text, or 0 where it is not one
// (overlong forms, surrogates and code points past U+10FFFF are not).
size_t Utf8Length(std::string_view text)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned c = byte(0);
    if (c < 0x80)
        return 1;
    size_t length;
    unsigned low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0;
        if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

// C0, DEL and C1 (U+0080 to U+009F, which UTF-8 writes as C2 80 to C2 9F).
bool IsControl(unsigned codePoint)
{
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0);
}

// The embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069), which reorder a
// terminal's text after them; utf8 is one whole 3-byte sequence.
bool IsBidiControl(std::string_view utf8)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(utf8[i]); };
    if (byte(0) != 0xE2)
        return false;
    return (byte(1) == 0x80 && byte(2) >= 0xAA && byte(2) <= 0xAE) ||
           (byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9);
}

void AppendJsonEscape(std::string& out, unsigned codePoint)
{
    switch (codePoint) {
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
    }
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(g_hexLower[(codePoint >> shift) & 15]);
}

// Appends UTF-8 text that holds only whole sequences, escaping for JSON.
void AppendJsonOfUtf8(std::string& out, std::string_view utf8)
{
    size_t run = 0;  // the start of the bytes that go out as they are
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        unsigned codePoint;
        size_t length = 1;
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\')
            continue;
        if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
            codePoint = static_cast<unsigned char>(utf8[i + 1]);
            length = 2;
        } else if (c == 0xE2 && i + 2 < utf8.size() && IsBidiControl(utf8.substr(i, 3))) {
            // Escaped as the terminal's text shows it escaped, so that the line reads in order
            // wherever it is shown.
            codePoint = 0x2000 | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
                        (static_cast<unsigned char>(utf8[i + 2]) & 0x3F);
            length = 3;
        } else if (c < 0x80) {
            codePoint = c;
        } else {
            continue;  // the rest of a multi-byte sequence
        }
        out.append(utf8.data() + run, i - run);
        if (codePoint == '"' || codePoint == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(codePoint));
        } else {
            AppendJsonEscape(out, codePoint);
        }
        i += length - 1;
        run = i + 1;
    }
    out.append(utf8.data() + run, utf8.size() - run);
}

} // namespace

namespace {

// Which bytes go out as they are: printable ASCII, and in JSON neither quote nor backslash.
struct PlainBytes {
    bool text[256] = {};
    bool json[256] = {};
    constexpr PlainBytes()
    {
        for (int c = 0x20; c < 0x7F; ++c) {
            text[c] = true;
            json[c] = c != '"' && c != '\\';
        }
    }
};
constexpr PlainBytes g_plain;

// Copies the run of plain bytes at the start of text, which nearly every label is whole, and
// returns how many it copied. The whole text goes out at once, which the room the caller has
// made for it allows, and the scan then only reads.
size_t CopyPlain(char*& out, std::string_view text, const bool (&plain)[256])
{
    std::memcpy(out, text.data(), text.size());
    size_t n = 0;
    while (n < text.size() && plain[static_cast<unsigned char>(text[n])])
        ++n;
    out += n;
    return n;
}

char* Copy(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

} // namespace




char* WriteDisplayText(char* out, std::string_view ansi)
{
    // Plain ASCII, which nearly every label is, goes out as it is; the rest as the window shows it.
    const size_t plain = CopyPlain(out, ansi, g_plain.text);
    if (plain < ansi.size()) {
        std::string display;
        AppendDisplayText(display, ansi.substr(plain));
        out = Copy(out, display);
    }
    return out;
}

char* WriteJsonAnsiBody(char* out, std::string_view ansi)
{
    const size_t plain = CopyPlain(out, ansi, g_plain.json);
    if (plain < ansi.size()) {
        std::string utf8, json;
        AppendUtf8Text(utf8, ansi.substr(plain));
        AppendJsonOfUtf8(json, utf8);
        out = Copy(out, json);
    }
    return out;
}

char* WriteJsonAnsi(char* out, std::string_view ansi)
{
    *out++ = '"';
    out = WriteJsonAnsiBody(out, ansi);
    *out++ = '"';
    return out;
}

void AppendJsonAnsi(std::string& out, std::string_view ansi)
{
    const size_t start = out.size();
    out.resize(start + JsonRoom(ansi.size()));
    char* end = WriteJsonAnsi(out.data() + start, ansi);
    out.resize(static_cast<size_t>(end - out.data()));
}

void AppendJsonUtf8(std::string& out, std::string_view utf8)
{
    std::string valid;
    for (size_t i = 0; i < utf8.size();) {
        const size_t length = Utf8Length(utf8.substr(i));
        if (length == 0) {
            valid += "\xEF\xBF\xBD";
            ++i;
        } else {
            valid.append(utf8.data() + i, length);
            i += length;
        }
    }
    out.push_back('"');
    AppendJsonOfUtf8(out, valid);
    out.push_back('"');
}

void AppendPrintableName(std::string& out, std::string_view name)
{
    for (size_t i = 0; i < name.size();) {
        size_t length = Utf8Length(name.substr(i));
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool control = length == 1 ? IsControl(c)
                           : length == 2 ? c == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0
                           : length == 3 && IsBidiControl(name.substr(i, 3));
        if (length == 0 || control) {
            // Each byte of a control's sequence, or the one byte that starts no sequence.
            for (size_t end = i + (length ? length : 1); i < end; ++i) {
                const unsigned char b = static_cast<unsigned char>(name[i]);
                out += "\\x";
                out.push_back(g_hexLower[b >> 4]);
                out.push_back(g_hexLower[b & 15]);
            }
            continue;
        }
        out.append(name.data() + i, length);
        i += length;
    }
}

std::string PrintableName(std::string_view name)
{
    std::string out;
    AppendPrintableName(out, name);
    return out;
}

std::string PrintableLines(std::string_view message)
{
    std::string shown;
    for (size_t start = 0; start <= message.size();) {
        size_t end = message.find('\n', start);
        if (end == std::string_view::npos)
            end = message.size();
        if (start)
            shown += '\n';
        AppendPrintableName(shown, message.substr(start, end - start));
        start = end + 1;
    }
    return shown;
}



