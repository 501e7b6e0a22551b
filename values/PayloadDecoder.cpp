#include "values/PayloadDecoder.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// A name goes to the sink in pieces of this size at most.
constexpr size_t NAME_PIECE = 4096;

// The part of the body being decoded: the whole body, or a chunk inside it.
struct Cursor {
    // Shared by reference, so what an inner cursor reads also moves the outer one forward.
    CBodyReader& body;
    // An absolute position on the scale of body.Tell(), not a length.
    LONGLONG end;

    LONGLONG Left() const { return std::max<LONGLONG>(0, std::min(end, body.End()) - body.Tell()); }
    size_t Read(void* bytes, size_t count)
    {
        count = std::min<size_t>(count, static_cast<size_t>(Left()));
        return count ? body.Read(bytes, count) : 0;
    }
    const BYTE* ReadInPlace(size_t count, BYTE* spare)
    {
        return static_cast<LONGLONG>(count) > Left() ? nullptr : body.ReadInPlace(count, spare);
    }
    // A chunk's header, where the part holds its 6 bytes.
    bool ReadHeader(WORD& id, LONG& length) { return Left() >= HEADER_SIZE && body.ReadChunkHeader(id, length); }
    void SkipRest() { body.Skip(Left()); }
};

// How reading a field went.
struct FieldRead {
    // BODY_ENDS and NO_TERMINATOR stop the current body, FILE_ENDS the whole decoding. A name cut
    // off by the file's end leaves size at 0, by which FieldFault knows that it has no byte counts
    // to report.
    enum Fault { NONE, BODY_ENDS, FILE_ENDS, NO_TERMINATOR };
    Fault fault = NONE;
    size_t got = 0;   // BODY_ENDS, FILE_ENDS: the bytes of the field that are there
    size_t size = 0;  // and the bytes it takes
};

// How decoding went: on to what follows, stopped at a value that does not fit (the rest of
// this body is passed over), or at the file's end (everything stops).
enum Outcome { GO_ON, STOPPED, FILE_ENDED };

LPCTSTR Plural(uint64_t count, LPCTSTR one, LPCTSTR more)
{
    return count == 1 ? one : more;
}

uint32_t ReadDword(const BYTE* p)
{
    return static_cast<uint32_t>(ReadLong(p));
}

// One component of a number field, from its bytes.
ValueNumber Number(FieldType type, const BYTE* p)
{
    ValueNumber number;
    switch (type) {
    case FIELD_BYTE:
        number.whole = p[0];
        break;
    case FIELD_WORD:
    case FIELD_FLAGS:
    case FIELD_CHOICE:
        number.whole = ReadWord(p);
        break;
    case FIELD_SHORT:
        number.whole = static_cast<int16_t>(ReadWord(p));
        break;
    case FIELD_NODE:
        number.whole = ReadWord(p) == 0xFFFF ? -1 : ReadWord(p);
        break;
    case FIELD_DWORD:
    case FIELD_GROUPS:
        number.whole = ReadDword(p);
        break;
    case FIELD_LONG:
        number.whole = ReadLong(p);
        break;
    case FIELD_FLOAT: {
        const uint32_t bits = ReadDword(p);
        std::memcpy(&number.real, &bits, sizeof number.real);
        break;
    }
    default:
        number.whole = 0;
        break;
    }
    return number;
}

// Decodes the components of a number field from its bytes.
void Numbers(const FieldLayout& field, const BYTE* p, ValueNumber* numbers)
{
    const int size = FieldTypeSize(field.type);
    for (int i = 0; i < field.count; ++i)
        numbers[i] = Number(field.type, p + i * size);
}

class CDecoding {
public:
    explicit CDecoding(CValueSink& sink) : m_sink(sink) {}

    Outcome Payload(const PayloadLayout& layout, Cursor& cursor, int nesting);

private:
    Outcome Fields(const PayloadLayout& layout, Cursor& cursor, int64_t& last);
    Outcome NumberElements(const PayloadLayout& layout, Cursor& cursor, int64_t count);
    uint32_t ElementRuns(const PayloadLayout& layout, Cursor& cursor, uint32_t count);
    Outcome KeyElements(const PayloadLayout& layout, Cursor& cursor, int64_t count);
    Outcome SubChunks(Cursor& cursor, int nesting);
    // Reads one field and hands it on; last keeps the value of a number field.
    FieldRead Field(const FieldLayout& field, Cursor& cursor, int64_t& last);
    FieldRead NumberField(const FieldLayout& field, Cursor& cursor, int64_t& last);
    FieldRead NameField(const FieldLayout& field, Cursor& cursor);
    FieldRead Terms(Cursor& cursor, int64_t flags);
    // The note of a field that does not fit; where names the element it belongs to, if any.
    Outcome FieldFault(const FieldRead& read, LPCTSTR field, LPCTSTR where);
    void Note(const char* format, ...) __attribute__((format(printf, 2, 3)));

