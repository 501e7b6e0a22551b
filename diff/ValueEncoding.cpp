/*
 * Compares a value that the two files store in different kinds of chunk, such as a colour as bytes
 * against one as floats. EncodingAffinity ranks how closely two chunk ids are related.
 * CompareEncodings reads the first number field of each payload, brings both to a common scale and
 * reports the change of encoding, followed by the change of value unless the two agree.
 */
#include "diff/ValueEncoding.h"

#include "diff/ValueSpool.h"
#include "reader/ChunkVocabulary.h"
#include "text/Escape.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

using namespace ChunkId;

bool IsColour(WORD id)
{
    return id == COLOR_FLOAT || id == COLOR_24 || id == LIN_COLOR_24 || id == COLOR_LIN_F;
}

bool IsPercent(WORD id)
{
    return id == INT_PERCENTAGE || id == FLOAT_PERCENTAGE;
}

// Splits the colour ids in two groups, which EncodingAffinity ranks as closer within than across.
bool IsGammaCorrected(WORD id)
{
    return id == LIN_COLOR_24 || id == COLOR_LIN_F;
}

// The first number field of a value chunk's payload, as spooled; false where it has none.
struct FirstField {
    // May be set even where ReadFirstField returned false, so rely on its result and not on this
    // pointer.
    const FieldLayout* field = nullptr;
    ValueNumber numbers[3] = {};
};

// Steps over payload headers and notes until the first field. Any other token before it, an empty
// span or a failed read gives false, as does a field without 1 to 3 components, the room in
// numbers.
bool ReadFirstField(const ValueSpan& summarised, FirstField& out)
{
    ValueSpan span;
    if (!FullValues(summarised, span) || !span.spool || span.length == 0)
        return false;
    auto cursor = std::make_unique<CSpoolCursor>(*span.spool, span.at);
    const uint64_t end = span.at + span.length;
    while (cursor->Tell() < end) {
        uint8_t token;
        if (!cursor->Get(token))
            return false;
        if (token == TOKEN_PAYLOAD) {
            const PayloadLayout* layout;
            if (!cursor->Get(layout))
                return false;
        } else if (token == TOKEN_NOTE) {
            uint32_t length;
            if (!cursor->Get(length) || !cursor->Skip(length))
                return false;
        } else if (token == TOKEN_FIELD) {
            if (!cursor->Get(out.field) || out.field->count < 1 || out.field->count > 3)
                return false;
            uint32_t bits[3];
            if (!cursor->Read(bits, sizeof bits[0] * out.field->count))
                return false;
            for (int i = 0; i < out.field->count; ++i)
                out.numbers[i] = ReadSpooledNumber(out.field->type, bits[i]);
            return true;
        } else {
            return false;
        }
    }
    return false;
}

// Index i must be below the field's count; the field must have been read.
double AsReal(const FirstField& value, int i)
{
    return value.field->type == FIELD_FLOAT ? static_cast<double>(value.numbers[i].real)
                                            : static_cast<double>(value.numbers[i].whole);
}

// The numbers as the dump shows them: "(255, 0, 0)", "50".
ShownValue ShowNumbers(const FirstField& value)
{
    ShownValue shown;
    const int count = value.field->count;
    if (count != 1) {
        shown.text = "(";
        shown.json = "[";
    }
    for (int i = 0; i < count; ++i) {
        if (i) {
            shown.text += ", ";
            shown.json += ',';
        }
        if (value.field->type == FIELD_FLOAT) {
            shown.text += FloatText(value.numbers[i].real);
            shown.json += FloatJson(value.numbers[i].real);
        } else {
            shown.text += std::to_string(value.numbers[i].whole);
            shown.json += std::to_string(value.numbers[i].whole);
        }
    }
    if (count != 1) {
        shown.text += ')';
        shown.json += ']';
    }
    return shown;
}

// Gives the string the room its JSON form may need, then cuts it to the length written.
std::string JsonText(const std::string& text)
{
    std::string json(JsonRoom(text.size()), '\0');
    json.resize(static_cast<size_t>(WriteJsonAnsi(json.data(), text) - json.data()));
    return json;
}

// A colour's components on one scale, 0 to 1: a 24-bit one's bytes over 255.
double ColourComponent(const FirstField& value, int i)
{
    return value.field->type == FIELD_FLOAT ? AsReal(value, i) : AsReal(value, i) / 255.0;
}

