/*
 * Formats numbers as text with the header's inline writers, into a caller's buffer or onto a
 * string. Numbers to be aligned or appended go through a local array first, as their length is
 * known only once written. No terminating 0 is added; the returned end gives the length.
 */
#include "text/Numbers.h"

namespace {

// Copies a few bytes: numbers and padding are shorter than a call of memcpy costs.
char* CopyShort(char* out, const char* start, const char* end)
{
    while (start < end)
        *out++ = *start++;
    return out;
}

char* WriteRight(char* out, const char* start, const char* end, size_t width)
{
    // Pads only up to width: 255 as an offset in 6 columns is three spaces and #FF, while a number
    // wider than width is written whole.
    for (size_t n = static_cast<size_t>(end - start); n < width; ++n)
        *out++ = ' ';
    return CopyShort(out, start, end);
}

char* Copy(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

} // namespace

char* WriteRightOffset(char* out, uint64_t value, size_t width)
{
    char digits[NUMBER_ROOM];
    return WriteRight(out, digits, PutOffset(digits, value), width);
}

char* WriteRightDecimal(char* out, int64_t value, size_t width)
{
    char digits[NUMBER_ROOM];
    return WriteRight(out, digits, PutDecimal(digits, value), width);
}

char* WriteDecimal(char* out, int64_t value)
{
    return PutDecimal(out, value);
}

void AppendOffset(std::string& out, uint64_t value)
{
    char digits[NUMBER_ROOM];
    out.append(digits, PutOffset(digits, value));
}

void AppendDecimal(std::string& out, int64_t value)
{
    char digits[NUMBER_ROOM];
    out.append(digits, PutDecimal(digits, value));
}

char* WriteNonFinite(char* out, float value)
{
    // Tested first, since a NaN compares false with 0 and would come out as Infinity.
    if (std::isnan(value))
        return Copy(out, "NaN");
    return Copy(out, value < 0 ? "-Infinity" : "Infinity");
}

char* WriteJsonFloat(char* out, float value)
{
    if (std::isfinite(value))
        return std::to_chars(out, out + FLOAT_ROOM, value).ptr;
    *out++ = '"';
    out = WriteNonFinite(out, value);
    *out++ = '"';
    return out;
}

std::string FloatText(float value)
{
    char text[FLOAT_ROOM];
    return std::string(text, WriteFloat(text, value));
}

std::string FloatJson(float value)
{
    // Two more for the quotes around a value that is not finite.
    char text[FLOAT_ROOM + 2];
    return std::string(text, WriteJsonFloat(text, value));
}
