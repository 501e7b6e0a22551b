/*
 * Turns the decoder's stream of calls into indented text lines or into a nested JSON object, one
 * sink for each form. Both reserve room in the output buffer for the longest result, write through
 * a raw pointer and commit where it stopped, so a piece must never outgrow the room asked for it.
 * Begin and End calls have to pair up, because the open line, the depth and the JSON level are
 * carried in members from one call to the next. The text sink drops elements past its limit and
 * says how many, while the JSON sink writes them all and holds notes back until their payload
 * ends.
 */
#include "dump/ValuePrinter.h"

#include "text/Escape.h"
#include "dump/Printers.h"
#include "text/JsonWriter.h"
#include "values/PayloadDecoder.h"
#include "values/ValueText.h"

#include <algorithm>
#include <bit>
#include <cstring>

// BeginPayload of the JSON printer steps into m_levels, which has 16 entries, without a check of
// its own; this bound on the nesting is what keeps the index inside.
static_assert(CPayloadDecoder::MAX_NESTING + 2 <= 16, "a values object for each nesting");
// The chunk's object, then for each nesting a values object, its chunks and a chunk, and an
// array of elements with an element inside.
static_assert(1 + 3 * (CPayloadDecoder::MAX_NESTING + 2) + 2 <= CJsonPlace::MAX_DEPTH, "the JSON's nesting");