// Two colours agree within the step of a 24-bit component (and the tolerance).
bool SameColour(const FirstField& a, const FirstField& b, double tolerance)
{
    if (a.field->count != 3 || b.field->count != 3)
        return false;
    // The step is about 0.00392, with 1e-6 as room for rounding. Byte 128 becomes 0.50196 and
    // agrees with 0.5; byte 130 becomes 0.5098 and does not.
    const double step = 1.0 / 255.0 + 1e-6 + tolerance;
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(ColourComponent(a, i) - ColourComponent(b, i)) <= step))
            return false;
    return true;
}

// An integer percentage against a float one: the same within the integer's step, the float
// read as a percentage or, as some writers store it, as a fraction of one.
enum PercentMatch { PERCENT_DIFFERS, PERCENT_SAME, PERCENT_AS_FRACTION };
PercentMatch SamePercent(const FirstField& a, const FirstField& b, double tolerance)
{
    const double x = AsReal(a, 0), y = AsReal(b, 0);
    // With both of one type there is no rounding to allow for, only the tolerance.
    if (a.field->type == b.field->type)
        return std::fabs(x - y) <= tolerance ? PERCENT_SAME : PERCENT_DIFFERS;
    const double whole = a.field->type == FIELD_FLOAT ? y : x, real = a.field->type == FIELD_FLOAT ? x : y;
    // Reading the float as a percentage goes first and wins where both readings fit: 50 against
    // 50.3 is the same, and so is 1 against 0.6.
    if (std::fabs(whole - real) <= 0.5 + tolerance)
        return PERCENT_SAME;
    // Half an integer step again, on the scale of 0 to 1: 50 against 0.5 fails the test above by
    // 49.5 and matches here exactly.
    if (std::fabs(whole / 100.0 - real) <= 0.005 + tolerance)
        return PERCENT_AS_FRACTION;
    return PERCENT_DIFFERS;
}

} // namespace

// Gives 2 for the closest kinds, 1 for colours that differ in gamma correction, and 0 for
// unrelated ids. Equal ids also give 0, as there is no change of encoding between them: COLOR_24
// with COLOR_FLOAT is 2, with LIN_COLOR_24 it is 1.
int EncodingAffinity(WORD a, WORD b)
{
    if (a == b)
        return 0;
    if (IsPercent(a) && IsPercent(b))
        return 2;
    if (!IsColour(a) || !IsColour(b))
        return 0;
    return IsGammaCorrected(a) == IsGammaCorrected(b) ? 2 : 1;
}

void CompareEncodings(WORD oldId, const ValueSpan& old, WORD newId, const ValueSpan& now, double tolerance,
                      std::vector<FieldChange>& out)
{
    FirstField a, b;
    const bool hasA = ReadFirstField(old, a), hasB = ReadFirstField(now, b);
    FieldChange encoding;
    encoding.field = "encoding";
    encoding.old.text = GetReportName(oldId);
    encoding.now.text = GetReportName(newId);
    // Made before the values are added to the text below, so the JSON holds the chunk's name
    // alone.
    encoding.old.json = JsonText(encoding.old.text);
    encoding.now.json = JsonText(encoding.now.text);
    bool same = false;
    std::string how;
    if (hasA && hasB) {
        // Both values in the text, so that "the same value" can be seen to be.
        encoding.old.text += ' ' + ShowNumbers(a).text;
        encoding.now.text += ' ' + ShowNumbers(b).text;
        // The old id alone picks the comparison, so both ids must be of one family, colours or
        // percentages.
        if (IsColour(oldId)) {
            same = SameColour(a, b, tolerance);
        } else {
            const PercentMatch match = SamePercent(a, b, tolerance);
            same = match != PERCENT_DIFFERS;
            // The remark goes to whichever side holds the float, since that is the number read as
            // a fraction.
            if (match == PERCENT_AS_FRACTION)
                encoding.now.text += newId == FLOAT_PERCENTAGE ? " (a fraction of 1)" : "";
            if (match == PERCENT_AS_FRACTION && oldId == FLOAT_PERCENTAGE)
                encoding.old.text += " (a fraction of 1)";
        }
    }
    // Reported even when the values agree: 255, 0, 0 in bytes against 1, 0, 0 in floats gives this
    // change and no other.
    out.push_back(encoding);
    // Without values (--no-values) the encoding is all there is to say.
    if (same || (!hasA && !hasB))
        return;
    FieldChange value;
    // At least one side has a value here; the old side's field name is preferred, and a side
    // without one is shown as absent.
    value.field = hasA ? a.field->name : hasB ? b.field->name : "values";
    if (hasA)
        value.old = ShowNumbers(a);
    else
        value.old = ShownValue{"(none)", "null", false};
    if (hasB)
        value.now = ShowNumbers(b);
    else
        value.now = ShownValue{"(none)", "null", false};
    out.push_back(value);
}
