#include "repair/RepairReport.h"

#include <cstdio>

namespace {

// The length of the UTF-8 sequence that starts text at i, or 0 when none does.
size_t Utf8Length(std::string_view text, size_t i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t n;
    unsigned min;
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + n > text.size())
        return 0;
    unsigned value = c & (0x3F >> (n - 1));
    for (size_t k = 1; k < n; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        value = value << 6 | (next & 0x3F);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

std::string FormatNote(const RepairNote& note)
{
    std::string line;
    char head[64];
    if (note.offset != RepairNote::NO_OFFSET) {
        std::snprintf(head, sizeof head, "#%llX", static_cast<unsigned long long>(note.offset));
        line += head;
        if (note.id != RepairNote::NO_ID) {
            std::snprintf(head, sizeof head, " [%x] ", note.id);
            line += head;
            line += note.name;
        }
        line += ": ";
    }
    if (note.kind == RepairNote::WARNING)
        line += "warning: ";
    line += note.reason;
    if (!note.action.empty()) {
        line += ": ";
        line += note.action;
    }
    return line;
}

void AppendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t n = Utf8Length(text, i);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c != 0x7F && n > 0) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        } else {
            // A control character, or a byte that begins no UTF-8 character, by its value.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        }
        ++i;
    }
    out += '"';
}

std::string FormatNoteJson(const RepairNote& note)
{
    std::string out = "{\"kind\": ";
    out += note.kind == RepairNote::WARNING ? "\"warning\"" : "\"change\"";
    if (note.offset != RepairNote::NO_OFFSET)
        out += ", \"offset\": " + std::to_string(note.offset);
    if (note.id != RepairNote::NO_ID) {
        out += ", \"id\": " + std::to_string(note.id) + ", \"name\": ";
        AppendJsonString(out, note.name);
    }
    out += ", \"reason\": ";
    AppendJsonString(out, note.reason);
    if (note.kind == RepairNote::CHANGE) {
        out += ", \"action\": ";
        AppendJsonString(out, note.action);
    }
    out += ", \"text\": ";
    AppendJsonString(out, FormatNote(note));
    out += '}';
    return out;
}
