/*
 * Turns the payload bytes of the chunk ids it knows into named fields, as indented text lines or
 * as a JSON object. HasValues tells which ids those are, and the caller asks it before TextValues
 * or JsonValues; both switch over the same ids, so an id added to one belongs in all three. Fields
 * are read from body at fixed offsets or after a stored name, and written straight into Output's
 * buffer, each piece as a Reserve followed by a Commit. The length passed in serves only for
 * smoothing groups and for bytes left after the last field.
 */
#include "bench/FloorValues.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace bench::floortext {

namespace {

// Least significant byte first: 0x34 0x12 gives 0x1234, whatever the alignment of p.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
int32_t S32(const uint8_t* p)
{
    // Copied, as a field can start at an odd address, for instance after a name.
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
float F32(const uint8_t* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// std::to_chars gives the shortest digits that read back as the same float, so 0.1f prints as 0.1.
// It writes no closing zero; the returned end is where the caller goes on.
char* Float(char* p, float value)
{
    return std::to_chars(p, p + 32, value).ptr;
}

// Keeps leading zeros: 7 prints as 0x0007.
char* Hex4(char* p, unsigned value)
{
    p = Text(p, "0x");
    for (int shift = 12; shift >= 0; shift -= 4)
        *p++ = g_hex[(value >> shift) & 15];
    return p;
}

// The faces' flag word names its three edge bits, the only ones the scene sets.
char* FaceFlags(char* p, unsigned flags)
{
    p = Hex4(p, flags);
    // Any value but 7 prints as bare hexadecimal.
    return flags == 7 ? Text(p, " (edge-ca edge-bc edge-ab)") : p;
}

// The values 1, 2 and 3 give (1, 2, 3) in text and [1, 2, 3] in JSON, read four bytes apart.
char* Floats(char* p, const uint8_t* body, int n, bool json)
{
    *p++ = json ? '[' : '(';
    for (int i = 0; i < n; ++i) {
        if (i)
            p = Text(p, ", ");
        p = Float(p, F32(body + 4 * i));
    }
    *p++ = json ? ']' : ')';
    return p;
}

// Text: each line at depth, "name: value".
class TextLines {
public:
    // The 22 blanks of Printer's number columns, then 2, then 2 for each level: depth 3 starts at
    // column 30, level with a detail line of that depth. The two agree for depths up to 50.
    TextLines(Output& out, int64_t depth) : m_out(out), m_indent(24 + 2 * static_cast<size_t>(depth)) {}

    // The room is asked for on top of the indent. The pointer holds only until the next Reserve,
    // so a line has to reach End before another one begins.
    char* Begin(size_t room) { return Blanks(m_out.Reserve(m_indent + room), m_indent); }
    void End(char* p)
    {
        *p++ = '\n';
        m_out.Commit(p);
    }
    void Payload(const char* what) { End(Text(Text(Begin(128), "payload: "), what, std::strlen(what))); }
    // The 512 bytes have to cover the name and the value together, and for Quoted the text once
    // escaped.
    char* Field(const char* name) { return Text(Text(Begin(512), name, std::strlen(name)), ": "); }
    void Whole(const char* name, int64_t value) { End(Decimal(Field(name), value)); }
    void Real(const char* name, const uint8_t* body) { End(Float(Field(name), F32(body))); }
    void Vector(const char* name, const uint8_t* body, int n) { End(Floats(Field(name), body, n, false)); }
    void Quoted(const char* name, std::string_view text)
    {
        char* p = Field(name);
        *p++ = '"';
        p = Name(p, text, false);
        *p++ = '"';
        End(p);
    }
    void Note(const char* text) { End(Text(Text(Begin(256), "note: "), text, std::strlen(text))); }

private:
    // Borrowed: the Output has to outlive this object.
    Output& m_out;
    size_t m_indent;
};

// JSON: ", \"key\": value" after the payload's name.
class JsonKeys {
public:
    explicit JsonKeys(Output& out) : m_out(out) {}

    // Each key brings its comma in front, which works because Payload has already put the first
    // key into the object.
    char* Key(const char* key)
    {
        char* p = Text(m_out.Reserve(512), ", \"");
        p = Text(p, key, std::strlen(key));
        return Text(p, "\": ");
    }
    // Has to be the first call. It opens the values object, with a comma before it because it
    // continues the chunk object that Printer::Print left open.
    void Payload(const char* what)
    {
        char* p = Text(m_out.Reserve(128), ", \"values\": {\"payload\": \"");
        p = Text(p, what, std::strlen(what));
        *p++ = '"';
        m_out.Commit(p);
    }
    void Whole(const char* key, int64_t value) { m_out.Commit(Decimal(Key(key), value)); }
    void Real(const char* key, const uint8_t* body) { m_out.Commit(Float(Key(key), F32(body))); }
    void Vector(const char* key, const uint8_t* body, int n) { m_out.Commit(Floats(Key(key), body, n, true)); }
    void Quoted(const char* key, std::string_view text)
    {
        char* p = Key(key);
        *p++ = '"';
        p = Name(p, text, true);
        *p++ = '"';
        m_out.Commit(p);
    }
    // The text goes in unescaped, so it must hold no quote and no backslash.
    void Notes(const char* text)
    {
        char* p = Text(m_out.Reserve(256), ", \"notes\": [\"");
        p = Text(p, text, std::strlen(text));
        m_out.Commit(Text(p, "\"]"));
    }
    // Closes the values object alone; the chunk's own brace comes from Printer::Close.
    void End()
    {
        char* p = m_out.Reserve(1);
        *p++ = '}';
        m_out.Commit(p);
    }

private:
    Output& m_out;
};

// Moves at past the closing zero, to the next field: for the name Box at 0 the view has 3 bytes
// and at becomes 4. The view points into body, so it lasts as long as body does.
std::string_view NameAt(const uint8_t* body, size_t& at)
{
    const char* start = reinterpret_cast<const char*>(body + at);
    const size_t n = std::strlen(start);
    at += n + 1;
    return std::string_view(start, n);
}

// The note for bytes after the last field, as the scene's padded chunks have them.
const char* Trailing(size_t bytes, const char* after)
{
    // One buffer serves all calls: the text holds until the next call, so a caller writes it out
    // at once.
    static char text[96];
    char* p = Decimal(text, static_cast<int64_t>(bytes));
    p = Text(p, bytes == 1 ? " byte follows the " : " bytes follow the ");
    p = Text(p, after, std::strlen(after));
    *p = '\0';
    return text;
}

const char* TrackName(uint16_t id)
{
    // The last name is given to every other id, so only the three track ids may come here.
    return id == 0xB020 ? "position track" : id == 0xB021 ? "rotation track" : "scale track";
}

} // namespace

bool HasValues(uint16_t id)
{
    switch (id) {
    case 0x0002: case 0x3D3E: case 0x0100: case 0x0011: case 0x0030: case 0xA000: case 0xA100: case 0xA300:
    case 0xA351: case 0x4110: case 0x4140: case 0x4120: case 0x4130: case 0x4150: case 0x4160: case 0x4165:
    case 0x4170: case 0xB008: case 0xB010: case 0xB013: case 0xB014: case 0xB020: case 0xB021: case 0xB022:
    case 0xB030:
        return true;
    default:
        return false;
    }
}

// The depth is that of the value lines themselves, one more than the chunk's. An id outside
// HasValues writes nothing.
void TextValues(Output& out, uint16_t id, const uint8_t* body, size_t length, int64_t depth)
{
    TextLines lines(out, depth);
    switch (id) {
    case 0x0002:
    case 0x3D3E:
        lines.Payload(id == 0x0002 ? "file version" : "mesh version");
        lines.Whole("version", S32(body));
        break;
    case 0x0100:
        lines.Payload("master scale");
        lines.Real("scale", body);
        break;
    case 0x0011: {
        lines.Payload("colour (24-bit)");
        char* p = lines.Field("rgb");
        *p++ = '(';
        p = Text(Decimal(p, body[0]), ", ");
        p = Text(Decimal(p, body[1]), ", ");
        p = Decimal(p, body[2]);
        *p++ = ')';
        lines.End(p);
        break;
    }
    case 0x0030:
        lines.Payload("percentage (integer)");
        // Signed: 0xFFFF prints as -1.
        lines.Whole("percent", static_cast<int16_t>(U16(body)));
        break;
    case 0xA000: {
        size_t at = 0;
        lines.Payload("material name");
        lines.Quoted("name", NameAt(body, at));
        break;
    }
    case 0xA100: {
        static const char* const shadings[] = {"wire", "flat", "Gouraud", "Phong", "metal"};
        lines.Payload("shading");
        // A stored 2 prints as 2 (Gouraud).
        char* p = Decimal(lines.Field("shading"), U16(body));
        p = Text(p, " (");
        p = Text(p, shadings[U16(body)], std::strlen(shadings[U16(body)]));
        *p++ = ')';
        lines.End(p);
        break;
    }
    case 0xA300: {
        size_t at = 0;
        lines.Payload("map file name");
        lines.Quoted("file name", NameAt(body, at));
        break;
    }
    case 0xA351:
        lines.Payload("map tiling");
        lines.End(Hex4(lines.Field("flags"), U16(body)));
        break;
    case 0x4110:
    case 0x4140: {
        // The count is the first two bytes and the entries follow, 12 bytes each for x, y and z or
        // 8 for u and v, so vertex 2 starts at 2 + 24 = 26.
        const int n = U16(body);
        const bool vertices = id == 0x4110;
        lines.Payload(vertices ? "vertices" : "mapping coordinates");
        lines.Whole("count", n);
        const uint8_t* e = body + 2;
        for (int i = 0; i < n; ++i, e += vertices ? 12 : 8) {
            char* p = lines.Begin(128);
            *p++ = '[';
            p = Decimal(p, i);
            p = Float(Text(p, vertices ? "] x=" : "] u="), F32(e));
            p = Float(Text(p, vertices ? " y=" : " v="), F32(e + 4));
            if (vertices)
                p = Float(Text(p, " z="), F32(e + 8));
            lines.End(p);
        }
        break;
    }
    case 0x4120: {
        const int n = U16(body);
        lines.Payload("faces");
        lines.Whole("count", n);
        const uint8_t* e = body + 2;
        // Each face is four 16-bit numbers, its three corners and its flags, hence the step of 8.
        for (int i = 0; i < n; ++i, e += 8) {
            char* p = lines.Begin(128);
            *p++ = '[';
            p = Decimal(p, i);
            p = Decimal(Text(p, "] a="), U16(e));
            p = Decimal(Text(p, " b="), U16(e + 2));
            p = Decimal(Text(p, " c="), U16(e + 4));
            lines.End(FaceFlags(Text(p, " flags="), U16(e + 6)));
        }
        break;
    }
    case 0x4130: {
        size_t at = 0;
        lines.Payload("material group");
        lines.Quoted("material", NameAt(body, at));
        // NameAt has left at on the count: after a name of 5 characters the count is at 6 and the
        // first face at 8.
        const int n = U16(body + at);
        lines.Whole("count", n);
        for (int i = 0; i < n; ++i) {
            char* p = lines.Begin(64);
            *p++ = '[';
            p = Decimal(p, i);
            lines.End(Decimal(Text(p, "] face="), U16(body + at + 2 + 2 * i)));
        }
        break;
    }
    case 0x4150: {
        lines.Payload("smoothing groups");
        // No count is stored, so the length gives it: 48 bytes make 12 words, and up to three
        // spare bytes are ignored.
        const size_t n = length / 4;
        for (size_t i = 0; i < n; ++i) {
            // Unsigned, so that the shifts below bring in zeros even when bit 31 is set.
            const uint32_t word = static_cast<uint32_t>(S32(body + 4 * i));
            char* p = lines.Begin(256);
            *p++ = '[';
            p = Text(Decimal(p, static_cast<int64_t>(i)), "] groups=");
            if (word == 0) {
                p = Text(p, "none");
            } else {
                *p++ = '(';
                const char* between = "";
                // Bit 0 is group 1 and bit 31 is group 32: a word of 5 prints as (1, 3). The
                // separator stays empty until the first group is out.
                for (int g = 0; g < 32; ++g)
                    if (word >> g & 1) {
                        p = Decimal(Text(p, between, std::strlen(between)), g + 1);
                        between = ", ";
                    }
                *p++ = ')';
            }
            lines.End(p);
        }
        break;
    }
    case 0x4160:
        lines.Payload("local axes");
        // Twelve floats in a row, so each vector starts 12 bytes after the one before.
        lines.Vector("x axis", body, 3);
        lines.Vector("y axis", body + 12, 3);
        lines.Vector("z axis", body + 24, 3);
        lines.Vector("origin", body + 36, 3);
        break;
    case 0x4165:
        lines.Payload("mesh colour");
        lines.Whole("colour", body[0]);
        // The field is a single byte; what the chunk holds beyond it is only counted in the note.
        if (length > 1)
            lines.Note(Trailing(length - 1, "colour"));
        break;
    case 0x4170: {
        static const char* const types[] = {"planar", "cylindrical", "spherical"};
        lines.Payload("mapping parameters");
        char* p = Decimal(lines.Field("type"), U16(body));
        // A type without a word in the table prints as its number alone.
        if (U16(body) < 3) {
            p = Text(Text(p, " ("), types[U16(body)], std::strlen(types[U16(body)]));
            *p++ = ')';
        }
        lines.End(p);
        // The fields are packed without padding: 2 bytes of type, 8 of tiling, 12 of icon
        // position, 4 of icon scale, 36 of axes, 12 of origin, 8 of planar size and 4 of height
        // make 86, the length from which trailing bytes are counted.
        lines.Vector("tiling", body + 2, 2);
        lines.Vector("icon position", body + 10, 3);
        lines.Real("icon scale", body + 22);
        lines.Vector("x axis", body + 26, 3);
        lines.Vector("y axis", body + 38, 3);
        lines.Vector("z axis", body + 50, 3);
        lines.Vector("origin", body + 62, 3);
        lines.Vector("planar size", body + 74, 2);
        lines.Real("cylinder height", body + 82);
        if (length > 86)
            lines.Note(Trailing(length - 86, "cylinder height"));
        break;
    }
    case 0xB008:
        lines.Payload("frames");
        lines.Whole("first", S32(body));
        lines.Whole("last", S32(body + 4));
        break;
    case 0xB010: {
        size_t at = 0;
        lines.Payload("node header");
        lines.Quoted("name", NameAt(body, at));
        // The three 16-bit fields sit right after the name's closing zero, wherever that falls.
        lines.End(Hex4(lines.Field("flags 1"), U16(body + at)));
        lines.End(Hex4(lines.Field("flags 2"), U16(body + at + 2)));
        // 0xFFFF becomes -1; other values stay unsigned, so 0xFFFE is 65534.
        lines.Whole("parent", U16(body + at + 4) == 0xFFFF ? -1 : U16(body + at + 4));
        break;
    }
    case 0xB013:
        lines.Payload("pivot");
        lines.Vector("pivot", body, 3);
        break;
    case 0xB014:
        lines.Payload("bounding box");
        lines.Vector("min", body, 3);
        lines.Vector("max", body + 12, 3);
        break;
    case 0xB020:
    case 0xB021:
    case 0xB022:
        // The scene's tracks hold no keys.
        lines.Payload(TrackName(id));
        lines.End(Hex4(lines.Field("flags"), U16(body)));
        // Bytes 2 to 9 are passed over. The count ends at byte 14, so a body of 20 bytes gets a
        // note of 6 bytes.
        lines.Whole("key count", S32(body + 10));
        if (length > 14)
            lines.Note(Trailing(length - 14, "keys"));
        break;
    case 0xB030:
        lines.Payload("node id");
        lines.Whole("id", U16(body));
        break;
    }
}

// Writes into a chunk object that Printer::Print left open and that the caller closes afterwards.
// The offsets are those of TextValues, so a change to a payload's layout has to be made in both.
void JsonValues(Output& out, uint16_t id, const uint8_t* body, size_t length)
{
    JsonKeys keys(out);
    switch (id) {
    case 0x0002:
    case 0x3D3E:
        keys.Payload(id == 0x0002 ? "file version" : "mesh version");
        keys.Whole("version", S32(body));
        break;
    case 0x0100:
        keys.Payload("master scale");
        keys.Real("scale", body);
        break;
    case 0x0011: {
        keys.Payload("colour (24-bit)");
        char* p = keys.Key("rgb");
        *p++ = '[';
        p = Text(Decimal(p, body[0]), ", ");
        p = Text(Decimal(p, body[1]), ", ");
        p = Decimal(p, body[2]);
        *p++ = ']';
        out.Commit(p);
        break;
    }
    case 0x0030:
        keys.Payload("percentage (integer)");
        keys.Whole("percent", static_cast<int16_t>(U16(body)));
        break;
    case 0xA000: {
        size_t at = 0;
        keys.Payload("material name");
        keys.Quoted("name", NameAt(body, at));
        break;
    }
    case 0xA100:
        keys.Payload("shading");
        // The number alone, without the word the text form adds.
        keys.Whole("shading", U16(body));
        break;
    case 0xA300: {
        size_t at = 0;
        keys.Payload("map file name");
        // Keys take an underscore where the text form has a blank.
        keys.Quoted("file_name", NameAt(body, at));
        break;
    }
    case 0xA351:
        keys.Payload("map tiling");
        // JSON has no hexadecimal numbers, so the flags are decimal here: 0x0010 in text is 16.
        keys.Whole("flags", U16(body));
        break;
    case 0x4110:
    case 0x4140: {
        const int n = U16(body);
        const bool vertices = id == 0x4110;
        keys.Payload(vertices ? "vertices" : "mapping coordinates");
        keys.Whole("count", n);
        // The array is opened, filled and closed in separate commits, so room is needed for one
        // entry at a time and full blocks can go out along the way.
        out.Commit(Text(keys.Key(vertices ? "vertices" : "mapping_coordinates"), "["));
        const uint8_t* e = body + 2;
        for (int i = 0; i < n; ++i, e += vertices ? 12 : 8) {
            char* p = out.Reserve(128);
            if (i)
                p = Text(p, ", ");
            // An entry is a bare array, [x, y, z] or [u, v]; unlike the text form it carries no
            // index, as its place gives it.
            out.Commit(Floats(p, e, vertices ? 3 : 2, true));
        }
        out.Commit(Text(out.Reserve(1), "]"));
        break;
    }
    case 0x4120: {
        const int n = U16(body);
        keys.Payload("faces");
        keys.Whole("count", n);
        out.Commit(Text(keys.Key("faces"), "["));
        const uint8_t* e = body + 2;
        for (int i = 0; i < n; ++i, e += 8) {
            char* p = out.Reserve(64);
            // A face becomes [a, b, c, flags], the flags without names for their bits.
            p = i ? Text(p, ", [") : Text(p, "[");
            p = Text(Decimal(p, U16(e)), ", ");
            p = Text(Decimal(p, U16(e + 2)), ", ");
            p = Text(Decimal(p, U16(e + 4)), ", ");
            p = Decimal(p, U16(e + 6));
            *p++ = ']';
            out.Commit(p);
        }
        out.Commit(Text(out.Reserve(1), "]"));
        break;
    }
    case 0x4130: {
        size_t at = 0;
        keys.Payload("material group");
        keys.Quoted("material", NameAt(body, at));
        const int n = U16(body + at);
        keys.Whole("count", n);
        out.Commit(Text(keys.Key("faces"), "["));
        for (int i = 0; i < n; ++i) {
            // A comma, a blank and the five digits of 65535 take 7 of these 16 bytes.
            char* p = out.Reserve(16);
            if (i)
                p = Text(p, ", ");
            out.Commit(Decimal(p, U16(body + at + 2 + 2 * i)));
        }
        out.Commit(Text(out.Reserve(1), "]"));
        break;
    }
    case 0x4150: {
        keys.Payload("smoothing groups");
        // One inner array for each word; a word of 0 gives [] where the text form says none.
        out.Commit(Text(keys.Key("faces"), "["));
        const size_t n = length / 4;
        for (size_t i = 0; i < n; ++i) {
            const uint32_t word = static_cast<uint32_t>(S32(body + 4 * i));
            // All 32 groups with their separators take 117 characters, so 256 leaves ample room
            // for the brackets.
            char* p = out.Reserve(256);
            p = i ? Text(p, ", [") : Text(p, "[");
            const char* between = "";
            for (int g = 0; g < 32; ++g)
                if (word >> g & 1) {
                    p = Decimal(Text(p, between, std::strlen(between)), g + 1);
                    between = ", ";
                }
            *p++ = ']';
            out.Commit(p);
        }
        out.Commit(Text(out.Reserve(1), "]"));
        break;
    }
    case 0x4160:
        keys.Payload("local axes");
        keys.Vector("x_axis", body, 3);
        keys.Vector("y_axis", body + 12, 3);
        keys.Vector("z_axis", body + 24, 3);
        keys.Vector("origin", body + 36, 3);
        break;
    case 0x4165:
        keys.Payload("mesh colour");
        keys.Whole("colour", body[0]);
        if (length > 1)
            keys.Notes(Trailing(length - 1, "colour"));
        break;
    case 0x4170:
        keys.Payload("mapping parameters");
        keys.Whole("type", U16(body));
        keys.Vector("tiling", body + 2, 2);
        keys.Vector("icon_position", body + 10, 3);
        keys.Real("icon_scale", body + 22);
        keys.Vector("x_axis", body + 26, 3);
        keys.Vector("y_axis", body + 38, 3);
        keys.Vector("z_axis", body + 50, 3);
        keys.Vector("origin", body + 62, 3);
        keys.Vector("planar_size", body + 74, 2);
        keys.Real("cylinder_height", body + 82);
        // The height starts at 82 and takes four bytes, so what lies from 86 on is trailing.
        if (length > 86)
            keys.Notes(Trailing(length - 86, "cylinder height"));
        break;
    case 0xB008:
        keys.Payload("frames");
        keys.Whole("first", S32(body));
        keys.Whole("last", S32(body + 4));
        break;
    case 0xB010: {
        size_t at = 0;
        keys.Payload("node header");
        keys.Quoted("name", NameAt(body, at));
        keys.Whole("flags_1", U16(body + at));
        keys.Whole("flags_2", U16(body + at + 2));
        keys.Whole("parent", U16(body + at + 4) == 0xFFFF ? -1 : U16(body + at + 4));
        break;
    }
    case 0xB013:
        keys.Payload("pivot");
        keys.Vector("pivot", body, 3);
        break;
    case 0xB014:
        keys.Payload("bounding box");
        keys.Vector("min", body, 3);
        keys.Vector("max", body + 12, 3);
        break;
    case 0xB020:
    case 0xB021:
    case 0xB022:
        keys.Payload(TrackName(id));
        keys.Whole("flags", U16(body));
        keys.Whole("key_count", S32(body + 10));
        // Written as an empty array in every case; bytes from 14 on are counted in the note and
        // not decoded.
        out.Commit(Text(keys.Key("keys"), "[]"));
        if (length > 14)
            keys.Notes(Trailing(length - 14, "keys"));
        break;
    case 0xB030:
        keys.Payload("node id");
        keys.Whole("id", U16(body));
        break;
    }
    // Closes what Payload opened in the case above, so an id without a case must not come here:
    // its brace would have no partner.
    keys.End();
}

} // namespace bench::floortext
