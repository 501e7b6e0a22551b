/*
 * Walks two spooled token streams in step and appends what differs to a list of changes. CTokens
 * reads one side and sets its notes aside; CComparer takes a token from each side, requires both
 * to be of one kind and hands the pair to the routine for that kind, which reads both bodies and
 * weighs them. Both cursors must stand at matching token boundaries after each step. Where the
 * streams part in shape, or a body cannot be read, one last change says so and the walk ends,
 * because positions on the two sides no longer correspond.
 */
#include "diff/ValueCompare.h"

#include "diff/ValueSpool.h"
#include "reader/ChunkVocabulary.h"
#include "text/Escape.h"
#include "text/JsonWriter.h"
#include "text/NameCut.h"
#include "values/ValueText.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The numbers of a field or an element hold at most this many components.
constexpr int MAX_NUMBERS = 256;

// One side's tokens. Notes come out of the way of the values: a note that falls between two
// elements or before them (a count past the body, the file's end) must not stop the comparison
// of what the two sides both hold, so each side keeps its notes for the comparer to weigh once
// the values around them have been compared.
class CTokens {
public:
    // Spool, start and length are all taken from the span that FullValues fills in, not from the
    // one passed, so that the cursor and m_end speak of the same spool.
    explicit CTokens(const ValueSpan& span)
    {
        ValueSpan full;
        FullValues(span, full);
        m_cursor = std::make_unique<CSpoolCursor>(*full.spool, full.at);
        m_end = full.at + full.length;
    }
    // The next token that is not a note; the notes on the way are kept.
    bool Next(uint8_t& token)
    {
        // The span's length, not a token, says where the values stop, so the position is checked
        // before each read. False stands for the end and for a failed read alike.
        while (m_cursor->Tell() < m_end && m_cursor->Get(token)) {
            if (token != TOKEN_NOTE)
                return true;
            std::string note;
            uint32_t length;
            // A note's body is a 32-bit length and then that many bytes.
            if (!Get(length))
                return false;
            note.resize(length);
            if (!Read(note.data(), length))
                return false;
            m_notes.push_back(std::move(note));
        }
        return false;
    }
    // Puts back the token Next gave, for the other side to catch up first.
    void Unget() { m_cursor->Seek(m_cursor->Tell() - 1); }
    template <typename T> bool Get(T& value) { return m_cursor->Get(value); }
    bool Read(void* bytes, size_t count) { return m_cursor->Read(bytes, count); }
    // Each number takes 32 bits in the spool, whatever its type, and is converted by the field's
    // type afterwards. field.count must not exceed MAX_NUMBERS, the size of this buffer and of the
    // callers' arrays.
    bool Numbers(ValueNumber* numbers, const FieldLayout& field)
    {
        uint32_t bits[MAX_NUMBERS];
        if (!Read(bits, sizeof bits[0] * field.count))
            return false;
        for (int i = 0; i < field.count; ++i)
            numbers[i] = ReadSpooledNumber(field.type, bits[i]);
        return true;
    }
    // Lays the fields' numbers end to end in one flat array: fields of 1, 3 and 1 components fill
    // slot 0, slots 1 to 3 and slot 4. CompareElements and ShowElement step through the array by
    // the same counts, and the counts together must fit the caller's array.
    bool ElementNumbers(ValueNumber* numbers, const PayloadLayout& layout)
    {
        for (int f = 0; f < layout.elementFieldCount; ++f) {
            if (!Numbers(numbers, layout.elementFields[f]))
                return false;
            numbers += layout.elementFields[f].count;
        }
        return true;
    }
    // The notes met since the last call.
    std::vector<std::string> TakeNotes() { return std::exchange(m_notes, {}); }

private:
    std::unique_ptr<CSpoolCursor> m_cursor;  // 64 KiB: off the stack
    uint64_t m_end;
    std::vector<std::string> m_notes;
};

// The tolerance applies to floats alone; other types must match exactly.
bool Equal(FieldType type, ValueNumber a, ValueNumber b, double tolerance)
{
    if (type != FIELD_FLOAT)
        return a.whole == b.whole;
    // Identical bits are tested first so that a NaN matches the same NaN, which == and the
    // difference below would both refuse. A NaN against different bits reaches the last line,
    // where the comparison is false, and so counts as a difference.
    if (std::memcmp(&a.real, &b.real, sizeof a.real) == 0 || a.real == b.real)
        return true;
    return std::fabs(static_cast<double>(a.real) - static_cast<double>(b.real)) <= tolerance;
}

