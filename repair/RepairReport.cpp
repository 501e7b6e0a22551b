/*
 * Turns a repair's notes, its run summary and its before-and-after counts into strings, as plain
 * text or as JSON objects. Each function builds its result from its arguments alone and keeps
 * nothing between calls. The JSON form of a note embeds the plain text line too, so a change to
 * the text wording also changes the JSON. Values that hold their "none" or "unknown" mark are left
 * out instead of being printed as -1.
 */
#include "repair/RepairReport.h"

#include "text/Escape.h"
#include "text/JsonWriter.h"
#include "text/SchemaVersions.h"

#include <algorithm>


std::string FormatNote(const RepairNote& note)
{
    std::string line;
    // An input offset wins over a copy offset. The id, name and owner are shown only beside an
    // input offset, so a finding on the copy is placed by its copy offset alone.
    if (note.offset != RepairNote::NO_OFFSET) {
        AppendOffset(line, static_cast<uint64_t>(note.offset));
        // A note that carries an id must carry a name as well: appending a null pointer to a
        // string is undefined.
        if (note.id != RepairNote::NO_ID) {
            line += " [";
            char id[NUMBER_ROOM];
            line.append(id, PutHex(id, static_cast<uint64_t>(note.id)));
            line += "] ";
            line += note.name;
        }
        if (note.owner != RepairNote::NO_OWNER) {
            // Indexed by the Owner value, so the entries must stay in the enum's order: NO_OWNER,
            // OBJECT, MATERIAL, NODE.
            static const char* const in[] = {"", " in object", " in material", " in node"};
            if (!note.own)
                line += in[note.owner];
            else if (note.owner == RepairNote::NODE)
                line += " node";  // a node's own chunk is named by the name in its header
            line += " \"";
            line += note.ownerName;
            line += '"';
        }
        line += ": ";
    } else if (note.copyOffset != RepairNote::NO_OFFSET) {
        line += "the copy's ";
        AppendOffset(line, static_cast<uint64_t>(note.copyOffset));
        line += ": ";
    }
    if (note.kind == RepairNote::WARNING)
        line += "warning: ";
    // With an empty action the reason stands alone, even when actionFirst is set, so no stray
    // colon is left.
    if (note.actionFirst && !note.action.empty()) {
        line += note.action;
        line += ": ";
        line += note.reason;
    } else {
        line += note.reason;
        if (!note.action.empty()) {
            line += ": ";
            line += note.action;
        }
    }
    if (note.check) {
        line += " [";
        line += note.check;
        line += ']';
    }
    return line;
}

namespace {

// What opens every line: the version and the kind.
void Head(CJsonWriter& json, const char* kind)
{
    // The object is left open: the caller adds its fields and must call EndObject.
    json.BeginObject();
    json.Field("format_version", REPAIR_FORMAT_VERSION);
    json.FieldString("kind", kind);
}

} // namespace

std::string FormatNoteJson(const RepairNote& note)
{
    std::string out;
    CJsonWriter json(out, CJsonWriter::SPACED);
    Head(json, note.kind == RepairNote::WARNING ? "warning" : "change");
    if (note.offset != RepairNote::NO_OFFSET)
        json.Field("offset", note.offset);
    if (note.id != RepairNote::NO_ID) {
        json.Field("id", note.id);
        json.FieldString("name", note.name);
    }
    if (note.copyOffset != RepairNote::NO_OFFSET)
        json.Field("copy_offset", note.copyOffset);
    if (note.owner != RepairNote::NO_OWNER)
        json.FieldString(note.owner == RepairNote::OBJECT ? "object" : note.owner == RepairNote::MATERIAL ? "material" : "node",
                         note.ownerName);
    if (!note.held.empty())
        json.FieldString("held", note.held);
    if (note.check)
        json.FieldString("check", note.check);
    // The note's utf8 flag picks the writer for both the reason and the whole line, since the line
    // contains the reason and so shares its encoding.
    const auto text = [&](const char* key, const std::string& value) {
        if (note.utf8)
            json.FieldUtf8(key, value);
        else
            json.FieldString(key, value);
    };
    text("reason", note.reason);
    // A change has this key even when its action is empty; a warning lacks it.
    if (note.kind == RepairNote::CHANGE)
        json.FieldString("action", note.action);
    text("text", FormatNote(note));
    json.EndObject();
    return out;
}

