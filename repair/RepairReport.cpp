/*
 * Turns the repair's notes, summary and holdings into text, as functions that keep no state and
 * hand back a string for the caller to print. A note has two forms, a plain line and a JSON
 * object, and the JSON one embeds the plain line as its "text", so a change to the line's wording
 * shows in both. Both JSON forms start from one shared head, which leaves the object open for its
 * keys. Values that are unknown are left out, not written as their sentinels.
 */
#include "repair/RepairReport.h"

#include "text/Escape.h"

#include <cstdio>

// The line grows from left to right: place, reason, action, check. An input offset wins over a
// copy offset; with neither, as for a warning about the whole copy, the line starts at its reason.
std::string FormatNote(const RepairNote& note)
{
    std::string line;
    if (note.offset != RepairNote::NO_OFFSET) {
        AppendOffset(line, static_cast<uint64_t>(note.offset));
        if (note.id != RepairNote::NO_ID) {
            // Room enough for a 32-bit id: eight hex digits with the spaces and brackets take 12
            // characters, and the 0 one more. A note with an id must have a name too, since it is
            // appended without a test for null.
            char id[16];
            std::snprintf(id, sizeof id, " [%x] ", note.id);
            line += id;
            line += note.name;
        }
        if (note.owner != RepairNote::NO_OWNER) {
            // When the chunk is itself the owner, its name follows directly, as in [4000] and the
            // chunk's name, then "Box"; a chunk inside it reads: in object "Box".
            if (!note.own)
                line += note.owner == RepairNote::OBJECT ? " in object" : " in material";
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
    line += note.reason;
    if (!note.action.empty()) {
        line += ": ";
        line += note.action;
    }
    if (note.check) {
        line += " [";
        line += note.check;
        line += ']';
    }
    return line;
}

namespace {

// The caller adds the closing brace. The kind goes in unescaped, so it must be a plain literal.
std::string Head(const char* kind)
{
    return "{\"format_version\": " + std::to_string(REPAIR_FORMAT_VERSION) + ", \"kind\": \"" + kind + "\"";
}

} // namespace

std::string FormatNoteJson(const RepairNote& note)
{
    std::string out = Head(note.kind == RepairNote::WARNING ? "warning" : "change");
    if (note.offset != RepairNote::NO_OFFSET)
        out += ", \"offset\": " + std::to_string(note.offset);
    // The id is decimal here and hex in the text: 4140 there is 16704 here.
    if (note.id != RepairNote::NO_ID) {
        out += ", \"id\": " + std::to_string(note.id) + ", \"name\": ";
        AppendJsonAnsi(out, note.name);
    }
    if (note.copyOffset != RepairNote::NO_OFFSET)
        out += ", \"copy_offset\": " + std::to_string(note.copyOffset);
    if (note.owner != RepairNote::NO_OWNER) {
        out += note.owner == RepairNote::OBJECT ? ", \"object\": " : ", \"material\": ";
        AppendJsonAnsi(out, note.ownerName);
    }
    if (!note.held.empty()) {
        out += ", \"held\": ";
        AppendJsonAnsi(out, note.held);
    }
    if (note.check) {
        out += ", \"check\": ";
        AppendJsonAnsi(out, note.check);
    }
    // The reason and the whole line share one encoding, so both go through this choice; names,
    // held chunks and actions are escaped as ANSI regardless.
    const auto text = [&](const std::string& value) {
        if (note.utf8)
            AppendJsonUtf8(out, value);
        else
            AppendJsonAnsi(out, value);
    };
    out += ", \"reason\": ";
    text(note.reason);
    // A change has this key even when its action is empty; a warning lacks it.
    if (note.kind == RepairNote::CHANGE) {
        out += ", \"action\": ";
        AppendJsonAnsi(out, note.action);
    }
    out += ", \"text\": ";
    text(FormatNote(note));
    out += '}';
    return out;
}

std::string FormatSummaryJson(const RepairSummary& summary)
{
    std::string line = Head("summary");
    if (!summary.file.empty()) {
        line += ", \"file\": ";
        AppendJsonUtf8(line, summary.file);
    }
    if (!summary.out.empty()) {
        line += ", \"out\": ";
        AppendJsonUtf8(line, summary.out);
    }
    line += ", \"status\": " + std::to_string(summary.status);
    line += ", \"changes\": " + std::to_string(summary.changes);
    line += ", \"warnings\": " + std::to_string(summary.warnings);
    // An empty file's size, 0, is known and is written; only -1 leaves the key out.
    if (summary.size != RepairSummary::UNKNOWN)
        line += ", \"size\": " + std::to_string(summary.size);
    if (summary.copySize != RepairSummary::UNKNOWN)
        line += ", \"copy_size\": " + std::to_string(summary.copySize);
    if (summary.counted) {
        const auto holds = [&](const char* key, const RepairHoldings& h, LONGLONG bytes) {
            line += std::string(", \"") + key + "\": {\"objects\": " + std::to_string(h.objects) +
                    ", \"meshes\": " + std::to_string(h.meshes) + ", \"faces\": " + std::to_string(h.faces) +
                    ", \"materials\": " + std::to_string(h.materials) + ", \"nodes\": " + std::to_string(h.nodes);
            if (bytes != RepairSummary::UNKNOWN)
                line += ", \"bytes\": " + std::to_string(bytes);
            line += '}';
        };
        holds("input_holds", summary.inputHolds, summary.size);
        // Without a copy size there are no copy holdings to report, even though the input's were
        // counted.
        if (summary.copySize != RepairSummary::UNKNOWN)
            holds("copy_holds", summary.copyHolds, summary.copySize);
    }
    if (!summary.error.empty()) {
        line += ", \"error\": ";
        AppendJsonUtf8(line, summary.error);
    }
    return line + "}";
}

// The copy's size is printed as given, so it must be known; the input's may be UNKNOWN, and then
// "of" and its size are left out.
std::string FormatHoldings(const RepairHoldings& copy, const RepairHoldings& input, LONGLONG copySize, LONGLONG size)
{
    std::string text = "the copy holds ";
    // Each part ends with a comma and a space, which relies on the byte count following the last
    // one.
    const auto part = [&](LONGLONG kept, LONGLONG of, const char* what) {
        text += std::to_string(kept) + " of " + std::to_string(of) + " " + what + ", ";
    };
    part(copy.objects, input.objects, "objects");
    part(copy.meshes, input.meshes, "meshes");
    part(copy.faces, input.faces, "faces");
    part(copy.materials, input.materials, "materials");
    part(copy.nodes, input.nodes, "nodes");
    if (size != RepairSummary::UNKNOWN)
        text += std::to_string(copySize) + " of " + std::to_string(size) + " bytes";
    else
        text += std::to_string(copySize) + " bytes";
    // An input that had no faces to begin with, such as one of materials alone, gets no such
    // remark.
    if (copy.faces == 0 && input.faces > 0)
        text += "; no face of the input's " + std::to_string(input.faces) + " is left";
    return text;
}