// A field's value as the dump shows it, in text and in JSON.
void AppendField(ShownValue& shown, const FieldLayout& field, const ValueNumber* numbers)
{
    // One buffer serves both forms, so the text must be appended before the JSON is written over
    // it.
    char text[VALUE_TEXT];
    shown.text.append(text, WriteValueText(text, field, numbers));
    shown.json.append(text, WriteValueJson(text, field, numbers, CJsonWriter::COMPACT));
}

// An element's fields: "x=1 y=2 z=3" and {"x":1,"y":2,"z":3}.
ShownValue ShowElement(const PayloadLayout& layout, const ValueNumber* numbers)
{
    ShownValue shown;
    shown.json = "{";
    for (int i = 0; i < layout.elementFieldCount; ++i) {
        const FieldLayout& field = layout.elementFields[i];
        if (i) {
            shown.text += ' ';
            shown.json += ',';
        }
        shown.text += field.name;
        shown.text += '=';
        shown.json += '"' + JsonKey(field.name) + "\":";
        AppendField(shown, field, numbers);
        // On to the next field's numbers in the flat array that ElementNumbers filled.
        numbers += field.count;
    }
    shown.json += '}';
    return shown;
}

// An element whose fields vary: its fields and names as they came, and how to show them.
struct Unit {
    // Either numbers or the name members are filled, depending on the field's type.
    struct Part {
        const FieldLayout* field;
        ValueNumber numbers[MAX_NUMBERS];
        std::string name;  // a name field: its bytes kept
        uint32_t nameLength = 0;  // and its whole length
        // Has no default: UnitElement must set it for number fields too, because SameUnit compares
        // it whatever the type.
        uint64_t nameHash;
    };
    std::vector<Part> parts;

    ShownValue Show() const
    {
        ShownValue shown;
        shown.json = "{";
        for (size_t i = 0; i < parts.size(); ++i) {
            if (i) {
                shown.text += ' ';
                shown.json += ',';
            }
            shown.text += parts[i].field->name;
            shown.text += '=';
            shown.json += '"' + JsonKey(parts[i].field->name) + "\":";
            if (parts[i].field->type == FIELD_NAME) {
                const std::string cut = CutName(parts[i].name, parts[i].nameLength);
                shown.text += '"' + cut + '"';
                AppendJsonAnsi(shown.json, cut);
            } else {
                AppendField(shown, *parts[i].field, parts[i].numbers);
            }
        }
        shown.json += '}';
        return shown;
    }
};

// Holds both streams and the prefix that names where in the payload they stand. It serves for one
// run, since Run uses up the cursors and nothing rewinds them. The vector of changes belongs to
// the caller, must outlive the comparer and is only appended to.
class CComparer {
public:
    CComparer(const ValueSpan& old, const ValueSpan& now, double tolerance, std::vector<FieldChange>& out)
        : m_a(old), m_b(now), m_tolerance(tolerance), m_out(out)
    {
    }

    void Run()
    {
        for (;;) {
            uint8_t ta = 0, tb = 0;
            const bool ha = m_a.Next(ta), hb = m_b.Next(tb);
            if (!ha && !hb)
                break;
            // Bytes past the values on one side alone: said, while the other side waits.
            const bool bytesA = ha && ta == TOKEN_BYTES, bytesB = hb && tb == TOKEN_BYTES;
            // With old at bytes then a payload's end, and new at the payload's end already, new's
            // token is put back, old's bytes are reported, and the next round meets both ends
            // together. Without this the extra bytes would count as a mismatch and stop the walk.
            if (bytesA != bytesB) {
                // The put-back steps over one byte, the token itself, so it must come before any
                // of the token's body is read. Notes passed on the way are not met twice. A side
                // that has ended gave no token and has nothing to put back.
                if (bytesA ? hb : ha)
                    (bytesA ? m_b : m_a).Unget();
                if (!OneSidedBytes(bytesA ? m_a : m_b, bytesA)) {
                    Mismatch(true, 0, true, 0);
                    break;
                }
                continue;
            }
            // The tokens are handed on so that Describe can tell a side that ended or closed from
            // one that goes on with something else.
            if (ha != hb || ta != tb) {
                Mismatch(ha, ta, hb, tb);
                break;
            }
            if (!Token(ta)) {
                Mismatch(true, 0, true, 0);
                break;
            }
        }
        // Reached from every exit of the loop, so that notes gathered before a mismatch, or after
        // the last edge, are still reported.
        CompareNotes();
    }

private:
    static ShownValue Shown(const std::string& text)
    {
        ShownValue shown;
        shown.text = text;
        // The string is first made as large as the JSON form may need, then cut back to where the
        // writer stopped.
        shown.json.assign(JsonRoom(text.size()), '\0');
        shown.json.resize(static_cast<size_t>(WriteJsonAnsi(shown.json.data(), text) - shown.json.data()));
        return shown;
    }