namespace {

constexpr size_t VALUE_ROOM = VALUE_TEXT;
// The room of a field's name, key or line head beyond its value.
constexpr size_t NAME_ROOM = 64;

template <size_t N>
char* Literal(char* out, const char (&text)[N])
{
    // N counts the literal's closing zero, which is left out: "note: " has N = 7 and six bytes are
    // copied.
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

char* Copy(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// Out of line: the many numbers here would change how the compiler inlines the walk's.
char* Decimal(char* out, int64_t value)
{
    return WriteDecimal(out, value);
}

// A name from the layout table. Not text/Numbers.h's PutText: its many calls here would
// change how the compiler inlines that one in the walk's path.
char* Put(char* out, LPCTSTR text)
{
    return Copy(out, text);
}

// An unsigned word in decimal, written straight: a face's corners and most counts of an element.
inline char* WordDecimal(char* out, uint32_t value)
{
    using number_format::g_pairs;
    // Picks the length by range and copies the digits two at a time from the pair table: 347 is
    // '3' and then the pair at offset 94, 1234 is the pairs at 24 and 68. From 10000 up the
    // general writer takes over.
    if (value < 10) {
        *out = static_cast<char>('0' + value);
        return out + 1;
    }
    if (value < 100) {
        std::memcpy(out, g_pairs + 2 * value, 2);
        return out + 2;
    }
    if (value < 1000) {
        *out = static_cast<char>('0' + value / 100);
        std::memcpy(out + 1, g_pairs + 2 * (value % 100), 2);
        return out + 3;
    }
    if (value < 10000) {
        std::memcpy(out, g_pairs + 2 * (value / 100), 2);
        std::memcpy(out + 2, g_pairs + 2 * (value % 100), 2);
        return out + 4;
    }
    return Decimal(out, value);
}

char* TextValue(char* p, const FieldLayout& field, const ValueNumber* numbers)
{
    return WriteValueText(p, field, numbers);
}

char* JsonNumber(char* p, const FieldLayout& field, ValueNumber number)
{
    return WriteNumberJson(p, field, number, CJsonWriter::SPACED);
}

char* JsonValue(char* p, const FieldLayout& field, const ValueNumber* numbers)
{
    return WriteValueJson(p, field, numbers, CJsonWriter::SPACED);
}

} // namespace

CTextValuePrinter::CTextValuePrinter(COutputBuffer& out, CTextPrinter& lines, int depth, uint32_t limit)
    : m_out(out), m_lines(lines), m_limit(limit)
{
    SetDepth(depth);
}

void CTextValuePrinter::SetDepth(int depth)
{
    m_depth = depth;
    m_head.resize(m_lines.HeadRoom());
    // The string is first as long as the longest head could be, then cut to what Head really
    // wrote.
    m_head.resize(static_cast<size_t>(m_lines.Head(m_head.data(), depth) - m_head.data()));
    // A head longer than HEAD_COPY is only partly copied here; Line sees its size and takes m_head
    // instead.
    std::memcpy(m_headCopy, m_head.data(), std::min(m_head.size(), HEAD_COPY));
}

// Starts a line and returns the place just after its head. Nothing counts as output until the
// caller commits, which EndLine does together with the line break, so room must cover that byte
// too.
inline char* CTextValuePrinter::Line(size_t room)
{
    m_lineOpen = true;
    if (m_head.size() <= HEAD_COPY) {
        // The whole copy in a few wide moves; what lies past the head is written over next.
        char* p = m_out.Reserve(HEAD_COPY + room);
        std::memcpy(p, m_headCopy, HEAD_COPY);
        return p + m_head.size();
    }
    return Copy(m_out.Reserve(m_head.size() + room), m_head);
}

// Brings the kept digits to index, by counting up when it follows the last one and by writing it
// afresh otherwise. The length must be 1 to 7 for counting, so that a number growing by a digit
// still fits the eight bytes.
void CTextValuePrinter::CountIndex(uint32_t index)
{
    if (std::endian::native == std::endian::little && index == m_index + 1 && m_indexLength > 0 &&
        m_indexLength < 8) {
        uint64_t digits = m_indexDigits;
        int i = static_cast<int>(m_indexLength) - 1;
        // The nines at its end become zeros, the digit before them one more.
        while (i >= 0 && ((digits >> (8 * i)) & 0xFF) == '9') {
            // Taking 9 from the byte turns '9' into '0'. For 199 both nines become zeros, then the
            // '1' before them becomes '2', giving 200.
            digits -= uint64_t{9} << (8 * i);
            --i;
        }
        if (i >= 0) {
            digits += uint64_t{1} << (8 * i);
        } else {
            // Every digit was a nine: 99 has become 00, which moves up one byte to let a '1' in at
            // the front, giving 100.
            digits = digits << 8 | '1';
            ++m_indexLength;
        }
        m_indexDigits = digits;
    } else {
        char text[NUMBER_ROOM];
        m_indexLength = static_cast<size_t>(Decimal(text, index) - text);
        m_indexDigits = 0;
        // Numbers of more than eight digits, and all numbers on a big-endian machine, get length
        // 0, which tells Index to write them out each time.
        if (m_indexLength <= 8 && std::endian::native == std::endian::little)
            std::memcpy(&m_indexDigits, text, m_indexLength);
        else
            m_indexLength = 0;  // written in full each time
    }
    m_index = index;
}

// The digits are held in a word, the first in its lowest byte, and counted up there: held in
// memory a byte at a time, their copy into the line would wait for those bytes' stores.
inline char* CTextValuePrinter::Index(char* p, uint32_t index)
{
    *p++ = '[';
    // With no digits kept the length is 0 and this shift is meaningless; the length test below
    // comes before the shift is used and must stay there.
    const unsigned last = 8 * static_cast<unsigned>(m_indexLength - 1);
    if (index == m_index + 1 && m_indexLength - 1 < 8 && ((m_indexDigits >> last) & 0xFF) != '9') {
        // Most often only the last digit changes.
        m_indexDigits += uint64_t{1} << last;
        m_index = index;
    } else {
        CountIndex(index);
    }
    if (m_indexLength == 0) {
        p = Decimal(p, index);
    } else {
        // Always moves eight bytes, though only m_indexLength are digits; the bracket and the text
        // after it overwrite the rest.
        std::memcpy(p, &m_indexDigits, sizeof m_indexDigits);
        p += m_indexLength;
    }
    *p++ = ']';
    return p;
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
    EndLine(Put(Literal(Line(NAME_ROOM), "payload: "), layout.what));
}

void CTextValuePrinter::Field(const FieldLayout& field, const ValueNumber* numbers)
{
    // Inside an element the field joins the open line as " name=value"; outside one it gets a line
    // of its own, "name: value".
    if (m_inElement) {
        if (!Shown())
            return;
        char* p = m_out.Reserve(NAME_ROOM + VALUE_ROOM);
        *p++ = ' ';
        p = Put(p, field.name);
        *p++ = '=';
        m_out.Commit(TextValue(p, field, numbers));
        return;
    }
    char* p = Put(Line(NAME_ROOM + VALUE_ROOM), field.name);
    EndLine(TextValue(Literal(p, ": "), field, numbers));
}

void CTextValuePrinter::BeginName(const FieldLayout& field)
{
    if (m_inElement && !Shown())
        return;
    char* p = m_inElement ? m_out.Reserve(NAME_ROOM) : Put(Line(NAME_ROOM), field.name);
    if (m_inElement) {
        *p++ = ' ';
        p = Put(p, field.name);
        *p++ = '=';
    } else {
        p = Literal(p, ": ");
    }
    *p++ = '"';
    // Committed at once, because the name arrives in pieces and each piece reserves its own room.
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
    // Only the address is kept, so the layout has to live until EndElements, which still reads the
    // element words from it.
    m_layout = &layout;
    m_element = 0;
    // ElementRun depends on this decoder and size, which are set only for layouts whose elements
    // are plain numbers.
    if (HasNumberElements(layout)) {
        m_decoder = CElementDecoder(layout);
        m_elementSize = static_cast<size_t>(ElementSize(layout));
    }
    // Each element's line names its fields: the names are written once here, copied after.
    for (int i = 0; i < layout.elementFieldCount && i < 16; ++i) {
        Prefix& prefix = m_prefixes[i];
        char* p = prefix.text;
        *p++ = ' ';
        // Two of the 32 bytes go to the blank and the '=', so a name is cut after 30 characters.
        const size_t n = std::min<size_t>(std::strlen(layout.elementFields[i].name), sizeof prefix.text - 2);
        p = Copy(p, std::string_view(layout.elementFields[i].name, n));
        *p++ = '=';
        prefix.length = static_cast<size_t>(p - prefix.text);
    }
}

// Writes one whole element line, "[0] x=-1 y=-1 z=-1", with short paths for the common
// single-number types and TextValue for the rest.
[[gnu::always_inline]] inline void CTextValuePrinter::WriteElement(uint32_t index, const ValueNumber* numbers)
{
    char* p = Index(Line(NUMBER_ROOM + 4 + m_layout->elementFieldCount * (NAME_ROOM + VALUE_ROOM)), index);
    for (int i = 0; i < m_layout->elementFieldCount; ++i) {
        const FieldLayout& field = m_layout->elementFields[i];
        // The full 32 bytes are copied whatever the name's length, a fixed-size move; the value
        // then overwrites what lies past the prefix.
        std::memcpy(p, m_prefixes[i].text, sizeof m_prefixes[i].text);
        p += m_prefixes[i].length;
        if (field.count == 1 && field.type == FIELD_FLOAT) {
            p = WriteFloat(p, numbers->real);
        } else if (field.count == 1 && field.type == FIELD_WORD) {
            // A face's corners and most counts: at most five digits.
            p = WordDecimal(p, static_cast<uint32_t>(numbers->whole));
        } else if (field.count == 1 && (field.type == FIELD_FLAGS || field.type == FIELD_GROUPS)) {
            // The kept text holds only for the same field and the same word, since another field
            // may word the same bits differently. The field starts as null, so the first element
            // always misses.
            if (m_lastFlags.field != &field || m_lastFlags.word != numbers->whole) {
                m_lastFlags.field = &field;
                m_lastFlags.word = numbers->whole;
                m_lastFlags.length = static_cast<size_t>(TextValue(m_lastFlags.text, field, numbers) - m_lastFlags.text);
            }
            p = Copy(p, std::string_view(m_lastFlags.text, m_lastFlags.length));
        } else {
            p = TextValue(p, field, numbers);
        }
        // The numbers of all fields lie in one row: after a field of count 3 the next field starts
        // three further on.
        numbers += field.count;
    }
    EndLine(p);
}

void CTextValuePrinter::Element(uint32_t index, const ValueNumber* numbers)
{
    // Set before the test, as Shown compares this member with the limit.
    m_element = index;
    if (Shown())
        WriteElement(index, numbers);
}

void CTextValuePrinter::ElementRun(uint32_t first, const BYTE* bytes, uint32_t count)
{
    // With a limit of 10, a run of 5 from element 8 shows min(5, 2) = 2. Testing first against the
    // limit beforehand keeps the unsigned subtraction from wrapping.
    const uint32_t shown = first < m_limit ? std::min(count, m_limit - first) : 0;
    ValueNumber numbers[CElementDecoder::MAX_COMPONENTS];
    for (uint32_t i = 0; i < shown; ++i, bytes += m_elementSize) {
        m_decoder.Decode(bytes, numbers);
        WriteElement(first + i, numbers);
    }
    // Hidden elements count as well: 8 + 5 - 1 = 12, where five single Element calls would have
    // left it.
    m_element = first + count - 1;
}


void CTextValuePrinter::BeginElement(uint32_t index)
{
    m_element = index;
    // Set for hidden elements too; otherwise their fields would be printed as lines of their own.
    m_inElement = true;
    if (!Shown())
        return;
    char* p = Line(NUMBER_ROOM + 4);
    *p++ = '[';
    p = Decimal(p, index);
    *p++ = ']';
    m_out.Commit(p);
}

void CTextValuePrinter::EndElement()
{
    // A note may have ended the line already, and a second break would leave an empty line.
    if (Shown() && m_lineOpen)
        EndLine(m_out.Reserve(1));
    m_inElement = false;
}

void CTextValuePrinter::EndElements(uint32_t count)
{
    // Never passed when the limit is ALL, as no 32-bit count is greater.
    if (count <= m_limit)
        return;
    const uint32_t more = count - m_limit;
    // For 12 elements and a limit of 10 this gives "... 2 more " and the plural word; a remainder
    // of 1 takes the singular.
    char* p = Decimal(Literal(Line(NUMBER_ROOM + NAME_ROOM), "... "), more);
    p = Literal(p, " more ");
    EndLine(Put(p, more == 1 ? m_layout->element : m_layout->elements));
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
    // A length of 16 is printed as 10; the JSON form gives the length unchanged.
    p = Decimal(p, length - 6);
    *p++ = ' ';
    EndLine(Put(p, layout ? layout->what : "not decoded"));
    // Only after the chunk's own line, so that line stays at the outer depth and the values go one
    // deeper. The raised nesting also silences the "payload:" line.
    SetDepth(m_depth + 1);
    ++m_nesting;
}

void CTextValuePrinter::EndSubChunk()
{
    SetDepth(m_depth - 1);
    --m_nesting;
}

void CJsonValuePrinter::BeginPayload(const PayloadLayout& layout)
{
    // m_level starts at -1, so the outermost payload uses entry 0. Entries are used again by later
    // payloads, hence the reset of everything in them.
    Level& level = m_levels[++m_level];
    level.chunks = false;
    level.notes.clear();
    level.noteList = CJsonPlace(JSON_SPACED);
    char* p = m_out.Reserve(NAME_ROOM + JsonRoom(std::strlen(layout.what)));
    p = m_json.Open(m_json.PlainKey(p, "values"), '{');
    p = m_json.Value(m_json.PlainKey(p, "payload"));
    m_out.Commit(WriteJsonAnsi(p, layout.what));
}

void CJsonValuePrinter::EndPayload()
{
    Level& level = m_levels[m_level--];
    char* p = m_out.Reserve(NAME_ROOM + level.notes.size());
    // The "chunks" array has to be closed before "notes" can be written as a key of the values
    // object.
    if (level.chunks)
        p = m_json.Close(p, ']');
    if (!level.notes.empty()) {
        p = m_json.Value(m_json.PlainKey(p, "notes"));
        p = Copy(p, level.notes);
        p = level.noteList.Close(p, ']');
    }
    m_out.Commit(m_json.Close(p, '}'));
}

void CJsonValuePrinter::Field(const FieldLayout& field, const ValueNumber* numbers)
{
    char* p = m_out.Reserve(NAME_ROOM + VALUE_ROOM);
    m_out.Commit(JsonValue(m_json.Value(m_json.FieldKey(p, field.name)), field, numbers));
}

void CJsonValuePrinter::BeginName(const FieldLayout& field)
{
    char* p = m_json.Value(m_json.FieldKey(m_out.Reserve(NAME_ROOM), field.name));
    *p++ = '"';
    m_out.Commit(p);
}

void CJsonValuePrinter::NamePiece(std::string_view bytes)
{
    // Only the escaped body: the quotes come from BeginName and EndName, so the pieces join into
    // one string.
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
    // Elements of a single number print as [1, 2, 3]; any others become an array or an object
    // each.
    m_bareElements = layout.elementFieldCount == 1 && layout.elementFields[0].count == 1;
    m_out.Commit(m_json.Open(m_json.FieldKey(m_out.Reserve(NAME_ROOM), layout.elements), '['));
}

void CJsonValuePrinter::Element(uint32_t, const ValueNumber* numbers)
{
    char* p = m_out.Reserve(8 + m_layout->elementFieldCount * VALUE_ROOM);
    if (m_bareElements) {
        m_out.Commit(JsonNumber(m_json.Value(p), m_layout->elementFields[0], numbers[0]));
        return;
    }
    // The element's numbers, one array of them all, a run with nothing nested in it.
    p = m_json.Open(p, '[');
    for (int i = 0; i < m_layout->elementFieldCount; ++i) {
        const FieldLayout& field = m_layout->elementFields[i];
        // Fields are not kept apart: counts of 3 and 2 give one array of five numbers, with a
        // separator before each but the first.
        for (int c = 0; c < field.count; ++c)
            p = JsonNumber(i || c ? m_json.Between(p) : p, field, numbers[c]);
        numbers += field.count;
    }
    m_out.Commit(m_json.Close(p, ']'));
}

void CJsonValuePrinter::BeginElement(uint32_t)
{
    // The fields that follow are written as keys, so this element is an object and not an array.
    m_out.Commit(m_json.Open(m_out.Reserve(CJsonPlace::OPEN_ROOM), '{'));
}

void CJsonValuePrinter::EndElement()
{
    m_out.Commit(m_json.Close(m_out.Reserve(1), '}'));
}

void CJsonValuePrinter::EndElements(uint32_t)
{
    m_out.Commit(m_json.Close(m_out.Reserve(1), ']'));
}

void CJsonValuePrinter::Note(std::string_view text)
{
    Level& level = m_levels[m_level];
    std::string& notes = level.notes;
    const size_t at = notes.size();
    // Grows the string to the longest the note could become, writes in place, then cuts it back to
    // the bytes used. The list opened by the first note is closed in EndPayload.
    notes.resize(at + CJsonPlace::OPEN_ROOM + CJsonPlace::SEPARATOR_ROOM + JsonRoom(text.size()));
    char* p = notes.data() + at;
    if (at == 0)
        p = level.noteList.Open(p, '[');
    p = WriteJsonAnsi(level.noteList.Value(p), text);
    notes.resize(static_cast<size_t>(p - notes.data()));
}

void CJsonValuePrinter::BeginSubChunk(WORD id, LONGLONG offset, LONG length, const PayloadLayout*)
{
    Level& level = m_levels[m_level];
    char* p = m_out.Reserve(2 * NAME_ROOM + 3 * NUMBER_ROOM);
    // The array is opened by the first chunk and shared by those after it. It stays open until
    // EndPayload, so the payload's own fields must come before its chunks.
    if (!level.chunks)
        p = m_json.Open(m_json.PlainKey(p, "chunks"), '[');
    level.chunks = true;
    p = m_json.Open(p, '{');
    p = Decimal(m_json.Value(m_json.PlainKey(p, "id")), id);
    p = m_json.Value(m_json.PlainKey(p, "id_hex"));
    *p++ = '"';
    p = PutHex4(p, id);
    *p++ = '"';
    p = Decimal(m_json.Value(m_json.PlainKey(p, "offset")), offset);
    p = Decimal(m_json.Value(m_json.PlainKey(p, "size")), length);
    // The chunk's object is left open, so the payload begun next puts its "values" inside it and
    // EndSubChunk closes it.
    m_out.Commit(p);
}

void CJsonValuePrinter::EndSubChunk()
{
    m_out.Commit(m_json.Close(m_out.Reserve(1), '}'));
}