    CValueSink& m_sink;
    LPCTSTR m_field = nullptr;  // the field the last read concerned (a term's own name)
};

// vsnprintf returns the length the full text would have had, so the clamp keeps the view inside
// the buffer: a text of 300 characters is cut to 255. A negative result, an error, gives an empty
// note.
void CDecoding::Note(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    m_sink.Note(std::string_view(text, static_cast<size_t>(std::clamp<int>(n, 0, sizeof text - 1))));
}

Outcome CDecoding::Payload(const PayloadLayout& layout, Cursor& cursor, int nesting)
{
    m_sink.BeginPayload(layout);
    int64_t last = 0;
    Outcome outcome = Fields(layout, cursor, last);
    if (outcome == GO_ON && layout.count != COUNT_NONE) {
        const int64_t count = layout.count == COUNT_LAST_FIELD ? last : -1;
        outcome = HasNumberElements(layout) ? NumberElements(layout, cursor, count)
                                            : KeyElements(layout, cursor, count);
    }
    if (outcome == GO_ON && layout.subChunks) {
        outcome = SubChunks(cursor, nesting);
    } else if (outcome == GO_ON && cursor.Left() > 0) {
        const LONGLONG left = cursor.Left();
        if (layout.count != COUNT_NONE)
            Note("%lld %s the %s", static_cast<long long>(left), Plural(left, "byte follows", "bytes follow"),
                 layout.elements);
        else if (layout.fieldCount)
            Note("%lld %s the %s", static_cast<long long>(left), Plural(left, "byte follows", "bytes follow"),
                 layout.fields[layout.fieldCount - 1].name);
        else
            Note("the body holds %lld %s, where this payload has none", static_cast<long long>(left),
                 Plural(left, "byte", "bytes"));
    }
    if (outcome != FILE_ENDED) {
        if (cursor.Left() > 0)
            m_sink.Undecoded(cursor.body, cursor.Left());
        cursor.SkipRest();
    }
    m_sink.EndPayload();
    return outcome;
}

Outcome CDecoding::Fields(const PayloadLayout& layout, Cursor& cursor, int64_t& last)
{
    for (int i = 0; i < layout.fieldCount; ++i) {
        const FieldRead read = Field(layout.fields[i], cursor, last);
        // Uses m_field and not the layout's own name, since Terms may have replaced it with the
        // name of a single term.
        if (read.fault != FieldRead::NONE)
            return FieldFault(read, m_field, nullptr);
    }
    return GO_ON;
}

FieldRead CDecoding::Field(const FieldLayout& field, Cursor& cursor, int64_t& last)
{
    m_field = field.name;
    switch (field.type) {
    case FIELD_NAME:
        return NameField(field, cursor);
    // The flags are whatever number field was read last, so in a layout they must come before the
    // terms with no other number field between them. Reserved bytes and names leave last as it is.
    case FIELD_TERMS:
        return Terms(cursor, last);
    // For reserved bytes the count is a number of bytes. They are passed over without a call to
    // the sink.
    case FIELD_RESERVED: {
        FieldRead read;
        read.size = field.count;
        const LONGLONG left = cursor.Left();
        cursor.body.Skip(std::min<LONGLONG>(left, field.count));
        if (left < field.count) {
            read.fault = FieldRead::BODY_ENDS;
            read.got = static_cast<size_t>(left);
        }
        return read;
    }
    default:
        return NumberField(field, cursor, last);
    }
}

FieldRead CDecoding::NumberField(const FieldLayout& field, Cursor& cursor, int64_t& last)
{
    FieldRead read;
    read.size = static_cast<size_t>(FieldTypeSize(field.type) * field.count);
    // Room for four components of 4 bytes, as the array of four numbers below; a field in the
    // table must not be larger.
    BYTE bytes[16];
    const LONGLONG left = cursor.Left();
    read.got = cursor.Read(bytes, read.size);
    if (read.got < read.size) {
        // What was left before the read decides. With 10 bytes left, 2 bytes read of a 4-byte
        // field mean that the file ended. With 3 left, the body was too short, unless the file
        // ends there as well.
        read.fault = static_cast<LONGLONG>(read.size) <= left || cursor.body.AtFileEnd() ? FieldRead::FILE_ENDS
                                                                                        : FieldRead::BODY_ENDS;
        return read;
    }
    ValueNumber numbers[4];
    Numbers(field, bytes, numbers);
    // Keeps the first component for use as a count or as flags. A float cannot serve as either and
    // gives 0.
    last = field.type == FIELD_FLOAT ? 0 : numbers[0].whole;
    m_sink.Field(field, numbers);
    return read;
}