    // The present flag, not the text, is what tells a missing value from a real one that happens
    // to read the same.
    static ShownValue Absent()
    {
        ShownValue shown;
        shown.present = false;
        shown.text = "(none)";
        shown.json = "null";
        return shown;
    }

    // What a side holds where the two part ways.
    static ShownValue Describe(bool has, uint8_t token)
    {
        // Closing the payload or sub-chunk counts as ending, even when more tokens follow it in
        // the stream: at this place that side has no more values.
        const bool ended = !has || token == TOKEN_PAYLOAD_END || token == TOKEN_SUB_CHUNK_END;
        return Shown(ended ? "no more values" : "other values");
    }

    // The payloads part ways: what follows is said once, as each side has it.
    void Mismatch(bool ha, uint8_t ta, bool hb, uint8_t tb)
    {
        // Named by the prefix in force where the sides parted. Run breaks right after, so this is
        // said at most once in a run.
        FieldChange change;
        change.field = m_prefix + "values";
        change.old = Describe(ha, ta);
        change.now = Describe(hb, tb);
        m_out.push_back(change);
    }

    // The notes of both sides since the values last met at a payload's or a sub-chunk's edge:
    // those alike at the start and at the end pass, the rest are said pairwise.
    void CompareNotes()
    {
        // Taking the notes also empties both lists, so each note is weighed once.
        const std::vector<std::string> a = m_a.TakeNotes(), b = m_b.TakeNotes();
        size_t start = 0, endA = a.size(), endB = b.size();
        while (start < endA && start < endB && a[start] == b[start])
            ++start;
        // Stops at start so that no note is matched twice. For old n1, n2, n3 and new n1, n3,
        // start is 1, endA 2 and endB 1, leaving n2 against "(none)". For old x and new x, x, the
        // second x is left over.
        while (endA > start && endB > start && a[endA - 1] == b[endB - 1]) {
            --endA;
            --endB;
        }
        for (size_t i = 0; start + i < endA || start + i < endB; ++i) {
            FieldChange change;
            change.field = m_prefix + "note";
            change.old = start + i < endA ? ShowName(a[start + i], static_cast<uint32_t>(a[start + i].size())) : Absent();
            change.now = start + i < endB ? ShowName(b[start + i], static_cast<uint32_t>(b[start + i].size())) : Absent();
            m_out.push_back(change);
        }
    }

    // When the old side's read fails the new side is not read at all, so after false the two are
    // out of step and the caller must give up.
    template <typename T> bool Both(T& a, T& b) { return m_a.Get(a) && m_b.Get(b); }

