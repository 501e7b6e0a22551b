/*
 * Turns changes into text or JSON Lines appended to a string the caller owns. Both printers take
 * one AddChange call per change and share the helpers that escape names and drop the root from a
 * path. The text printer holds its header back until the first change, so a comparison without
 * changes prints nothing. The JSON printer writes changes as they come but keeps its notices until
 * End, which puts them in the closing summary with the caller's counts.
 */
#include "diff/DiffPrinter.h"

#include "text/Escape.h"


namespace {

// Two offset columns and the space after them, then the kind; the field lines start under it.
constexpr size_t OFFSET_WIDTH = 10;
// Two columns of 10, the space between them and the two after make these 23 spaces; a change to
// OFFSET_WIDTH has to be made here too.
constexpr const char* FIELD_INDENT = "                       ";

// The string is made as long as DisplayRoom says, then cut where the writer stopped. The writer is
// given no limit, so that room has to cover the longest result.
std::string Display(std::string_view ansi)
{
    std::string out(DisplayRoom(ansi.size()), '\0');
    out.resize(static_cast<size_t>(WriteDisplayText(out.data(), ansi) - out.data()));
    return out;
}

// Works like Display. Callers put the result straight after a colon or comma, so its quotes have
// to come with it.
std::string JsonAnsi(std::string_view ansi)
{
    std::string out(JsonRoom(ansi.size()), '\0');
    out.resize(static_cast<size_t>(WriteJsonAnsi(out.data(), ansi) - out.data()));
    return out;
}

// Blank for a side that is absent or has offset -1, so the other column keeps its place. An offset
// wider than the column is written whole; without the width test the unsigned subtraction would
// wrap.
std::string Offset(const ItemSide& side)
{
    if (!side.present || side.offset < 0)
        return std::string(OFFSET_WIDTH, ' ');
    std::string offset;
    AppendOffset(offset, static_cast<uint64_t>(side.offset));
    return std::string(OFFSET_WIDTH > offset.size() ? OFFSET_WIDTH - offset.size() : 0, ' ') + offset;
}

// What an item is, on its own line: "[4000] EDIT_OBJECT "Box", length 442", or a diagnostic's
// text and reason.
std::string ItemText(const ItemSide& side)
{
    if (!side.chunk)
        return Display(side.name) + (side.reason.empty() ? "" : " (" + Display(side.reason) + ")");
    char head[64];
    std::snprintf(head, sizeof head, "[%x] ", side.id);
    std::string text = head + Display(side.name);
    if (side.hasKeyName)
        text += " \"" + Display(side.keyName) + '"';
    return text + ", length " + std::to_string(side.size);
}

// Both ends of a range are included: (3,3) gives [3] and (5,9) gives [5-9]. The list holds at most
// MAX_RANGES while rangeCount goes on, so 20 ranges show 16 and then "and 4 more ranges".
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

// CHANGED falls to the default, so each call raises exactly one counter and Total equals the
// number of calls.
void DiffCounts::Count(Change::Kind kind)
{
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

std::string PathText(const std::vector<std::string>& path)
{
    std::string text;
    // A path of one part is the root itself and is kept, or the change would show no place: ROOT
    // alone stays ROOT, while ROOT, A, B gives A / B.
    for (size_t i = path.size() > 1 ? 1 : 0; i < path.size(); ++i) {
        if (!text.empty())
            text += " / ";
        text += Display(path[i]);
    }
    return text;
}

std::string PathJson(const std::vector<std::string>& path)
{
    std::string json = "[";
    for (size_t i = path.size() > 1 ? 1 : 0; i < path.size(); ++i) {
        if (json.size() > 1)
            json += ',';
        json += JsonAnsi(path[i]);
    }
    return json + ']';
}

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
    // Pads the kind to eight columns so that paths line up; a longer name would be cut.
    kind.resize(8, ' ');
    m_out += kind + PathText(change.path) + '\n';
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
        // The totals cover the whole array, the ranges and samples only its first differences: "3
        // differ at [2], [6-7]; count 8 to 7" when the last of eight elements is gone.
        m_out += std::string(FIELD_INDENT) + "  " + Display(field.field) + ": " + std::to_string(field.differing) +
                 " differ at " + Ranges(field);
        if (field.oldCount != field.newCount)
            m_out += "; count " + std::to_string(field.oldCount) + " to " + std::to_string(field.newCount);
        m_out += '\n';
        for (const ElementSample& sample : field.samples) {
            const std::string index = "[" + std::to_string(sample.index) + "] ";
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

CJsonDiffPrinter::CJsonDiffPrinter(std::string& out, const std::string& oldName, const std::string& newName, bool changes)
    : m_out(out), m_changes(changes)
{
    // Made JSON once here, since End puts the names after a colon with nothing added.
    AppendJsonUtf8(m_oldName, oldName);
    AppendJsonUtf8(m_newName, newName);
}

namespace {

// A null for the whole side means the item is not there; a null offset alone means it is there but
// has no known place.
std::string SideJson(const ItemSide& side)
{
    if (!side.present)
        return "null";
    std::string json = "{";
    json += side.offset >= 0 ? "\"offset\":" + std::to_string(side.offset) : "\"offset\":null";
    if (side.chunk)
        json += ",\"size\":" + std::to_string(side.size);
    else
        json += ",\"reason\":" + JsonAnsi(side.reason);
    return json + '}';
}

} // namespace

void CJsonDiffPrinter::AddChange(const Change& change)
{
    if (!m_changes)
        return;
    const ItemSide& side = change.now.present ? change.now : change.old;
    std::string& o = m_out;
    o += "{\"format_version\":1,\"kind\":\"";
    o += ChangeKindName(change.kind);
    o += "\",\"path\":" + PathJson(change.path);
    if (side.chunk) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04x", side.id);
        o += ",\"item\":\"chunk\",\"id\":" + std::to_string(side.id) + ",\"id_hex\":\"" + hex +
             "\",\"name\":" + JsonAnsi(side.name);
        if (side.hasKeyName)
            o += ",\"key_name\":" + JsonAnsi(side.keyName);
    } else {
        o += ",\"item\":\"diagnostic\",\"text\":" + JsonAnsi(side.name);
    }
    o += ",\"old\":" + SideJson(change.old) + ",\"new\":" + SideJson(change.now);
    o += ",\"fields\":[";
    for (size_t i = 0; i < change.fields.size(); ++i) {
        const FieldChange& field = change.fields[i];
        if (i)
            o += ',';
        o += "{\"field\":" + JsonAnsi(field.field);
        if (!field.array) {
            // Copied as it stands, so each side's json has to be a complete value, even where the
            // side has none.
            o += ",\"old\":" + field.old.json + ",\"new\":" + field.now.json + '}';
            continue;
        }
        // A range_count above the length of ranges tells a reader that the list was cut.
        o += ",\"old_count\":" + std::to_string(field.oldCount) + ",\"new_count\":" + std::to_string(field.newCount) +
             ",\"differing\":" + std::to_string(field.differing) + ",\"range_count\":" +
             std::to_string(field.rangeCount) + ",\"ranges\":[";
        for (size_t r = 0; r < field.ranges.size(); ++r)
            o += (r ? ",[" : "[") + std::to_string(field.ranges[r].first) + ',' + std::to_string(field.ranges[r].second) + ']';
        o += "],\"samples\":[";
        for (size_t s = 0; s < field.samples.size(); ++s) {
            const ElementSample& sample = field.samples[s];
            o += (s ? ",{" : "{") + std::string("\"index\":") + std::to_string(sample.index) +
                 ",\"old\":" + sample.old.json + ",\"new\":" + sample.now.json + '}';
        }
        o += "]}";
    }
    o += "]}\n";
}

// Turned to JSON at once, so path need not live until End. Kept even when m_changes is false.
void CJsonDiffPrinter::AddNotice(const std::vector<std::string>& path, size_t oldCount, size_t newCount)
{
    m_byPosition.push_back("{\"path\":" + PathJson(path) + ",\"old_count\":" + std::to_string(oldCount) +
                           ",\"new_count\":" + std::to_string(newCount) + '}');
}

// To be called once, last. "same" rests on the counts alone: a level matched by position without a
// change leaves it true.
void CJsonDiffPrinter::End(const DiffCounts& counts)
{
    std::string& o = m_out;
    o += "{\"format_version\":1,\"kind\":\"summary\",\"old_file\":" + m_oldName + ",\"new_file\":" + m_newName +
         ",\"same\":" + (counts.Total() ? "false" : "true") + ",\"changes\":" + std::to_string(counts.Total()) +
         ",\"added\":" + std::to_string(counts.added) + ",\"removed\":" + std::to_string(counts.removed) +
         ",\"changed\":" + std::to_string(counts.changed) + ",\"moved\":" + std::to_string(counts.moved) +
         ",\"by_position\":[";
    for (size_t i = 0; i < m_byPosition.size(); ++i)
        o += (i ? "," : "") + m_byPosition[i];
    o += "]}\n";
}