std::string FormatSummaryJson(const RepairSummary& summary)
{
    std::string line;
    CJsonWriter json(line, CJsonWriter::SPACED);
    Head(json, "summary");
    if (!summary.file.empty())
        json.FieldUtf8("file", summary.file);
    if (!summary.out.empty())
        json.FieldUtf8("out", summary.out);
    json.Field("status", summary.status);
    json.Field("changes", summary.changes);
    json.Field("warnings", summary.warnings);
    // A known size of 0 is still written; only -1 is left out.
    if (summary.size != RepairSummary::UNKNOWN)
        json.Field("size", summary.size);
    if (summary.size != RepairSummary::UNKNOWN && summary.modified >= 0)
        json.Field("mtime_ns", summary.modified);
    if (summary.copySize != RepairSummary::UNKNOWN)
        json.Field("copy_size", summary.copySize);
    if (summary.counted) {
        const auto holds = [&](const char* key, const RepairHoldings& h, LONGLONG bytes) {
            json.Key(key);
            json.BeginObject();
            json.Field("objects", h.objects);
            json.Field("meshes", h.meshes);
            json.Field("faces", h.faces);
            // Told apart by address, which works because h is a reference to the summary's own
            // member; taken by value, declared_faces would vanish.
            if (&h == &summary.inputHolds)
                json.Field("declared_faces", std::max(h.faces, h.declaredFaces));
            json.Field("materials", h.materials);
            json.Field("nodes", h.nodes);
            if (bytes != RepairSummary::UNKNOWN)
                json.Field("bytes", bytes);
            json.EndObject();
        };
        holds("input_holds", summary.inputHolds, summary.size);
        if (summary.copySize != RepairSummary::UNKNOWN)
            holds("copy_holds", summary.copyHolds, summary.copySize);
    }
    if (!summary.error.empty())
        json.FieldUtf8("error", summary.error);
    json.EndObject();
    return line;
}

std::string FormatHoldings(const RepairHoldings& copy, const RepairHoldings& input, LONGLONG copySize, LONGLONG size)
{
    std::string text = "the copy holds ";
    // Each part ends with a comma and a space, so the byte count, which adds none, has to come
    // last.
    const auto part = [&](LONGLONG kept, LONGLONG of, const char* what) {
        text += std::to_string(kept) + " of " + std::to_string(of) + " " + what + ", ";
    };
    part(copy.objects, input.objects, "objects");
    part(copy.meshes, input.meshes, "meshes");
    const LONGLONG declared = std::max(input.faces, input.declaredFaces);
    // The whole count is added only when it differs from both other numbers. With 15 faces kept,
    // 15 whole and 388 declared, the plain form "15 of 388 faces" is used.
    if (copy.faces < input.faces && input.faces < declared)
        text += std::to_string(copy.faces) + " of " + std::to_string(declared) + " faces (" + std::to_string(input.faces) +
                " whole in the input), ";
    else
        part(copy.faces, declared, "faces");
    part(copy.materials, input.materials, "materials");
    // Nodes the repair adds (a camera's or a light's it had none for) make more than the input's:
    // said as such, not "3 of 1".
    if (copy.nodes > input.nodes)
        text += std::to_string(copy.nodes) + " nodes (the input's " + std::to_string(input.nodes) + " and " +
                std::to_string(copy.nodes - input.nodes) + " added), ";
    else
        part(copy.nodes, input.nodes, "nodes");
    if (size != RepairSummary::UNKNOWN && copySize > size)
        text += std::to_string(copySize) + " bytes (the input's " + std::to_string(size) + ")";
    else if (size != RepairSummary::UNKNOWN)
        text += std::to_string(copySize) + " of " + std::to_string(size) + " bytes";
    else
        text += std::to_string(copySize) + " bytes";
    // Judged by whole faces, not declared ones: an input that declares 24 but has none whole had
    // no face to lose.
    if (copy.faces == 0 && input.faces > 0)
        text += "; no face of the input's " + std::to_string(input.faces) + " is left";
    return text;
}
