/*
 * Turns decoded numbers into characters in the caller's buffer, picking the form by the field's
 * type. Each writer takes the place to write at and returns the place after its last byte, so
 * calls chain and the returned pointer alone marks the end. The whole-field functions pass a lone
 * component straight on, and bracket several while sending each through the single-component
 * function.
 */
#include "values/ValueText.h"

#include "text/Numbers.h"

#include <cstring>
#include <string_view>

namespace {

// N counts the literal's closing zero, so one byte less is copied: " (" has N = 3 and writes 2
// bytes.
template <size_t N>
char* Literal(char* out, const char (&text)[N])
{
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

char* Put(char* out, LPCTSTR text)
{
    const size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return out + n;
}

// Out of line: the many numbers here would change how the compiler inlines the walk's.
char* Decimal(char* out, int64_t value)
{
    return WriteDecimal(out, value);
}

LPCTSTR NameOf(const ValueName* names, unsigned value)
{
    // The table ends at the entry whose name is null; a null table, like a value not listed, gives
    // null.
    for (; names && names->name; ++names)
        if (names->value == value)
            return names->name;
    return nullptr;
}

char* Hex4(char* p, unsigned value)
{
    return PutHexWord(p, static_cast<uint16_t>(value));
}

// The smoothing groups a face's word puts it in, by number from 1 to 32: "(1, 3)".
char* Groups(char* p, uint32_t word, char open, std::string_view between, char close)
{
    *p++ = open;
    bool first = true;
    for (int group = 0; group < 32; ++group) {
        // Bit 0 is group 1: the word 0x5 has bits 0 and 2 set and writes 1 and 3.
        if (word & (uint32_t{1} << group)) {
            if (!first) {
                std::memcpy(p, between.data(), between.size());
                p += between.size();
            }
            first = false;
            p = Decimal(p, group + 1);
        }
    }
    *p++ = close;
    return p;
}

std::string_view Between(CJsonWriter::Style style)
{
    return style == CJsonWriter::SPACED ? ", " : ",";
}

} // namespace

char* WriteNumberText(char* p, const FieldLayout& field, ValueNumber number)
{
    switch (field.type) {
    case FIELD_FLOAT:
        return WriteFloat(p, number.real);
    case FIELD_FLAGS: {
        // "0x0007 (edge-ca edge-bc edge-ab)": the word, then each bit that is set, by name where
        // it has one.
        const unsigned word = static_cast<unsigned>(number.whole);
        p = Hex4(p, word);
        // A word whose bits have no names at all (a vertex's) is its hexadecimal alone.
        if (word == 0 || !field.names)
            return p;
        p = Literal(p, " (");
        const char* between = "";
        // Goes through the low 16 bits from the lowest up, so names follow the order of the bits,
        // not of the table.
        for (unsigned bit = 1; bit <= 0x8000; bit <<= 1) {
            if (!(word & bit))
                continue;
            p = Put(p, between);
            between = " ";
            const LPCTSTR name = NameOf(field.names, bit);
            // A bit the table has no name for is written as its own hexadecimal word, so no bit in
            // this range drops out of the list.
            p = name ? Put(p, name) : Hex4(p, bit);
        }
        *p++ = ')';
        return p;
    }
    case FIELD_CHOICE: {
        p = Decimal(p, number.whole);
        if (const LPCTSTR name = NameOf(field.names, static_cast<unsigned>(number.whole))) {
            p = Literal(p, " (");
            p = Put(p, name);
            *p++ = ')';
        }
        return p;
    }
    case FIELD_GROUPS:
        // Groups would make an empty pair of parentheses of zero, so text says none;
        // WriteNumberJson lets zero through and gets the empty array.
        return number.whole == 0 ? Literal(p, "none") : Groups(p, static_cast<uint32_t>(number.whole), '(', ", ", ')');
    default:
        return Decimal(p, number.whole);
    }
}

char* WriteValueText(char* p, const FieldLayout& field, const ValueNumber* numbers)
{
    if (field.count == 1)
        return WriteNumberText(p, field, numbers[0]);
    *p++ = '(';
    for (int i = 0; i < field.count; ++i) {
        if (i)
            p = Literal(p, ", ");
        p = WriteNumberText(p, field, numbers[i]);
    }
    *p++ = ')';
    return p;
}

char* WriteNumberJson(char* p, const FieldLayout& field, ValueNumber number, CJsonWriter::Style style)
{
    if (field.type == FIELD_FLOAT)
        return WriteJsonFloat(p, number.real);
    // Flag words and choices are bare decimals in JSON, without names: 0x0007 is 7.
    if (field.type != FIELD_GROUPS)
        return Decimal(p, number.whole);
    return Groups(p, static_cast<uint32_t>(number.whole), '[', Between(style), ']');
}

char* WriteValueJson(char* p, const FieldLayout& field, const ValueNumber* numbers, CJsonWriter::Style style)
{
    if (field.count == 1)
        return WriteNumberJson(p, field, numbers[0], style);
    const std::string_view between = Between(style);
    *p++ = '[';
    for (int i = 0; i < field.count; ++i) {
        if (i) {
            std::memcpy(p, between.data(), between.size());
            p += between.size();
        }
        p = WriteNumberJson(p, field, numbers[i], style);
    }
    *p++ = ']';
    return p;
}