// The name is handed on as the body holds it, a piece at a time, up to its 0.
FieldRead CDecoding::NameField(const FieldLayout& field, Cursor& cursor)
{
    FieldRead read;
    m_sink.BeginName(field);
    char piece[NAME_PIECE];
    size_t n = 0;
    for (;;) {
        // Checked before the read, so that a body without a final 0 is told apart from a file that
        // ends too early.
        if (cursor.Left() == 0) {
            read.fault = FieldRead::NO_TERMINATOR;
            break;
        }
        BYTE byte;
        // Reading byte by byte leaves the position right after the 0, where the next field starts.
        if (cursor.body.Read(&byte, 1) != 1) {
            read.fault = FieldRead::FILE_ENDS;
            break;
        }
        if (byte == 0)
            break;
        piece[n++] = static_cast<char>(byte);
        // Hands on a full piece and starts again, so a name of 5000 bytes goes out as 4096 and
        // then 904.
        if (n == sizeof piece) {
            m_sink.NamePiece(std::string_view(piece, n));
            n = 0;
        }
    }
    // Runs after a fault as well, so the part of the name that was there still reaches the sink.
    // An empty name gives no piece at all.
    if (n)
        m_sink.NamePiece(std::string_view(piece, n));
    m_sink.EndName();
    return read;
}

// A float for each term the key's flags set, in the order of their bits.
FieldRead CDecoding::Terms(Cursor& cursor, int64_t flags)
{
    // Bit i belongs to g_splineTerms[i]: flags of 5 set bits 0 and 2, so the first and the third
    // term are read, one directly after the other.
    for (int i = 0; i < 5; ++i) {
        if (!(flags & (int64_t{1} << i)))
            continue;
        // NumberField needs somewhere to put its value; the caller's last stays untouched by the
        // terms.
        int64_t ignored;
        const FieldRead read = NumberField(g_splineTerms[i], cursor, ignored);
        if (read.fault != FieldRead::NONE) {
            m_field = g_splineTerms[i].name;
            return read;
        }
    }
    return FieldRead{};
}

// Turns a fault into a note and says how far it reaches. The name passed in where is given for an
// element and is null for a field of the payload itself.
Outcome CDecoding::FieldFault(const FieldRead& read, LPCTSTR field, LPCTSTR where)
{
    char inside[64] = "";
    if (where)
        std::snprintf(inside, sizeof inside, " inside %s", where);
    const char* verb = read.got == 1 ? "is" : "are";
    switch (read.fault) {
    case FieldRead::BODY_ENDS:
        if (where)
            Note("the body ends%s: %zu of the %zu bytes of its %s %s there", inside, read.got, read.size, field, verb);
        else
            Note("%zu of the %zu bytes of the %s %s there", read.got, read.size, field, verb);
        return STOPPED;
    case FieldRead::FILE_ENDS:
        // A size of 0 means a name, whose full length is not known, so the note gives no byte
        // counts.
        if (read.size)
            Note("the file ends%s: %zu of the %zu bytes of %s %s %s there", inside, read.got, read.size,
                 where ? "its" : "the", field, verb);
        else
            Note("the file ends%s, inside %s %s", inside, where ? "its" : "the", field);
        return FILE_ENDED;
    case FieldRead::NO_TERMINATOR:
        Note("%s%s%s has no 0 before the end of the body", where ? where : "the ", where ? ": its " : "", field);
        return STOPPED;
    case FieldRead::NONE:
        break;
    }
    return GO_ON;
}

