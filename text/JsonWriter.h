// The one JSON writer of the commands: each printer says what it writes (an object opens, a key,
// a value) and the writer keeps the nesting and the commas, as a stream of JSON does, so that no
// printer joins keys and separators by hand. Strings are escaped by text/Escape.h and numbers
// written by text/Numbers.h. The dump's item lines, its per-line path, are written in place from
// the same pieces (JsonKey, the escaping, the numbers), keys and all, with no writer between.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A name of the decoder's tables as a JSON key: '_' for ' ' and '-' ("smoothing groups" is
// "smoothing_groups"). Written into out, which has room for the name's length; returns the end.
char* WriteJsonKey(char* out, const char* name);
std::string JsonKey(std::string_view name);

class CJsonWriter {
public:
    // How the parts are parted: "a":1,"b":2 (kivrel-check's and kivrel-diff's lines) or
    // "a": 1, "b": 2 (kivrel-dump's and kivrel-repair's).
    enum Style { COMPACT, SPACED };

    CJsonWriter(std::string& out, Style style) : m_out(out), m_style(style) {}

    void BeginObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }
    // The key of the next value in an object, UTF-8, escaped as a string is.
    void Key(std::string_view key);

    void Number(int64_t value);
    void Bool(bool value);
    void Null();
    // A string of the file's ANSI (Windows-1252) bytes, converted to UTF-8.
    void String(std::string_view ansi);
    // A string of bytes meant as UTF-8: a file name as given, a message.
    void Utf8(std::string_view utf8);
    // A 16-bit word in four lowercase hexadecimal digits, as a string: "4d4d".
    void HexWord(uint16_t word);
    // A value that is JSON already (the decoder's values as their formatter wrote them).
    void Raw(std::string_view json);

    // A key and its value, the most common pair.
    void Field(std::string_view key, int64_t value) { Key(key), Number(value); }
    void FieldString(std::string_view key, std::string_view ansi) { Key(key), String(ansi); }
    void FieldUtf8(std::string_view key, std::string_view utf8) { Key(key), Utf8(utf8); }

private:
    void Open(char bracket);
    void Close(char bracket);
    // The separator before a value or a key, where one is due.
    void Before();

    std::string& m_out;
    Style m_style;
    std::vector<bool> m_filled;  // each open object or array: whether it holds a part already
    bool m_afterKey = false;
};