    // Handles a token that both sides gave. False means that the bodies could not be read or have
    // different layouts, and Run then stops.
    bool Token(uint8_t token)
    {
        switch (token) {
        case TOKEN_PAYLOAD: {
            const PayloadLayout *a, *b;
            CompareNotes();
            // A payload adds nothing to the prefix, but still saves its length, because its end
            // pops an entry just as a sub-chunk's end does.
            m_prefixes.push_back(m_prefix.size());
            // Layouts are compared by address: the same layout means the same table entry, not
            // merely equal contents.
            return Both(a, b) && a == b;
        }
        case TOKEN_PAYLOAD_END:
        case TOKEN_SUB_CHUNK_END:
            // Before the prefix is cut back, so that notes met inside are reported under the
            // sub-chunk they belong to.
            CompareNotes();
            if (!m_prefixes.empty()) {
                m_prefix.resize(m_prefixes.back());
                m_prefixes.pop_back();
            }
            return true;
        case TOKEN_SUB_CHUNK: {
            WORD ia, ib;
            const PayloadLayout *a, *b;
            if (!Both(ia, ib) || !Both(a, b) || ia != ib || a != b)
                return false;
            // Before the prefix grows, so that notes standing ahead of the sub-chunk keep the
            // outer name.
            CompareNotes();
            m_prefixes.push_back(m_prefix.size());
            // The sub-chunk by its id and what it holds, so that a map's u scale and its v
            // scale are told apart: "[a356] map v scale / scale".
            char hex[16];
            std::snprintf(hex, sizeof hex, "[%x] ", ia);
            m_prefix += hex + std::string(GetReportName(ia)) + " / ";
            return true;
        }
        case TOKEN_FIELD:
            return CompareField();
        case TOKEN_NAME:
            return CompareName();
        case TOKEN_ELEMENTS:
            return CompareElements();
        case TOKEN_BYTES:
            return CompareBytes();
        // Includes tokens that are out of place here, such as those of single elements, which
        // CompareElements consumes itself.
        default:
            return false;
        }
    }

    bool CompareField()
    {
        const FieldLayout *a, *b;
        if (!Both(a, b) || a != b)
            return false;
        ValueNumber na[MAX_NUMBERS], nb[MAX_NUMBERS];
        if (!m_a.Numbers(na, *a) || !m_b.Numbers(nb, *b))
            return false;
        bool same = true;
        // One component out of tolerance makes the whole field one change, shown with all its
        // components on both sides.
        for (int i = 0; i < a->count; ++i)
            same = same && Equal(a->type, na[i], nb[i], m_tolerance);
        if (!same) {
            FieldChange change;
            change.field = m_prefix + a->name;
            AppendField(change.old, *a, na);
            AppendField(change.now, *b, nb);
            m_out.push_back(change);
        }
        return true;
    }

    // The body holds the whole length, the kept length, the kept bytes and a hash, in that order.
    // The kept bytes may be fewer than the whole length says.
    static bool ReadName(CTokens& tokens, uint32_t& length, std::string& kept, uint64_t& hash)
    {
        uint32_t keptLength;
        if (!tokens.Get(length) || !tokens.Get(keptLength))
            return false;
        kept.resize(keptLength);
        return tokens.Read(kept.data(), keptLength) && tokens.Get(hash);
    }

    // A name as every name is shown, cut alike in text and in JSON.
    static ShownValue ShowName(const std::string& name, uint32_t length)
    {
        ShownValue shown;
        const std::string cut = CutName(name, length);
        shown.text = '"' + cut + '"';
        AppendJsonAnsi(shown.json, cut);
        return shown;
    }

    bool CompareName()
    {
        const FieldLayout *a, *b;
        if (!Both(a, b) || a != b)
            return false;
        uint32_t la, lb;
        std::string ka, kb;
        uint64_t hashA, hashB;
        if (!ReadName(m_a, la, ka, hashA) || !ReadName(m_b, lb, kb, hashB))
            return false;
        // Length and hash decide; the kept bytes serve only for showing. Two long names may
        // therefore differ and yet look alike once cut.
        if (la != lb || hashA != hashB) {
            FieldChange change;
            change.field = m_prefix + a->name;
            change.old = ShowName(ka, la);
            change.now = ShowName(kb, lb);
            m_out.push_back(change);
        }
        return true;
    }

    // Loose bytes are spooled in the same form as a name: whole length, kept part, hash.
    static bool ReadBytes(CTokens& tokens, uint32_t& length, std::string& kept, uint64_t& hash)
    {
        return ReadName(tokens, length, kept, hash);
    }

