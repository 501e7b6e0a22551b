/*
 * Appends each Change to the caller's string, either as lines for a terminal or as one JSON object
 * on a line. Both forms leave the root out of a path when more parts follow it. Terminal text
 * passes through Display to be escaped, while JSON goes through CJsonWriter, raw where a value is
 * JSON already. The JSON printer also gathers notices and the scene's summary, which End puts into
 * the last line, so both have to be handed over before End is called.
 */
#include "diff/DiffPrinter.h"

#include "text/Escape.h"
#include "text/JsonWriter.h"
#include "text/SchemaVersions.h"

namespace {

// Two offset columns and the space after them, then the kind; the field lines start under it.
constexpr size_t OFFSET_WIDTH = 10;
// AddChange writes 10 + 1 + 10 + 2 columns before the kind, so this literal has to be changed by
// hand together with OFFSET_WIDTH.
constexpr const char* FIELD_INDENT = "                       ";

// Takes the room DisplayRoom gives for the input's length, lets WriteDisplayText fill it, then
// cuts the string at the end pointer that call returns.
std::string Display(std::string_view ansi)
{
    std::string out(DisplayRoom(ansi.size()), '\0');
    out.resize(static_cast<size_t>(WriteDisplayText(out.data(), ansi) - out.data()));
    return out;
}

// Right-aligned in its column; a side that is absent, or whose offset is negative (the default is
// -1), gives blanks so that the columns after it stay in line.
std::string Offset(const ItemSide& side)
{
    if (!side.present || side.offset < 0)
        return std::string(OFFSET_WIDTH, ' ');
    std::string offset;
    AppendOffset(offset, static_cast<uint64_t>(side.offset));
    // The widths are compared before they are subtracted because size_t would wrap; an offset
    // longer than the column is written whole and pushes the rest of the line right.
    return std::string(OFFSET_WIDTH > offset.size() ? OFFSET_WIDTH - offset.size() : 0, ' ') + offset;
}

// What an item is, on its own line: "[4000] EDIT_OBJECT "Box", length 442", or a diagnostic's
// text and reason.
std::string ItemText(const ItemSide& side)
{
    if (!side.chunk)
        return Display(side.name) + (side.reason.empty() ? "" : " (" + Display(side.reason) + ")");
    // What PutHex returns is used as the length of the text, so the buffer needs no terminator.
    char id[NUMBER_ROOM];
    std::string text = "[" + std::string(id, PutHex(id, side.id)) + "] " + Display(side.name);
    if (side.hasKeyName)
        text += " \"" + Display(side.keyName) + '"';
    return text + ", length " + std::to_string(side.size);
}

// The ends are inclusive, and a range of one element shows a single number: (3, 7) and (9, 9) with
// a rangeCount of 5 give "[3-7], [9] and 3 more ranges".
std::string Ranges(const FieldChange& field)
{
    std::string text;
    for (const auto& [first, last] : field.ranges) {
        if (!text.empty())
            text += ", ";
        text += '[' + std::to_string(first) + (last != first ? "-" + std::to_string(last) : "") + ']';
    }
    if (field.rangeCount > field.ranges.size())
        text += " and " + std::to_string(field.rangeCount - field.ranges.size()) + " more ranges";
    return text;
}

} // namespace

void DiffCounts::Count(Change::Kind kind)
{
    // Each call raises exactly one counter, CHANGED through the default, so Total() is the number
    // of calls.
    switch (kind) {
    case Change::ADDED:
        ++added;
        break;
    case Change::REMOVED:
        ++removed;
        break;
    case Change::MOVED:
        ++moved;
        break;
    default:
        ++changed;
        break;
    }
}

// A path of one part is the root itself and is shown; from two parts on the loop starts at 1, so
// {A, B, C} gives "B / C". An empty path gives an empty string.
std::string PathText(const std::vector<std::string>& path)
{
    std::string text;
    for (size_t i = path.size() > 1 ? 1 : 0; i < path.size(); ++i) {
        if (!text.empty())
            text += " / ";
        text += Display(path[i]);
    }
    return text;
}

namespace {

// The path as an array of its parts, the root left out below it.
void WritePath(CJsonWriter& json, const std::vector<std::string>& path)
{
    json.BeginArray();
    for (size_t i = path.size() > 1 ? 1 : 0; i < path.size(); ++i)
        json.String(path[i]);
    json.EndArray();
}

} // namespace

