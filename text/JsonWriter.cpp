/*
 * Appends JSON to the caller's string: each value first has m_place write the separator due, then
 * adds its own text. Separators and brackets are written in place, where Room grows the string by
 * the most they can take and Done cuts it back to the end reached. After a key, the next value
 * gets no separator, because AfterKey has noted that one is waiting.
 */
#include "text/JsonWriter.h"

#include "text/Escape.h"
#include "text/Numbers.h"

char* WriteJsonKey(char* out, const char* name)
{
    for (; *name; ++name)
        *out++ = *name == ' ' || *name == '-' ? '_' : *name;
    return out;
}

std::string JsonKey(std::string_view name)
{
    std::string key(name);
    for (char& c : key)
        if (c == ' ' || c == '-')
            c = '_';
    return key;
}

char* CJsonPlace::FieldKey(char* p, const char* name)
{
    p = Before(p);
    *p++ = '"';
    return EndKey(WriteJsonKey(p, name));
}

// The pointer holds only until the string grows again, so Done must come before any other append.
char* CJsonWriter::Room(size_t n)
{
    const size_t at = m_out.size();
    m_out.resize(at + n);
    return m_out.data() + at;
}

void CJsonWriter::Done(char* end)
{
    m_out.resize(static_cast<size_t>(end - m_out.data()));
}

void CJsonWriter::Before()
{
    Done(m_place.Before(Room(CJsonPlace::SEPARATOR_ROOM)));
}

void CJsonWriter::Open(char bracket)
{
    Done(m_place.Open(Room(CJsonPlace::OPEN_ROOM), bracket));
}

void CJsonWriter::Close(char bracket)
{
    Done(m_place.Close(Room(1), bracket));
}

void CJsonWriter::Key(std::string_view key)
{
    Before();
    AppendJsonUtf8(m_out, key);
    Done(m_place.AfterKey(Room(CJsonPlace::SEPARATOR_ROOM)));
}

void CJsonWriter::Number(int64_t value)
{
    Before();
    AppendDecimal(m_out, value);
}

void CJsonWriter::Bool(bool value)
{
    Before();
    m_out += value ? "true" : "false";
}

void CJsonWriter::Null()
{
    Before();
    m_out += "null";
}

void CJsonWriter::String(std::string_view ansi)
{
    Before();
    AppendJsonAnsi(m_out, ansi);
}

void CJsonWriter::Utf8(std::string_view utf8)
{
    Before();
    AppendJsonUtf8(m_out, utf8);
}

void CJsonWriter::HexWord(uint16_t word)
{
    Before();
    char text[8];
    text[0] = '"';
    // The quotes and four digits take 6 of the 8 bytes.
    char* end = PutHex4(text + 1, word);
    *end++ = '"';
    m_out.append(text, end);
}

void CJsonWriter::Raw(std::string_view json)
{
    Before();
    m_out += json;
}
