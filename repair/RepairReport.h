// What the repair tells its user: one note per change, and warnings of what it leaves alone
// that importers trip on, then a summary of the run. The sink hands each note on as it is
// found; a report prints it (text on standard error, JSON Lines on standard output) or, in
// tests, keeps it. Texts are escaped by the commands' one text module (text/Escape.h).
#pragma once

#include "platform/core/WinTypes.h"

#include <string>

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
    // The object, material or keyframer node the note concerns, by its stored name (cut to a bounded length,
    // with "..."): the chunk itself when own, else the chunk lies inside it.
    enum Owner { NO_OWNER, OBJECT, MATERIAL, NODE };
    Owner owner = NO_OWNER;
    std::string ownerName;
    bool own = false;
    std::string held;  // what a dropped container held: TRI_MATERIAL "Brick" and TRI_SMOOTH
    // The id of the check whose fault the note mends or, for a finding on the copy, reports
    // ("face-vertex"); nullptr for none.
    LPCTSTR check = nullptr;
    // A finding of the checks on the copy: where it lies in the copy (offset is NO_OFFSET then).
    LONGLONG copyOffset = NO_OFFSET;
    // The line says the action before the reason ("id 4160 restored to 4120: its body is a face
    // list of 300 faces"), where what was done is what the reader wants first.
    bool actionFirst = false;
    // The reason is UTF-8 as a terminal shows it (a finding's message), not bytes of the ANSI
    // code page: so is the note's whole line then.
    bool utf8 = false;
};

// What a file holds, as the walk read it, or what its copy holds.
struct RepairHoldings {
    LONGLONG objects = 0;
    LONGLONG meshes = 0;
    LONGLONG faces = 0;  // faces whose bytes are there
    // The input's: the faces its face lists' counts declare, whole or not.
    LONGLONG declaredFaces = 0;
    LONGLONG materials = 0;
    LONGLONG nodes = 0;
};
// "the copy holds 1 of 2 objects, 1 of 2 meshes, 12 of 24 faces, 0 of 1 materials, 0 of 0
// nodes, 300 of 600 bytes", and where the copy holds no face of an input that had some, "; no
// face of the input's 24 is left". The input's faces are those its face lists declare, and
// where the copy keeps fewer than the input holds whole, the whole ones are said too: "12 of
// 388 faces (15 whole in the input)". Where the copy holds more nodes than the input (the repair
// added some), "3 nodes (the input's 1 and 2 added)", and a copy larger than the input "232
// bytes (the input's 96)".
std::string FormatHoldings(const RepairHoldings& copy, const RepairHoldings& input, LONGLONG copySize, LONGLONG size);

// "#12F3 [4140] TRI_MAPPINGCOORS: cut by the file's end: count 32 lowered to 18, length 264 to
// 150"; a warning has "warning: " before its reason and no action; a note of a check ends with
// its id, " [face-vertex]", and a finding on the copy begins "the copy's #1A2: ". Bytes of the
// ANSI code page, as the reader's texts are.
std::string FormatNote(const RepairNote& note);
// The note as one JSON object, without a line end.
std::string FormatNoteJson(const RepairNote& note);

// What became of FILE: the report's last line.
struct RepairSummary {
    static constexpr LONGLONG UNKNOWN = -1;
    std::string file;    // as given; empty when none was
    std::string out;     // where the copy went; empty when nothing was written
    int status = 0;      // the exit status
    int changes = 0;
    int warnings = 0;
    LONGLONG size = UNKNOWN;      // FILE's size, where it is known
    long long modified = -1;      // FILE's modification time (ns), in a run over many files
    LONGLONG copySize = UNKNOWN;  // the copy's, written or not
    std::string error;   // why the run failed, a message of bytes meant as UTF-8
    bool counted = false;  // the holdings below were counted: the walk went through
    RepairHoldings copyHolds;
    RepairHoldings inputHolds;
};
std::string FormatSummaryJson(const RepairSummary& summary);

class CRepairReport {
public:
    virtual ~CRepairReport() = default;
    virtual void Add(const RepairNote& note) = 0;
};