std::string PathJson(const std::vector<std::string>& path)
{
    std::string out;
    CJsonWriter json(out, CJsonWriter::COMPACT);
    WritePath(json, path);
    return out;
}

// Keeps a reference to out, which must outlive the printer. The header is held back until the
// first change, so two files without differences print nothing.
CTextDiffPrinter::CTextDiffPrinter(std::string& out, const std::string& oldName, const std::string& newName)
    : m_out(out), m_header("--- " + oldName + "\n+++ " + newName + "\n")
{
}

void CTextDiffPrinter::AddChange(const Change& change)
{
    if (!m_header.empty()) {
        m_out += m_header;
        m_header.clear();
    }
    m_out += Offset(change.old) + ' ' + Offset(change.now) + "  ";
    std::string kind = ChangeKindName(change.kind);
    // Pads the kind to 8 columns so that the paths line up; a longer name would be cut.
    kind.resize(8, ' ');
    m_out += kind + PathText(change.path) + '\n';
    // Only one side exists here, so one line describes the item and the return leaves any fields
    // unprinted.
    if (change.kind == Change::ADDED || change.kind == Change::REMOVED) {
        const bool added = change.kind == Change::ADDED;
        m_out += std::string(FIELD_INDENT) + (added ? "+ " : "- ") + ItemText(added ? change.now : change.old) + '\n';
        return;
    }
    for (const FieldChange& field : change.fields) {
        if (!field.array) {
            m_out += std::string(FIELD_INDENT) + "- " + Display(field.field) + ": " + Display(field.old.text) + '\n';
            m_out += std::string(FIELD_INDENT) + "+ " + Display(field.field) + ": " + Display(field.now.text) + '\n';
            continue;
        }
        // An array gets one summary line before its samples, such as "vertices: 12 differ at
        // [3-7], [9-15]; count 100 to 102", the count part only when the sizes differ.
        m_out += std::string(FIELD_INDENT) + "  " + Display(field.field) + ": " + std::to_string(field.differing) +
                 " differ at " + Ranges(field);
        if (field.oldCount != field.newCount)
            m_out += "; count " + std::to_string(field.oldCount) + " to " + std::to_string(field.newCount);
        m_out += '\n';
        for (const ElementSample& sample : field.samples) {
            const std::string index = "[" + std::to_string(sample.index) + "] ";
            // Both lines are written even when one side lacks the element, so that a reader can
            // tell a missing value from an empty one.
            m_out += std::string(FIELD_INDENT) + "- " + index +
                     (sample.old.present ? Display(sample.old.text) : std::string("(none)")) + '\n';
            m_out += std::string(FIELD_INDENT) + "+ " + index +
                     (sample.now.present ? Display(sample.now.text) : std::string("(none)")) + '\n';
        }
    }
}

void CTextDiffPrinter::AddNotice(const std::vector<std::string>&, size_t, size_t)
{
    // Said on standard error by the command, which knows the file names.
}

// With changes false AddChange writes nothing, while notices are still gathered and End still
// writes the summary line.
CJsonDiffPrinter::CJsonDiffPrinter(std::string& out, const std::string& oldName, const std::string& newName, bool changes)
    : m_out(out), m_oldName(oldName), m_newName(newName), m_changes(changes)
{
}

