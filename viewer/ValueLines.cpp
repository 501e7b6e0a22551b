/*
 * Builds indented text from the sink calls that describe a payload. BeginLine and EndLine frame
 * each line, and m_kept, set as a line begins, tells the methods in between whether to write or
 * stay silent. Between BeginElement and EndElement, fields and names join the element's open line;
 * elsewhere each gets its own. Element writes a whole line in one call.
 */
#include "viewer/ValueLines.h"

#include "values/ValueText.h"

#include <charconv>
#include <cstdio>

namespace {

void Decimal(std::string& out, int64_t value)
{
    // An int64_t takes at most 20 characters with its sign, so to_chars cannot run out of room.
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// A field's value as every command writes it.
void Value(std::string& out, const FieldLayout& field, const ValueNumber* numbers)
{
    char text[VALUE_TEXT];
    out.append(text, WriteValueText(text, field, numbers));
}

} // namespace

bool CValueLines::BeginLine()
{
    if (m_open)
        EndLine();
    m_open = true;
    m_kept = m_lines++ < m_keptLines;
    if (m_kept)
        m_text.append(static_cast<size_t>(2 * m_depth), ' ');
    return m_kept;
}

void CValueLines::EndLine()
{
    if (m_open && m_kept)
        m_text += '\n';
    m_open = false;
}

void CValueLines::BeginPayload(const PayloadLayout& layout)
{
    // A chunk inside the body says what it is on its own line already.
    if (m_nesting)
        return;
    if (BeginLine())
        (m_text += "payload: ") += layout.what;
    EndLine();
}

void CValueLines::Field(const FieldLayout& field, const ValueNumber* numbers)
{
    if (m_inElement) {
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

void CValueLines::BeginName(const FieldLayout& field)
{
    // Inside an element no line is begun, and m_kept still holds what BeginElement's line set.
    if (!m_inElement)
        BeginLine();
    if (!m_kept)
        return;
    if (m_inElement)
        ((m_text += ' ') += field.name) += "=\"";
    else
        (m_text += field.name) += ": \"";
}

void CValueLines::NamePiece(std::string_view bytes)
{
    if (!m_kept)
        return;
    // A control byte would break the line or act on the screen: it shows as \xNN.
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            m_text += escape;
        } else {
            m_text += c;
        }
    }
}

void CValueLines::EndName()
{
    if (m_kept)
        m_text += '"';
    if (!m_inElement)
        EndLine();
}

void CValueLines::Element(uint32_t index, const ValueNumber* numbers)
{
    if (BeginLine()) {
        m_text += '[';
        Decimal(m_text, index);
        m_text += ']';
        // The numbers lie flat, field after field: one of count 3 followed by one of count 1 reads
        // entries 0 to 2, then 3. m_layout must have been set by BeginElements.
        for (int i = 0; i < m_layout->elementFieldCount; ++i) {
            const FieldLayout& field = m_layout->elementFields[i];
            ((m_text += ' ') += field.name) += '=';
            Value(m_text, field, numbers);
            numbers += field.count;
        }
    }
    EndLine();
}

void CValueLines::BeginElement(uint32_t index)
{
    if (BeginLine()) {
        m_text += '[';
        Decimal(m_text, index);
        m_text += ']';
    }
    m_inElement = true;
}

void CValueLines::EndElement()
{
    m_inElement = false;
    // After a Note has ended the element's line, m_open is already false and this adds no second
    // line break.
    EndLine();
}

void CValueLines::Note(std::string_view text)
{
    // A note inside an element's line ends that line first.
    m_inElement = false;
    if (BeginLine())
        (m_text += "note: ") += text;
    EndLine();
}

void CValueLines::BeginSubChunk(WORD id, LONGLONG, LONG length, const PayloadLayout* layout)
{
    if (BeginLine()) {
        char head[40];
        // Id 0x4120 with length 26 gives "[4120]:20 ": the id is hexadecimal without a prefix.
        std::snprintf(head, sizeof head, "[%x]:%lld ", id, static_cast<long long>(length) - 6);
        (m_text += head) += layout ? layout->what : "not decoded";
    }
    EndLine();
    // Raised only after the chunk's own line, which so stays at the outer indent; EndSubChunk
    // takes both back.
    ++m_depth;
    ++m_nesting;
}