// Elements of numbers alone: as many as the count says (count < 0: as the body holds), never
// more than the body holds.
Outcome CDecoding::NumberElements(const PayloadLayout& layout, Cursor& cursor, int64_t count)
{
    const int size = ElementSize(layout);
    const int64_t holds = cursor.Left() / size;
    if (count < 0)
        count = holds;
    Outcome outcome = GO_ON;
    if (count > holds) {
        Note("the count says %lld %s, the body holds %lld", static_cast<long long>(count),
             Plural(static_cast<uint64_t>(count), layout.element, layout.elements), static_cast<long long>(holds));
        count = holds;
        outcome = STOPPED;
    }
    m_sink.BeginElements(layout);
    if (m_sink.WantsElementRuns()) {
        const uint32_t whole = ElementRuns(layout, cursor, static_cast<uint32_t>(count));
        if (whole < count) {
            Note("the file ends after %u of the %lld %s", whole, static_cast<long long>(count),
                 Plural(static_cast<uint64_t>(count), layout.element, layout.elements));
            outcome = FILE_ENDED;
        }
        m_sink.EndElements(whole);
        return outcome;
    }
    const CElementDecoder decoder(layout);
    ValueNumber numbers[CElementDecoder::MAX_COMPONENTS];
    BYTE spare[64];
    uint32_t index = 0;
    for (; index < count; ++index) {
        const BYTE* p = cursor.ReadInPlace(static_cast<size_t>(size), spare);
        if (!p) {
            Note("the file ends after %u of the %lld %s", index, static_cast<long long>(count),
                 Plural(static_cast<uint64_t>(count), layout.element, layout.elements));
            outcome = FILE_ENDED;
            break;
        }
        decoder.Decode(p, numbers);
        m_sink.Element(index, numbers);
    }
    m_sink.EndElements(index);
    return outcome;
}

// The elements as runs straight from the stream's window: as many whole elements as lie there at
// a time, or one copied out where an element straddles the window's end. How many whole
// elements came: fewer than count where the file ends.
uint32_t CDecoding::ElementRuns(const PayloadLayout& layout, Cursor& cursor, uint32_t count)
{
    const size_t size = static_cast<size_t>(ElementSize(layout));
    BYTE spare[64];
    uint32_t index = 0;
    while (index < count) {
        size_t ahead;
        const BYTE* p = cursor.body.Ahead(ahead);
        ahead = std::min<size_t>(ahead, static_cast<size_t>(cursor.Left()));
        uint32_t run = static_cast<uint32_t>(std::min<size_t>(count - index, ahead / size));
        if (run > 0) {
            cursor.body.Skip(static_cast<LONGLONG>(run * size));
        } else {
            p = cursor.ReadInPlace(size, spare);
            if (!p)
                break;
            run = 1;
        }
        m_sink.ElementRun(index, p, run);
        index += run;
    }
    return index;
}

// Elements whose size varies: each read field by field until the count or the body ends.
Outcome CDecoding::KeyElements(const PayloadLayout& layout, Cursor& cursor, int64_t count)
{
    m_sink.BeginElements(layout);
    Outcome outcome = GO_ON;
    uint32_t index = 0;
    // Without a count the loop runs until the body is used up. With one it runs up to the count,
    // and the check inside catches a body that ends first.
    for (; count < 0 ? cursor.Left() > 0 : index < count; ++index) {
        if (cursor.Left() == 0) {
            Note("the count says %lld %s, the body holds %u", static_cast<long long>(count),
                 Plural(static_cast<uint64_t>(count), layout.element, layout.elements), index);
            outcome = STOPPED;
            break;
        }
        m_sink.BeginElement(index);
        // Starts at 0 for each element, so that the flags of one key cannot decide which terms the
        // next one has.
        int64_t last = 0;
        for (int i = 0; i < layout.elementFieldCount && outcome == GO_ON; ++i) {
            const FieldRead read = Field(layout.elementFields[i], cursor, last);
            if (read.fault != FieldRead::NONE) {
                char where[48];
                // Names the element by its index from 0, such as "[2] of 5" for the third of five.
                std::snprintf(where, sizeof where, "%s [%u] of %lld", layout.element, index,
                              static_cast<long long>(count));
                outcome = FieldFault(read, m_field, where);
            }
        }
        m_sink.EndElement();
        if (outcome != GO_ON) {
            // The break skips the loop's own step, so the element that was begun and cut short is
            // counted here: a fault in element 2 reports 3.
            ++index;
            break;
        }
    }
    m_sink.EndElements(index);
    return outcome;
}