    // Five bytes of which 01 and ff were kept give the text "5 bytes: 01 ff ..." and the JSON
    // string "01ff". The whole length and the mark for what was left out appear in the text alone.
    static ShownValue ShowBytes(const std::string& kept, uint32_t length)
    {
        ShownValue shown;
        shown.text = std::to_string(length) + (length == 1 ? " byte:" : " bytes:");
        shown.json = "\"";
        // Taken as unsigned, since a negative char would widen and print more than two digits.
        for (unsigned char c : kept) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02x", c);
            shown.text += ' ';
            shown.text += hex;
            shown.json += hex;
        }
        if (length > kept.size())
            shown.text += " ...";
        shown.json += '"';
        return shown;
    }

    // Bytes that one side holds and the other does not.
    bool OneSidedBytes(CTokens& tokens, bool old)
    {
        // Reads from the side that holds the bytes only; Run has already put back the other side's
        // token.
        uint32_t length;
        std::string kept;
        uint64_t hash;
        if (!ReadBytes(tokens, length, kept, hash))
            return false;
        FieldChange change;
        change.field = m_prefix + "bytes";
        change.old = old ? ShowBytes(kept, length) : Absent();
        change.now = old ? Absent() : ShowBytes(kept, length);
        m_out.push_back(change);
        return true;
    }

    bool CompareBytes()
    {
        uint32_t la, lb;
        std::string ka, kb;
        uint64_t hashA, hashB;
        if (!ReadBytes(m_a, la, ka, hashA) || !ReadBytes(m_b, lb, kb, hashB))
            return false;
        if (la != lb || hashA != hashB) {
            FieldChange change;
            change.field = m_prefix + "bytes";
            change.old = ShowBytes(ka, la);
            change.now = ShowBytes(kb, lb);
            m_out.push_back(change);
        }
        return true;
    }

    // Records one differing element. Indices must come in rising order, since a run is recognised
    // by its index following the last one: 3, 4 and 7 give the ranges 3 to 4 and 7 to 7, with
    // rangeCount 2 and differing 3.
    void Differs(FieldChange& change, uint32_t index, const ShownValue& a, const ShownValue& b)
    {
        if (change.differing && change.lastDiffering + 1 == index) {
            // Once more ranges have been counted than kept, the last kept range is no longer the
            // current run and must not be stretched to it.
            if (change.ranges.size() == change.rangeCount)
                change.ranges.back().second = index;
        } else {
            // Counts on past MAX_RANGES, so that the total stays known when the ranges themselves
            // are no longer kept.
            ++change.rangeCount;
            if (change.ranges.size() < FieldChange::MAX_RANGES)
                change.ranges.push_back({index, index});
        }
        change.lastDiffering = index;
        ++change.differing;
        if (change.samples.size() < FieldChange::MAX_SAMPLES)
            change.samples.push_back({index, a, b});
    }

    // One element of numbers from a side, or none when that side's elements ended.
    bool NumberElement(CTokens& tokens, const PayloadLayout& layout, ValueNumber* numbers, bool& ended, uint32_t& count)
    {
        uint8_t token;
        if (!tokens.Next(token))
            return false;
        // The end token is followed by the side's element count. After it this side must not be
        // asked for elements again, or it would eat the tokens that follow the array;
        // CompareElements sees to that through ended.
        if (token == TOKEN_ELEMENTS_END) {
            ended = true;
            return tokens.Get(count);
        }
        return token == TOKEN_ELEMENT && tokens.ElementNumbers(numbers, layout);
    }

    bool UnitElement(CTokens& tokens, Unit& unit, bool& ended, uint32_t& count)
    {
        uint8_t token;
        if (!tokens.Next(token))
            return false;
        if (token == TOKEN_ELEMENTS_END) {
            ended = true;
            return tokens.Get(count);
        }
        // The index is read only to get past it; CompareElements counts positions itself.
        uint32_t index;
        if (token != TOKEN_BEGIN_ELEMENT || !tokens.Get(index))
            return false;
        // The same Unit is used for each element in turn, so the previous one's parts must go
        // first.
        unit.parts.clear();
        for (;;) {
            if (!tokens.Next(token))
                return false;
            if (token == TOKEN_END_ELEMENT)
                return true;
            Unit::Part part;
            part.nameHash = 0;
            if (token == TOKEN_FIELD) {
                if (!tokens.Get(part.field) || !tokens.Numbers(part.numbers, *part.field))
                    return false;
            } else if (token == TOKEN_NAME) {
                if (!tokens.Get(part.field) || !ReadName(tokens, part.nameLength, part.name, part.nameHash))
                    return false;
            } else {
                return false;
            }
            unit.parts.push_back(std::move(part));
        }
    }

    // Parts are matched by position, so the same fields in another order make a difference. Names
    // are compared by hash and kept bytes, numbers with the tolerance.
    bool SameUnit(const Unit& a, const Unit& b) const
    {
        if (a.parts.size() != b.parts.size())
            return false;
        for (size_t i = 0; i < a.parts.size(); ++i) {
            const Unit::Part &pa = a.parts[i], &pb = b.parts[i];
            if (pa.field != pb.field || pa.nameHash != pb.nameHash || pa.name != pb.name)
                return false;
            if (pa.field->type != FIELD_NAME)
                for (int k = 0; k < pa.field->count; ++k)
                    if (!Equal(pa.field->type, pa.numbers[k], pb.numbers[k], m_tolerance))
                        return false;
        }
        return true;
    }

    bool CompareElements()
    {
        const PayloadLayout *la, *lb;
        if (!Both(la, lb) || la != lb)
            return false;
        const PayloadLayout& layout = *la;
        FieldChange change;
        change.field = m_prefix + layout.elements;
        change.array = true;
        const bool numbers = HasNumberElements(layout);
        bool endA = false, endB = false;
        ValueNumber na[MAX_NUMBERS], nb[MAX_NUMBERS];
        auto ua = std::make_unique<Unit>(), ub = std::make_unique<Unit>();
        // Stands for an element that one side lacks; unlike Absent(), it carries no text.
        ShownValue absent;
        absent.present = false;
        absent.json = "null";
        // Goes on until both sides have ended. With 3 old elements and 5 new ones, the first 3
        // alike, old ends at index 3, so 3 and 4 are reported as new only, and new ends at index
        // 5, where neither side has an element.
        for (uint32_t index = 0; !endA || !endB; ++index) {
            const bool hadA = !endA, hadB = !endB;
            if (numbers) {
                // A side that has ended is not read again, while the other is read on to its own
                // end, so that both cursors finish just past the array.
                if ((hadA && !NumberElement(m_a, layout, na, endA, change.oldCount)) ||
                    (hadB && !NumberElement(m_b, layout, nb, endB, change.newCount)))
                    return false;
            } else if ((hadA && !UnitElement(m_a, *ua, endA, change.oldCount)) ||
                       (hadB && !UnitElement(m_b, *ub, endB, change.newCount))) {
                return false;
            }
            // A side may reach its end in this very round, so having been open before is not
            // enough: the arrays still hold its previous element then.
            const bool inA = hadA && !endA, inB = hadB && !endB;
            if (!inA && !inB)
                continue;
            bool same = inA && inB;
            if (same && numbers) {
                const ValueNumber* pa = na;
                const ValueNumber* pb = nb;
                for (int f = 0; f < layout.elementFieldCount && same; ++f) {
                    const FieldLayout& field = layout.elementFields[f];
                    for (int k = 0; k < field.count; ++k)
                        same = same && Equal(field.type, pa[k], pb[k], m_tolerance);
                    pa += field.count;
                    pb += field.count;
                }
            } else if (same) {
                same = SameUnit(*ua, *ub);
            }
            if (same)
                continue;
            // Showing an element builds strings, so it is done only while Differs still has room
            // for a sample. Later elements add to the counts and ranges alone, and keep a large
            // array cheap.
            const bool sample = change.samples.size() < FieldChange::MAX_SAMPLES;
            const ShownValue a = !inA ? absent : !sample ? ShownValue() : numbers ? ShowElement(layout, na) : ua->Show();
            const ShownValue b = !inB ? absent : !sample ? ShownValue() : numbers ? ShowElement(layout, nb) : ub->Show();
            Differs(change, index, a, b);
        }
        // The counts come from the end tokens, not from this loop, so they are weighed besides the
        // elements.
        if (change.differing || change.oldCount != change.newCount)
            m_out.push_back(std::move(change));
        return true;
    }

    CTokens m_a;
    CTokens m_b;
    double m_tolerance;
    std::vector<FieldChange>& m_out;
    std::string m_prefix;  // the sub-chunk the values are in: "[a300] MAP_FILENAME / "
    // The length of m_prefix before each payload or sub-chunk still open; closing one cuts the
    // prefix back to it.
    std::vector<size_t> m_prefixes;
};

} // namespace

void CompareValues(const ValueSpan& old, const ValueSpan& now, double tolerance, std::vector<FieldChange>& out)
{
    CComparer(old, now, tolerance, out).Run();
}
