// What the repair tells its user: one note per change, and warnings of what it leaves alone
// that importers trip on. The sink hands each note on as it is found; a report prints it
// (text on standard error, JSON Lines on standard output) or, in tests, keeps it.
#pragma once

#include "platform/core/WinTypes.h"

#include <string>
#include <string_view>

struct RepairNote {
    enum Kind { CHANGE, WARNING };
    static constexpr LONGLONG NO_OFFSET = -1;
    static constexpr int NO_ID = -1;
    Kind kind = CHANGE;
    LONGLONG offset = NO_OFFSET;  // in the input: where the chunk, or the bytes, begin
    int id = NO_ID;               // the chunk's id, when a header stands there
    LPCTSTR name = nullptr;       // the vocabulary's name of that id
    std::string reason;           // what is wrong: "cut by the file's end"
    std::string action;           // what the repair did: "count 32 lowered to 18, length 264 to 150"
};

// "#12F3 [4140] TRI_MAPPINGCOORS: cut by the file's end: count 32 lowered to 18, length 264 to
// 150"; a warning has "warning: " before its reason and no action.
std::string FormatNote(const RepairNote& note);
// The note as one JSON object, without a line end.
std::string FormatNoteJson(const RepairNote& note);
// A JSON string of text, UTF-8, with control characters and bytes that are not UTF-8 escaped.
void AppendJsonString(std::string& out, std::string_view text);

class CRepairReport {
public:
    virtual ~CRepairReport() = default;
    virtual void Add(const RepairNote& note) = 0;
};
