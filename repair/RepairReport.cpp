#include "repair/RepairReport.h"

#include "text/Escape.h"

#include <cstdio>

std::string FormatNote(const RepairNote& note)
{
    std::string line;
    if (note.offset != RepairNote::NO_OFFSET) {
        AppendOffset(line, static_cast<uint64_t>(note.offset));
        if (note.id != RepairNote::NO_ID) {
            char id[16];
            std::snprintf(id, sizeof id, " [%x] ", note.id);
            line += id;
            line += note.name;
        }
        line += ": ";
    }
    if (note.kind == RepairNote::WARNING)
        line += "warning: ";
    line += note.reason;
    if (!note.action.empty()) {
        line += ": ";
        line += note.action;
    }
    return line;
}

namespace {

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
    if (note.id != RepairNote::NO_ID) {
        out += ", \"id\": " + std::to_string(note.id) + ", \"name\": ";
        AppendJsonAnsi(out, note.name);
    }
    out += ", \"reason\": ";
    AppendJsonAnsi(out, note.reason);
    if (note.kind == RepairNote::CHANGE) {
        out += ", \"action\": ";
        AppendJsonAnsi(out, note.action);
    }
    out += ", \"text\": ";
    AppendJsonAnsi(out, FormatNote(note));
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
    if (summary.size != RepairSummary::UNKNOWN)
        line += ", \"size\": " + std::to_string(summary.size);
    if (summary.copySize != RepairSummary::UNKNOWN)
        line += ", \"copy_size\": " + std::to_string(summary.copySize);
    if (!summary.error.empty()) {
        line += ", \"error\": ";
        AppendJsonUtf8(line, summary.error);
    }
    return line + "}";
}