namespace {

// An absent side is written as null under its key rather than left out, so a reader finds both
// "old" and "new" in every change line.
void WriteSide(CJsonWriter& json, const char* key, const ItemSide& side)
{
    json.Key(key);
    if (!side.present) {
        json.Null();
        return;
    }
    json.BeginObject();
    json.Key("offset");
    if (side.offset >= 0)
        json.Number(side.offset);
    else
        json.Null();
    if (side.chunk)
        json.Field("size", side.size);
    else
        json.FieldString("reason", side.reason);
    json.EndObject();
}

// The two shapes are told apart by their keys: a plain field has "old" and "new", an array has
// counts, ranges and samples. Since ranges may be cut short, range_count carries the full number.
void WriteField(CJsonWriter& json, const FieldChange& field)
{
    json.BeginObject();
    json.FieldString("field", field.field);
    if (!field.array) {
        json.Key("old"), json.Raw(field.old.json);
        json.Key("new"), json.Raw(field.now.json);
        json.EndObject();
        return;
    }
    json.Field("old_count", static_cast<int64_t>(field.oldCount));
    json.Field("new_count", static_cast<int64_t>(field.newCount));
    json.Field("differing", static_cast<int64_t>(field.differing));
    json.Field("range_count", static_cast<int64_t>(field.rangeCount));
    json.Key("ranges");
    json.BeginArray();
    for (const auto& [first, last] : field.ranges) {
        json.BeginArray();
        json.Number(static_cast<int64_t>(first));
        json.Number(static_cast<int64_t>(last));
        json.EndArray();
    }
    json.EndArray();
    json.Key("samples");
    json.BeginArray();
    for (const ElementSample& sample : field.samples) {
        json.BeginObject();
        json.Field("index", static_cast<int64_t>(sample.index));
        // The flag present is not looked at here, unlike in the text printer, so json must hold a
        // complete value even for a missing element; Raw puts it in as it is.
        json.Key("old"), json.Raw(sample.old.json);
        json.Key("new"), json.Raw(sample.now.json);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

// What opens every line: the version and the kind.
void Head(CJsonWriter& json, const char* kind)
{
    json.BeginObject();
    json.Field("format_version", DIFF_FORMAT_VERSION);
    json.FieldString("kind", kind);
}

} // namespace

void CJsonDiffPrinter::AddChange(const Change& change)
{
    if (!m_changes)
        return;
    // The item is named by its new side when there is one, so a renamed chunk appears under its
    // new name; a removed one falls back to the old side.
    const ItemSide& side = change.now.present ? change.now : change.old;
    CJsonWriter json(m_out, CJsonWriter::COMPACT);
    Head(json, ChangeKindName(change.kind));
    json.Key("path");
    WritePath(json, change.path);
    if (side.chunk) {
        json.FieldString("item", "chunk");
        json.Field("id", side.id);
        json.Key("id_hex");
        json.HexWord(side.id);
        json.FieldString("name", side.name);
        if (side.hasKeyName)
            json.FieldString("key_name", side.keyName);
    } else {
        json.FieldString("item", "diagnostic");
        json.FieldString("text", side.name);
    }
    WriteSide(json, "old", change.old);
    WriteSide(json, "new", change.now);
    json.Key("fields");
    json.BeginArray();
    for (const FieldChange& field : change.fields)
        WriteField(json, field);
    json.EndArray();
    json.EndObject();
    m_out += '\n';
}

void CJsonDiffPrinter::AddNotice(const std::vector<std::string>& path, size_t oldCount, size_t newCount)
{
    // Built in a string of its own, because m_out is receiving the change lines and the notice
    // belongs inside the summary object.
    std::string notice;
    CJsonWriter json(notice, CJsonWriter::COMPACT);
    json.BeginObject();
    json.Key("path");
    WritePath(json, path);
    json.Field("old_count", static_cast<int64_t>(oldCount));
    json.Field("new_count", static_cast<int64_t>(newCount));
    json.EndObject();
    m_byPosition.push_back(std::move(notice));
}

void CJsonDiffPrinter::End(const DiffCounts& counts)
{
    CJsonWriter json(m_out, CJsonWriter::COMPACT);
    Head(json, "summary");
    // The file names are UTF-8 bytes, while Display takes the names inside a change as ANSI, hence
    // a different call from FieldString.
    json.FieldUtf8("old_file", m_oldName);
    json.FieldUtf8("new_file", m_newName);
    // Taken from the caller's counts, not from the lines written, so it also holds when the change
    // lines are switched off.
    json.Key("same"), json.Bool(counts.Total() == 0);
    json.Field("changes", static_cast<int64_t>(counts.Total()));
    json.Field("added", static_cast<int64_t>(counts.added));
    json.Field("removed", static_cast<int64_t>(counts.removed));
    json.Field("changed", static_cast<int64_t>(counts.changed));
    json.Field("moved", static_cast<int64_t>(counts.moved));
    json.Key("by_position");
    json.BeginArray();
    for (const std::string& notice : m_byPosition)
        json.Raw(notice);
    json.EndArray();
    // Without a scene summary the key is left out altogether, since a key followed by empty raw
    // text would not be valid JSON.
    if (!m_scene.empty()) {
        json.Key("summary");
        json.Raw(m_scene);
    }
    json.EndObject();
    m_out += '\n';
}
