#include "dump/ValuePrinter.h"

#include "dump/Escape.h"
#include "dump/Printers.h"
#include "values/PayloadDecoder.h"

#include <cstring>

static_assert(CPayloadDecoder::MAX_NESTING + 2 <= 16, "a values object for each nesting");

namespace {

// The most one field's value takes: four numbers, or a flag word with every bit named, or all
// 32 smoothing groups.
constexpr size_t VALUE_ROOM = 640;
// The room of a field's name, key or line head beyond its value.
constexpr size_t NAME_ROOM = 64;

template <size_t N>
char* Literal(char* out, const char (&text)[N])
{
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

char* Copy(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// A field's name as a JSON key: '_' for ' ' and '-'.
char* JsonName(char* out, LPCTSTR name)
{
    *out++ = '"';
    for (; *name; ++name)
        *out++ = *name == ' ' || *name == '-' ? '_' : *name;
    *out++ = '"';
    return out;
}

LPCTSTR NameOf(const ValueName* names, unsigned value)
{
    for (; names && names->name; ++names)
        if (names->value == value)
            return names->name;
    return nullptr;
}

char* Hex4(char* p, unsigned value)
{
    return PutHex4(Literal(p, "0x"), static_cast<WORD>(value));
}

// One component in text.
char* TextNumber(char* p, const FieldLayout& field, ValueNumber number)
{
    switch (field.type) {
    case FIELD_FLOAT:
        return WriteFloat(p, number.real);
    case FIELD_FLAGS: {
        // "0x0007 (edge-ca edge-bc edge-ab)": the word, then each bit that is set, by name where
        // it has one.
        const unsigned word = static_cast<unsigned>(number.whole);
        p = Hex4(p, word);
        if (word == 0)
            return p;
        p = Literal(p, " (");
        const char* between = "";
        for (unsigned bit = 1; bit <= 0x8000; bit <<= 1) {
            if (!(word & bit))
                continue;
            p = PutText(p, between);
            between = " ";
            const LPCTSTR name = NameOf(field.names, bit);
            p = name ? PutText(p, name) : Hex4(p, bit);
        }
        *p++ = ')';
        return p;
    }
    case FIELD_CHOICE: {
        p = PutDecimal(p, number.whole);
        if (const LPCTSTR name = NameOf(field.names, static_cast<unsigned>(number.whole))) {
            p = Literal(p, " (");
            p = PutText(p, name);
            *p++ = ')';
        }
        return p;
    }
    case FIELD_GROUPS: {
        // The groups the face is in, from 1 to 32.
        const uint32_t word = static_cast<uint32_t>(number.whole);
        if (word == 0)
            return Literal(p, "none");
        *p++ = '(';
        const char* between = "";
        for (int group = 0; group < 32; ++group) {
            if (word & (uint32_t{1} << group)) {
                p = PutText(p, between);
                p = PutDecimal(p, group + 1);
                between = ", ";
            }
        }
        *p++ = ')';
        return p;
    }
    default:
        return PutDecimal(p, number.whole);
    }
}

// A field's value in text: one component as itself, more as "(a, b, c)".
char* TextValue(char* p, const FieldLayout& field, const ValueNumber* numbers)
{
    if (field.count == 1)
        return TextNumber(p, field, numbers[0]);
    *p++ = '(';
    for (int i = 0; i < field.count; ++i) {
        if (i)
            p = Literal(p, ", ");
        p = TextNumber(p, field, numbers[i]);
    }
    *p++ = ')';
    return p;
}

// One component in JSON: a number, smoothing groups as the array of their numbers.
char* JsonNumber(char* p, const FieldLayout& field, ValueNumber number)
{
    if (field.type == FIELD_FLOAT)
        return WriteJsonFloat(p, number.real);
    if (field.type != FIELD_GROUPS)
        return PutDecimal(p, number.whole);
    const uint32_t word = static_cast<uint32_t>(number.whole);
    *p++ = '[';
    const char* between = "";
    for (int group = 0; group < 32; ++group) {
        if (word & (uint32_t{1} << group)) {
            p = PutText(p, between);
            p = PutDecimal(p, group + 1);
            between = ", ";
        }
    }
    *p++ = ']';
    return p;
}

char* JsonValue(char* p, const FieldLayout& field, const ValueNumber* numbers)
{
    if (field.count == 1)
        return JsonNumber(p, field, numbers[0]);
    *p++ = '[';
    for (int i = 0; i < field.count; ++i) {
        if (i)
            p = Literal(p, ", ");
        p = JsonNumber(p, field, numbers[i]);
    }
    *p++ = ']';
    return p;
}

} // namespace

char* CTextValuePrinter::Line(size_t room)
{
    char* p = m_out.Reserve(m_lines.HeadRoom() + room);
    m_lineOpen = true;
    return m_lines.Head(p, m_depth);
}

void CTextValuePrinter::EndLine(char* p)
{
    *p++ = '\n';
    m_out.Commit(p);
    m_lineOpen = false;
}

void CTextValuePrinter::BeginPayload(const PayloadLayout& layout)
{
    // A chunk inside the body says what it is on its own line already.
    if (m_nesting)
        return;
    EndLine(PutText(Literal(Line(NAME_ROOM), "payload: "), layout.what));
}

void CTextValuePrinter::Field(const FieldLayout& field, const ValueNumber* numbers)
{
    if (m_inElement) {
        if (!Shown())
            return;
        char* p = m_out.Reserve(NAME_ROOM + VALUE_ROOM);
        *p++ = ' ';
        p = PutText(p, field.name);
        *p++ = '=';
        m_out.Commit(TextValue(p, field, numbers));
        return;
    }
    char* p = PutText(Line(NAME_ROOM + VALUE_ROOM), field.name);
    EndLine(TextValue(Literal(p, ": "), field, numbers));
}

void CTextValuePrinter::BeginName(const FieldLayout& field)
{
    if (m_inElement && !Shown())
        return;
    char* p = m_inElement ? m_out.Reserve(NAME_ROOM) : PutText(Line(NAME_ROOM), field.name);
    if (m_inElement) {
        *p++ = ' ';
        p = PutText(p, field.name);
        *p++ = '=';
    } else {
        p = Literal(p, ": ");
    }
    *p++ = '"';
    m_out.Commit(p);
    m_lineOpen = true;
}

void CTextValuePrinter::NamePiece(std::string_view bytes)
{
    if (m_inElement && !Shown())
        return;
    m_out.Commit(WriteDisplayText(m_out.Reserve(DisplayRoom(bytes.size())), bytes));
}

void CTextValuePrinter::EndName()
{
    if (m_inElement && !Shown())
        return;
    char* p = m_out.Reserve(2);
    *p++ = '"';
    if (m_inElement)
        m_out.Commit(p);
    else
        EndLine(p);
}

void CTextValuePrinter::BeginElements(const PayloadLayout& layout)
{
    m_layout = &layout;
    m_element = 0;
}

void CTextValuePrinter::Element(uint32_t index, const ValueNumber* numbers)
{
    m_element = index;
    if (!Shown())
        return;
    char* p = Line(NUMBER_ROOM + 4 + m_layout->elementFieldCount * (NAME_ROOM + VALUE_ROOM));
    *p++ = '[';
    p = PutDecimal(p, index);
    *p++ = ']';
    for (int i = 0; i < m_layout->elementFieldCount; ++i) {
        const FieldLayout& field = m_layout->elementFields[i];
        *p++ = ' ';
        p = PutText(p, field.name);
        *p++ = '=';
        p = TextValue(p, field, numbers);
        numbers += field.count;
    }
    EndLine(p);
}

void CTextValuePrinter::BeginElement(uint32_t index)
{
    m_element = index;
    m_inElement = true;
    if (!Shown())
        return;
    char* p = Line(NUMBER_ROOM + 4);
    *p++ = '[';
    p = PutDecimal(p, index);
    *p++ = ']';
    m_out.Commit(p);
}

void CTextValuePrinter::EndElement()
{
    if (Shown() && m_lineOpen)
        EndLine(m_out.Reserve(1));
    m_inElement = false;
}

void CTextValuePrinter::EndElements(uint32_t count)
{
    if (count <= m_limit)
        return;
    const uint32_t more = count - m_limit;
    char* p = PutDecimal(Literal(Line(NUMBER_ROOM + NAME_ROOM), "... "), more);
    p = Literal(p, " more ");
    EndLine(PutText(p, more == 1 ? m_layout->element : m_layout->elements));
}

void CTextValuePrinter::Note(std::string_view text)
{
    // A note inside an element's line ends that line first.
    if (m_lineOpen)
        EndLine(m_out.Reserve(1));
    EndLine(Copy(Literal(Line(8 + text.size()), "note: "), text));
}

void CTextValuePrinter::BeginSubChunk(WORD id, LONGLONG, LONG length, const PayloadLayout* layout)
{
    char* p = Line(2 * NUMBER_ROOM + NAME_ROOM);
    *p++ = '[';
    p = PutHex(p, id);
    p = Literal(p, "]:");
    p = PutDecimal(p, length - 6);
    *p++ = ' ';
    EndLine(PutText(p, layout ? layout->what : "not decoded"));
    ++m_depth;
    ++m_nesting;
}

void CTextValuePrinter::EndSubChunk()
{
    --m_depth;
    --m_nesting;
}

char* CJsonValuePrinter::Key(char* p, LPCTSTR name)
{
    if (!m_firstKey)
        p = Literal(p, ", ");
    m_firstKey = false;
    p = JsonName(p, name);
    return Literal(p, ": ");
}

void CJsonValuePrinter::BeginPayload(const PayloadLayout& layout)
{
    Level& level = m_levels[++m_level];
    level.chunks = false;
    level.notes.clear();
    char* p = m_out.Reserve(NAME_ROOM + JsonRoom(std::strlen(layout.what)));
    p = Literal(p, ", \"values\": {\"payload\": ");
    m_out.Commit(WriteJsonAnsi(p, layout.what));
    m_firstKey = false;
}

void CJsonValuePrinter::EndPayload()
{
    Level& level = m_levels[m_level--];
    char* p = m_out.Reserve(NAME_ROOM + level.notes.size());
    if (level.chunks)
        *p++ = ']';
    if (!level.notes.empty()) {
        p = Literal(p, ", \"notes\": [");
        p = Copy(p, level.notes);
        *p++ = ']';
    }
    *p++ = '}';
    m_out.Commit(p);
}

void CJsonValuePrinter::Field(const FieldLayout& field, const ValueNumber* numbers)
{
    char* p = m_out.Reserve(NAME_ROOM + VALUE_ROOM);
    m_out.Commit(JsonValue(Key(p, field.name), field, numbers));
}

void CJsonValuePrinter::BeginName(const FieldLayout& field)
{
    char* p = Key(m_out.Reserve(NAME_ROOM), field.name);
    *p++ = '"';
    m_out.Commit(p);
}

void CJsonValuePrinter::NamePiece(std::string_view bytes)
{
    m_out.Commit(WriteJsonAnsiBody(m_out.Reserve(JsonRoom(bytes.size())), bytes));
}

void CJsonValuePrinter::EndName()
{
    char* p = m_out.Reserve(1);
    *p++ = '"';
    m_out.Commit(p);
}

void CJsonValuePrinter::BeginElements(const PayloadLayout& layout)
{
    m_layout = &layout;
    m_bareElements = layout.elementFieldCount == 1 && layout.elementFields[0].count == 1;
    char* p = Key(m_out.Reserve(NAME_ROOM), layout.elements);
    *p++ = '[';
    m_out.Commit(p);
}

void CJsonValuePrinter::Element(uint32_t index, const ValueNumber* numbers)
{
    char* p = m_out.Reserve(8 + m_layout->elementFieldCount * VALUE_ROOM);
    if (index)
        p = Literal(p, ", ");
    if (m_bareElements) {
        m_out.Commit(JsonNumber(p, m_layout->elementFields[0], numbers[0]));
        return;
    }
    *p++ = '[';
    for (int i = 0; i < m_layout->elementFieldCount; ++i) {
        const FieldLayout& field = m_layout->elementFields[i];
        for (int c = 0; c < field.count; ++c) {
            if (i || c)
                p = Literal(p, ", ");
            p = JsonNumber(p, field, numbers[c]);
        }
        numbers += field.count;
    }
    *p++ = ']';
    m_out.Commit(p);
}

void CJsonValuePrinter::BeginElement(uint32_t index)
{
    char* p = m_out.Reserve(4);
    if (index)
        p = Literal(p, ", ");
    *p++ = '{';
    m_out.Commit(p);
    m_firstKey = true;
}

void CJsonValuePrinter::EndElement()
{
    char* p = m_out.Reserve(1);
    *p++ = '}';
    m_out.Commit(p);
    m_firstKey = false;
}

void CJsonValuePrinter::EndElements(uint32_t)
{
    char* p = m_out.Reserve(1);
    *p++ = ']';
    m_out.Commit(p);
}

void CJsonValuePrinter::Note(std::string_view text)
{
    std::string& notes = m_levels[m_level].notes;
    if (!notes.empty())
        notes += ", ";
    const size_t at = notes.size();
    notes.resize(at + JsonRoom(text.size()));
    notes.resize(static_cast<size_t>(WriteJsonAnsi(notes.data() + at, text) - notes.data()));
}

void CJsonValuePrinter::BeginSubChunk(WORD id, LONGLONG offset, LONG length, const PayloadLayout*)
{
    Level& level = m_levels[m_level];
    char* p = m_out.Reserve(NAME_ROOM + 3 * NUMBER_ROOM);
    p = PutText(p, level.chunks ? ", " : ", \"chunks\": [");
    level.chunks = true;
    p = Literal(p, "{\"id\": ");
    p = PutDecimal(p, id);
    p = Literal(p, ", \"id_hex\": \"");
    p = PutHex4(p, id);
    p = Literal(p, "\", \"offset\": ");
    p = PutDecimal(p, offset);
    p = Literal(p, ", \"size\": ");
    p = PutDecimal(p, length);
    m_out.Commit(p);
}

void CJsonValuePrinter::EndSubChunk()
{
    char* p = m_out.Reserve(1);
    *p++ = '}';
    m_out.Commit(p);
}
