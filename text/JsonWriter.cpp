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

void CJsonWriter::Before()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_filled.empty())
        return;
    if (m_filled.back())
        m_out += m_style == SPACED ? ", " : ",";
    m_filled.back() = true;
}

void CJsonWriter::Open(char bracket)
{
    Before();
    m_out += bracket;
    m_filled.push_back(false);
}

void CJsonWriter::Close(char bracket)
{
    m_filled.pop_back();
    m_out += bracket;
}

void CJsonWriter::Key(std::string_view key)
{
    Before();
    AppendJsonUtf8(m_out, key);
    m_out += m_style == SPACED ? ": " : ":";
    m_afterKey = true;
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
    char* end = PutHex4(text + 1, word);
    *end++ = '"';
    m_out.append(text, end);
}

void CJsonWriter::Raw(std::string_view json)
{
    Before();
    m_out += json;
}