// Chunks inside the body, their headers read and their lengths judged as the walk reads and
// judges them: a header that does not fit, or a length that does not fit what is left, ends them.
Outcome CDecoding::SubChunks(Cursor& cursor, int nesting)
{
    while (cursor.Left() > 0) {
        const LONGLONG left = cursor.Left();
        const LONGLONG offset = cursor.body.Tell();
        if (left < HEADER_SIZE) {
            Note("%lld %s, fewer than a chunk's 6-byte header", static_cast<long long>(left),
                 Plural(static_cast<uint64_t>(left), "byte follows", "bytes follow"));
            return STOPPED;
        }
        WORD id;
        LONG length;
        if (!cursor.ReadHeader(id, length)) {
            Note("the file ends inside the header of a chunk at #%llX", static_cast<unsigned long long>(offset));
            return FILE_ENDED;
        }
        if (!LengthFits(length, left)) {
            char reason[96];
            FormatLengthFault(reason, sizeof reason, length, left);
            Note("[%x] at #%llX: %s", id, static_cast<unsigned long long>(offset), reason);
            return STOPPED;
        }
        const PayloadLayout* layout = FindPayloadLayout(id);
        const bool deep = layout && nesting >= CPayloadDecoder::MAX_NESTING;
        if (deep)
            Note("[%x] at #%llX nests deeper than %d chunks: not decoded", id, static_cast<unsigned long long>(offset),
                 CPayloadDecoder::MAX_NESTING);
        m_sink.BeginSubChunk(id, offset, length, deep ? nullptr : layout);
        Cursor inner{cursor.body, offset + length};
        Outcome outcome = GO_ON;
        if (layout && !deep)
            outcome = Payload(*layout, inner, nesting + 1);
        if (outcome != FILE_ENDED) {
            if (inner.Left() > 0)
                m_sink.Undecoded(inner.body, inner.Left());
            inner.SkipRest();
        }
        m_sink.EndSubChunk();
        if (outcome == FILE_ENDED)
            return FILE_ENDED;
    }
    return GO_ON;
}

} // namespace

// The outermost cursor ends where the body does, and nesting starts at 0.
void CPayloadDecoder::Decode(const PayloadLayout& layout, CBodyReader& body, CValueSink& sink)
{
    Cursor cursor{body, body.End()};
    CDecoding(sink).Payload(layout, cursor, 0);
}

// Takes the same path as a real body, so the sink gets the same BeginPayload and EndPayload around
// whatever is noted.
void CPayloadDecoder::DecodeEmpty(const PayloadLayout& layout, CValueSink& sink)
{
    // A body of no bytes reads nothing: the stream under it is never opened.
    static CFileStream none;
    CBodyReader body(none, 0, 0);
    Decode(layout, body, sink);
}

CElementDecoder::CElementDecoder(const PayloadLayout& layout)
{
    // Each element's components in turn, and whether they are all of one kind that is read in a
    // plain loop (the floats of a vertex, the words of a face).
    for (int i = 0; i < layout.elementFieldCount; ++i)
        for (int c = 0; c < layout.elementFields[i].count && m_components < MAX_COMPONENTS; ++c)
            m_types[m_components++] = layout.elementFields[i].type;
    bool floats = true, words = true, dwords = true;
    for (int k = 0; k < m_components; ++k) {
        floats = floats && m_types[k] == FIELD_FLOAT;
        words = words && (m_types[k] == FIELD_WORD || m_types[k] == FIELD_FLAGS || m_types[k] == FIELD_CHOICE);
        dwords = dwords && (m_types[k] == FIELD_DWORD || m_types[k] == FIELD_GROUPS);
    }
    m_kind = floats ? FLOATS : words ? WORDS : dwords ? DWORDS : MIXED;
}

void CElementDecoder::DecodeMixed(const BYTE* p, ValueNumber* numbers) const
{
    for (int k = 0; k < m_components; p += FieldTypeSize(m_types[k]), ++k)
        numbers[k] = Number(m_types[k], p);
}

bool CElementDecoder::DecodeFloats(const BYTE* p, uint32_t count, float* reals) const
{
    if (m_kind != FLOATS)
        return false;
    const size_t n = static_cast<size_t>(count) * static_cast<size_t>(m_components);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(reals, p, 4 * n);  // the file's floats are little-endian IEEE singles
    } else {
        for (size_t i = 0; i < n; ++i) {
            const uint32_t bits = static_cast<uint32_t>(ReadLong(p + 4 * i));
            std::memcpy(&reals[i], &bits, sizeof bits);
        }
    }
    return true;
}

bool CElementDecoder::DecodeWords(const BYTE* p, uint32_t count, uint32_t* words) const
{
    if (m_components != 1)
        return false;
    if (m_kind == WORDS) {
        for (uint32_t i = 0; i < count; ++i)
            words[i] = ReadWord(p + 2 * i);
    } else if (m_kind == DWORDS) {
        for (uint32_t i = 0; i < count; ++i)
            words[i] = static_cast<uint32_t>(ReadLong(p + 4 * i));
    } else {
        return false;
    }
    return true;
}
