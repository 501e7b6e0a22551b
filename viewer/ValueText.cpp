/*
 * Writes decoded payload values as indented lines, and holds the formatter for single values. The
 * sink methods open a line with BeginLine, add names and punctuation, and hand the numbers to
 * Value, which calls Number for each one; Number picks the notation by the field's type. Lines
 * past the kept limit raise the count but add no text. While m_inElement is set, fields and names
 * extend the open line instead of beginning their own.
 */
#include "viewer/ValueText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// The table ends at the entry whose name is null. A null table and a value not listed both give
// nullptr, so callers must test the result; of duplicates the first wins.
LPCTSTR NameOf(const ValueName* names, unsigned value)
{
    for (; names && names->name; ++names)
        if (names->value == value)
            return names->name;
    return nullptr;
}

void Hex4(std::string& out, unsigned value)
{
    // The mask leaves four digits at most, so "0x", the digits and the terminator take 7 of the 8
    // characters.
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", value & 0xFFFF);
    out += text;
}

void Decimal(std::string& out, int64_t value)
{
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// The shortest text that reads back to the same float, as the commands write one.
void Float(std::string& out, float value)
{
    // NaN and the infinities are spelled out here, since to_chars would write them in its own way,
    // as nan and inf.
    if (std::isnan(value)) {
        out += "NaN";
    } else if (std::isinf(value)) {
        out += value < 0 ? "-Infinity" : "Infinity";
    } else {
        char text[32];
        // Without a precision to_chars picks the shortest form: 0.1f comes out as 0.1, not as
        // 0.100000001. It writes no terminator, so the end pointer bounds the append.
        out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
    }
}

void Number(std::string& out, const FieldLayout& field, ValueNumber number)
{
    // A float field reads the number's real member, the other types its whole member.
    switch (field.type) {
    case FIELD_FLOAT:
        Float(out, number.real);
        return;
    case FIELD_FLAGS: {
        // The word, then each bit set, by its name where it has one.
        const unsigned word = static_cast<unsigned>(number.whole);
        Hex4(out, word);
        if (word == 0 || !field.names)
            return;
        out += " (";
        const char* between = "";
        // Goes from the lowest of the 16 bits up. With only bit 1 named, say A, the word 0x0005
        // reads "0x0005 (A 0x0004)": a bit without a name still shows, as hex.
        for (unsigned bit = 1; bit <= 0x8000; bit <<= 1) {
            if (!(word & bit))
                continue;
            out += between;
            between = " ";
            if (const LPCTSTR name = NameOf(field.names, bit))
                out += name;
            else
                Hex4(out, bit);
        }
        out += ')';
        return;
    }
    case FIELD_CHOICE:
        // The number comes first and stays even when no name matches, so an unlisted choice is
        // still readable.
        Decimal(out, number.whole);
        if (const LPCTSTR name = NameOf(field.names, static_cast<unsigned>(number.whole))) {
            out += " (";
            out += name;
            out += ')';
        }
        return;
    case FIELD_GROUPS: {
        const auto word = static_cast<uint32_t>(number.whole);
        if (word == 0) {
            out += "none";
            return;
        }
        out += '(';
        const char* between = "";
        // Groups count from 1 while bits count from 0: 0x00000005 reads "(1, 3)". The shifted one
        // is unsigned, so that bit 31 is well defined.
        for (int group = 0; group < 32; ++group) {
            if (word & (uint32_t{1} << group)) {
                out += between;
                Decimal(out, group + 1);
                between = ", ";
            }
        }
        out += ')';
        return;
    }
    default:
        Decimal(out, number.whole);
    }
}

void Value(std::string& out, const FieldLayout& field, const ValueNumber* numbers)
{
    // A single number stands bare; several share parentheses, as in "(1, 2, 3)". The caller must
    // supply field.count numbers.
    if (field.count == 1) {
        Number(out, field, numbers[0]);
        return;
    }
    out += '(';
    for (int i = 0; i < field.count; ++i) {
        if (i)
            out += ", ";
        Number(out, field, numbers[i]);
    }
    out += ')';
}

} // namespace

