// The one JSON writer of the commands: each printer says what it writes (an object opens, a key,
// a value) and the writer keeps the nesting and the commas, as a stream of JSON does, so that no
// printer joins keys and separators by hand. Strings are escaped by text/Escape.h and numbers
// written by text/Numbers.h. Two faces over one rule of separators: CJsonPlace writes in place,
// into room a printer reserved in its output (the dump's values, a part at a time as the decoder
// hands them on), and CJsonWriter appends to a string (every other printer's lines). The dump's
// item lines, its per-line path, are flat objects whose keys go out as literal runs with the
// same pieces (the escaping, the numbers).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// A name of the decoder's tables as a JSON key: '_' for ' ' and '-' ("smoothing groups" is
// "smoothing_groups"). Written into out, which has room for the name's length; returns the end.
char* WriteJsonKey(char* out, const char* name);
std::string JsonKey(std::string_view name);

// How the parts are parted: "a":1,"b":2 (kivrel-check's and kivrel-diff's lines) or
// "a": 1, "b": 2 (kivrel-dump's and kivrel-repair's).
enum JsonStyle { JSON_COMPACT, JSON_SPACED };

// Where a JSON text stands (each open object or array, whether it holds a part already, whether
// a key waits for its value), and each part's separator written at p, which has the room said;
// each call returns the end.
class CJsonPlace {
public:
    // The most levels open at once: one bit each (the dump's values, the deepest text, hold a
    // static_assert of theirs against it).
    static constexpr int MAX_DEPTH = 64;
    // What a separator, a bracket with its separator, or a key beyond its name takes at most.
    static constexpr size_t SEPARATOR_ROOM = 2;
    static constexpr size_t OPEN_ROOM = 3;
    static constexpr size_t KEY_ROOM = 6;

    // depth: the levels open already (a printer that goes on inside an object another wrote),
    // each holding a part.
    explicit CJsonPlace(JsonStyle style, int depth = 0)
        : m_filled(depth ? ~uint64_t{0} >> (MAX_DEPTH - depth) : 0), m_depth(depth), m_style(style)
    {
    }

    // The separator due before a value, or before a key in an object.
    char* Before(char* p)
    {
        if (m_afterKey) {
            m_afterKey = false;
            return p;
        }
        if (m_depth == 0)
            return p;
        const uint64_t bit = uint64_t{1} << (m_depth - 1);
        if (m_filled & bit) {
            *p++ = ',';
            if (m_style == JSON_SPACED)
                *p++ = ' ';
        }
        m_filled |= bit;
        return p;
    }
    char* Open(char* p, char bracket)
    {
        p = Before(p);
        *p++ = bracket;
        m_filled &= ~(uint64_t{1} << (m_depth & (MAX_DEPTH - 1)));
        ++m_depth;
        return p;
    }
    char* Close(char* p, char bracket)
    {
        --m_depth;
        *p++ = bracket;
        return p;
    }
    // A key of plain ASCII, with neither quote nor backslash, written as it is: key.size() and
    // KEY_ROOM.
    char* PlainKey(char* p, std::string_view key)
    {
        p = Before(p);
        *p++ = '"';
        std::memcpy(p, key.data(), key.size());
        return EndKey(p + key.size());
    }
    // A field of the decoder's tables by its name, as JsonKey makes it a key: its length and
    // KEY_ROOM.
    char* FieldKey(char* p, const char* name);
    // Where a value the caller writes itself begins: its separator, or none after its key.
    char* Value(char* p) { return Before(p); }
    // The separator between the values of a run the caller writes itself after its first
    // (the numbers of an array it opened), without asking where it stands.
    char* Between(char* p)
    {
        *p++ = ',';
        if (m_style == JSON_SPACED)
            *p++ = ' ';
        return p;
    }
    // What ends a key the caller wrote itself, quotes and all, after Before: the colon.
    char* AfterKey(char* p)
    {
        *p++ = ':';
        if (m_style == JSON_SPACED)
            *p++ = ' ';
        m_afterKey = true;
        return p;
    }
    int Depth() const { return m_depth; }

private:
    char* EndKey(char* p)
    {
        *p++ = '"';
        return AfterKey(p);
    }

    uint64_t m_filled;  // bit n - 1: the level n deep holds a part already
    int m_depth;
    JsonStyle m_style;
    bool m_afterKey = false;
};

class CJsonWriter {
public:
    using Style = JsonStyle;
    static constexpr Style COMPACT = JSON_COMPACT;
    static constexpr Style SPACED = JSON_SPACED;

    CJsonWriter(std::string& out, Style style) : m_out(out), m_place(style) {}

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
    // Room for n bytes at the end of the text, and the text's end once they are written.
    char* Room(size_t n);
    void Done(char* end);

    std::string& m_out;
    CJsonPlace m_place;
};