bool CValueText::BeginLine()
{
    // A line still open is ended first, so two lines never run together.
    if (m_open)
        EndLine();
    m_open = true;
    m_kept = m_lines++ < m_keptLines;
    if (m_kept)
        m_text.append(static_cast<size_t>(2 * m_depth), ' ');
    return m_kept;
}

void CValueText::EndLine()
{
    if (m_open && m_kept)
        m_text += '\n';
    m_open = false;
}

void CValueText::BeginPayload(const PayloadLayout& layout)
{
    // A chunk inside the body says what it is on its own line already.
    if (m_nesting)
        return;
    if (BeginLine())
        (m_text += "payload: ") += layout.what;
    EndLine();
}

void CValueText::Field(const FieldLayout& field, const ValueNumber* numbers)
{
    if (m_inElement) {
        // m_kept is still that of the line BeginElement began, so the fields of an element past
        // the limit are dropped with it.
        if (m_kept) {
            ((m_text += ' ') += field.name) += '=';
            Value(m_text, field, numbers);
        }
        return;
    }
    if (BeginLine()) {
        (m_text += field.name) += ": ";
        Value(m_text, field, numbers);
    }
    EndLine();
}

void CValueText::BeginName(const FieldLayout& field)
{
    // Within an element the name continues the open line; elsewhere it opens one that EndName must
    // close.
    if (!m_inElement)
        BeginLine();
    if (!m_kept)
        return;
    if (m_inElement)
        ((m_text += ' ') += field.name) += "=\"";
    else
        (m_text += field.name) += ": \"";
}

void CValueText::NamePiece(std::string_view bytes)
{
    if (!m_kept)
        return;
    // A control byte would break the line or act on the screen: it shows as \xNN.
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            // NamePiece may be called several times for one name, so it adds only the bytes; the
            // quotes belong to BeginName and EndName.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            m_text += escape;
        } else {
            m_text += c;
        }
    }
}

void CValueText::EndName()
{
    if (m_kept)
        m_text += '"';
    if (!m_inElement)
        EndLine();
}

void CValueText::Element(uint32_t index, const ValueNumber* numbers)
{
    if (BeginLine()) {
        m_text += '[';
        Decimal(m_text, index);
        m_text += ']';
        for (int i = 0; i < m_layout->elementFieldCount; ++i) {
            const FieldLayout& field = m_layout->elementFields[i];
            ((m_text += ' ') += field.name) += '=';
            Value(m_text, field, numbers);
            // Steps over all of this field's numbers, so the next field starts at its own first
            // one.
            numbers += field.count;
        }
    }
    EndLine();
}

void CValueText::BeginElement(uint32_t index)
{
    if (BeginLine()) {
        m_text += '[';
        Decimal(m_text, index);
        m_text += ']';
    }
    m_inElement = true;
}

void CValueText::EndElement()
{
    // Cleared so that the next Field begins a line again. If a Note came in between, the line is
    // already closed and EndLine does nothing.
    m_inElement = false;
    EndLine();
}

void CValueText::Note(std::string_view text)
{
    // A note inside an element's line ends that line first.
    m_inElement = false;
    if (BeginLine())
        (m_text += "note: ") += text;
    EndLine();
}

void CValueText::BeginSubChunk(WORD id, LONGLONG, LONG length, const PayloadLayout* layout)
{
    if (BeginLine()) {
        char head[40];
        std::snprintf(head, sizeof head, "[%x]:%lld ", id, static_cast<long long>(length) - 6);
        (m_text += head) += layout ? layout->what : "not decoded";
    }
    // The line is closed before the depth grows: the chunk's heading keeps the outer indent, and
    // what follows stands two spaces deeper. The raised m_nesting silences BeginPayload.
    EndLine();
    ++m_depth;
    ++m_nesting;
}
