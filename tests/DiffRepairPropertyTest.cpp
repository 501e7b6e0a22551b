// kivrel-diff held against kivrel-repair over the damaged-file generator: the changes the
// repair's JSON report gives are the changes the diff finds between the input and its copy, and
// the diff finds nothing that one of them does not explain. Each command checks the other.
#include "diff/DiffPrinter.h"
#include "diff/SpoolSink.h"
#include "diff/TreeDiff.h"
#include "reader/ChunkBytes.h"
#include "reader/ChunkReader.h"
#include "repair/RepairReport.h"
#include "repair/RepairSink.h"
#include "tests/support/DamagedFiles.h"
#include "tests/support/RepairRun.h"
#include "tests/support/Samples.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <tuple>


using namespace fixture;
using json = nlohmann::json;

namespace {

// ---- The two runs ----

// The repair's notes as the command's --json lines give them.
class CJsonReport : public CRepairReport {
public:
    void Add(const RepairNote& note) override { m_lines.push_back(json::parse(FormatNoteJson(note))); }
    std::vector<json> m_lines;
};

struct Repaired {
    CRepairSink::Outcome outcome;
    std::vector<json> lines;
    std::string copy;
};

Repaired RepairJson(std::string_view bytes)
{
    CJsonReport report;
    Repaired run;
    run.copy = RepairInto(bytes, report, [&run](const CRepairSink& sink) { run.outcome = sink.GetOutcome(); });
    run.lines = std::move(report.m_lines);
    return run;
}

SpooledWalk SpoolOf(std::string_view bytes, CSpool& spool)
{
    MemoryFile file(bytes);
    std::string reason;
    if (!spool.Open(reason))
        throw std::runtime_error(reason);
    CSpoolSink sink(spool, true);
    CChunkReader().Load(file.Path().c_str(), sink);
    if (!spool.Finish(reason))
        throw std::runtime_error(reason);
    return SpooledWalk{&spool, sink.TopEnd(), sink.TopLast()};
}

std::vector<Change> DiffOf(std::string_view old, std::string_view now)
{
    CSpool a, b;
    const SpooledWalk oldWalk = SpoolOf(old, a), newWalk = SpoolOf(now, b);
    std::vector<Change> changes;
    size_t byPosition = 0;
    if (!CTreeDiff(oldWalk, newWalk, DiffOptions{})
             .Run([&](const Change& change) { changes.push_back(change); },
                  [&](const std::vector<std::string>&, size_t, size_t) { ++byPosition; }))
        throw std::runtime_error("the diff could not read its spools back");
    if (byPosition)
        throw std::runtime_error("a level of a small file was matched by position");
    return changes;
}

// Each chunk of a walk, by its header's offset: its parent's record and the key that tells it
// from its siblings, as the diff pairs them.
struct SiblingKey {
    uint64_t parent;
    uint64_t key;
    bool operator<(const SiblingKey& other) const { return std::tie(parent, key) < std::tie(other.parent, other.key); }
};

void KeysOf(const CSpool& spool, uint64_t from, uint64_t end, uint64_t parent, std::map<int64_t, SiblingKey>& keys)
{
    for (uint64_t at = from; at < end;) {
        RecordHead head;
        if (!spool.Read(at, &head, sizeof head))
            throw std::runtime_error("cannot read the spool back");
        if (head.kind == RECORD_CHUNK) {
            if (head.offset >= 0)
                keys[head.offset] = SiblingKey{parent, head.key};
            KeysOf(spool, head.ChildrenAt(at), head.next, at, keys);
        }
        at = head.next;
    }
}

std::map<int64_t, SiblingKey> SiblingKeysOf(std::string_view bytes)
{
    CSpool spool;
    const SpooledWalk walk = SpoolOf(bytes, spool);
    std::map<int64_t, SiblingKey> keys;
    KeysOf(spool, 0, walk.end, RecordHead::NONE, keys);
    return keys;
}

// ---- What "agree" means ----

// A shape of diff change, as it stands to a repair note at offset O in the input. A note's
// extent is [O, E]: from O to where the header at O says its chunk ends (at least its 6 bytes;
// bytes without a header, at most a header's 6), never past the file's end.
enum Shape : unsigned {
    REMOVED_CHUNK = 1,   // a chunk of the note's id at O, removed
    DIAGNOSTIC_AT = 2,   // a diagnostic of the input at O, gone from the copy
    FILE_END = 4,        // a diagnostic at the input's end, gone, where the extent reaches that end
    DIAGNOSTIC_IN = 8,   // a diagnostic in the extent, gone (an array's own, at its count)
    CHANGED_AT = 16,     // a chunk of the note's id at O, changed; a length field only as the note says
    INSIDE = 32,         // any change at an offset in (O, E], or a note there that the diff shows: what
                         // a container's new length follows from
    REMOVED_IN = 64,     // a sub-chunk in (O, E], removed
    NAME_ADDED = 128,    // a chunk of the note's id added beside a diagnostic at O that is gone: a name
                         // the walk could not read, ended by the repair
    NODE_ADDED = 256,    // a camera's, its target's or a light's node added, for the camera or light at O
};

// One kind of repair change: its action, whether it names a chunk (an id) or bytes without a
// header, the shapes of which the diff must show one at its place, and the shapes it explains.
// Every change line of the report must match one row; every diff change must be explained by a
// shape of a row of some note. A note whose place lies inside a chunk the diff reports removed
// is shown by that removal: the diff reports a removed subtree once, at its top.
struct Row {
    const char* name;
    const char* action;  // a regular expression over the whole action
    bool chunk;
    unsigned shows;
    unsigned explains;
};

const Row g_rows[] = {
    {"a chunk dropped", R"(^(no whole entry: )?dropped(, with all that follows it in its parent \(\d+ bytes? in all\)|; the \d+ bytes? after it in its parent dropped)?$)",
     true, REMOVED_CHUNK | DIAGNOSTIC_AT | FILE_END, REMOVED_CHUNK | DIAGNOSTIC_AT | FILE_END},
    {"bytes without a header dropped (slack, a cut header, trailing bytes)", R"(^dropped$)", false,
     DIAGNOSTIC_AT | FILE_END, DIAGNOSTIC_AT | FILE_END},
    {"a count lowered", R"(^count \d+ lowered to \d+(, length \d+ to \d+)?$)", true, CHANGED_AT,
     CHANGED_AT | DIAGNOSTIC_IN | FILE_END},
    {"a count lowered and the sub-chunks after the entries dropped",
     R"(^count \d+ lowered to \d+(, length \d+ to \d+)?, its sub-chunks dropped$)", true, CHANGED_AT,
     CHANGED_AT | DIAGNOSTIC_IN | FILE_END | REMOVED_IN},
    {"a length mended", R"(^length \d+ to \d+$)", true, CHANGED_AT | INSIDE | FILE_END, CHANGED_AT | FILE_END},
    {"a last face kept past a cut in its flags or its third corner's high byte",
     R"(^(count \d+ lowered to \d+, )?(length \d+ to \d+, )?(its sub-chunks dropped, )?the last face's (flags, cut, set to 0|third corner, cut after its low byte, completed with 0 \(its mesh has \d+ vertices\) and its flags set to 0)$)",
     true, CHANGED_AT, CHANGED_AT | DIAGNOSTIC_IN | FILE_END | REMOVED_IN},
    // The mends of what the checks find in a mesh (the line names the check).
    {"a float that is not finite set to 0", R"(^set to 0$)", true, CHANGED_AT, CHANGED_AT},
    {"faces naming vertices past their mesh dropped", R"(^(those faces )?dropped, count \d+ lowered to \d+$)", true,
     CHANGED_AT, CHANGED_AT},
    {"a material group's entries past its face list or naming dropped faces dropped, the rest renumbered",
     R"(^((those entries dropped|dropped) from the group|the \d+ entr(y|ies) naming (it|them) dropped(, the rest renumbered)?|its face numbers renumbered)(: count \d+ lowered to \d+, length \d+ to \d+)?$)",
     true, CHANGED_AT, CHANGED_AT},
    {"a smoothing list made one word a face",
     R"(^(the words of the dropped faces dropped|padded with 0 \(no group\) for \d+ faces?|the words of the dropped faces dropped, padded with 0 \(no group\) for \d+ faces?)(, length \d+ to \d+)?$)",
     true, CHANGED_AT, CHANGED_AT},
    {"a list of the faces of a face list left with none, dropped", R"(^no face left for it: dropped$)", true, REMOVED_CHUNK,
     REMOVED_CHUNK},
    {"a name cut to what a 64-byte field holds", R"(^cut to its first 63 bytes(, length \d+ to \d+)?$)", true, CHANGED_AT,
     CHANGED_AT},
    {"a node's parent cut where its parents make a cycle", R"(^its parent id set to none \(65535\)$)", true, CHANGED_AT,
     CHANGED_AT},
    {"a name with no 0 cut to what a 64-byte field holds and ended with a 0",
     R"(^cut to its first 63 bytes and ended with a 0, length \d+ to \d+(; the \d+ bytes? after it in its parent dropped)?$)",
     true, NAME_ADDED | CHANGED_AT, NAME_ADDED | DIAGNOSTIC_AT | CHANGED_AT},
    {"a name ended with a 0", R"(^ended with a 0 at #[0-9A-F]+, its last byte given up(; the \d+ bytes? after it in its parent dropped)?$)",
     true, NAME_ADDED | CHANGED_AT, NAME_ADDED | DIAGNOSTIC_AT | CHANGED_AT},
    {"a static node added for a camera or light the keyframer had none for",
     R"(^a (camera node \(id \d+\) at its position and a target node \(id \d+\) at its target|light node \(id \d+\) at its position) added to the keyframer$)",
     true, NODE_ADDED, NODE_ADDED},
};

struct Note {
    std::string text;
    int64_t offset = -1;
    int id = -1;
    const Row* row = nullptr;
    int64_t end = -1;  // of the extent
    std::optional<std::pair<uint32_t, uint32_t>> length;  // the length the action changes, from and to
};

// A report's change line read as a note, or why it is not one the table knows.
std::string ReadNote(const json& line, std::string_view input, Note& note)
{
    note.text = line.value("text", "");
    if (!line.contains("action") || !line["action"].is_string())
        return "a change without an action";
    const std::string action = line["action"];
    note.offset = line.value("offset", int64_t{-1});
    note.id = line.value("id", -1);
    static const std::vector<std::regex> patterns = [] {
        std::vector<std::regex> all;
        for (const Row& row : g_rows)
            all.emplace_back(row.action);
        return all;
    }();
    for (size_t i = 0; i < std::size(g_rows); ++i)
        if (g_rows[i].chunk == (note.id >= 0) && std::regex_match(action, patterns[i]))
            note.row = &g_rows[i];
    if (!note.row)
        return "a change not in the table: " + line.dump();
    if (note.offset < 0)
        return "a change without an offset: " + line.dump();
    const int64_t size = static_cast<int64_t>(input.size());
    int64_t length = 6;
    if (note.id >= 0 && note.offset + 6 <= size)
        length = std::max<int64_t>(6, static_cast<uint32_t>(
                                          ReadLong(reinterpret_cast<const BYTE*>(input.data()) + note.offset + 2)));
    note.end = std::min(size, note.offset + length);
    std::smatch numbers;
    static const std::regex lengthChange(R"(length (\d+) to (\d+))");
    if (std::regex_search(action, numbers, lengthChange))
        note.length = std::make_pair(static_cast<uint32_t>(std::stoull(numbers[1])),
                                     static_cast<uint32_t>(std::stoull(numbers[2])));
    return {};
}

std::vector<std::string> Parent(const Change& change)
{
    return std::vector<std::string>(change.path.begin(), change.path.end() - 1);
}

// The shapes that a diff change has as it stands to a note.
unsigned ShapesOf(const Change& change, const Note& note, const std::vector<Change>& all, int64_t size)
{
    unsigned shapes = 0;
    const ItemSide& old = change.old;
    const bool chunkOfNote = old.chunk && note.id >= 0 && old.id == note.id;
    if (change.kind == Change::REMOVED) {
        if (old.chunk && chunkOfNote && old.offset == note.offset)
            shapes |= REMOVED_CHUNK;
        if (!old.chunk && old.offset == note.offset)
            shapes |= DIAGNOSTIC_AT;
        if (!old.chunk && old.offset == size && note.end == size)
            shapes |= FILE_END;
        if (!old.chunk && old.offset >= note.offset && old.offset <= note.end)
            shapes |= DIAGNOSTIC_IN;
        if (old.chunk && old.offset > note.offset && old.offset <= note.end)
            shapes |= REMOVED_IN;
    }
    if (change.kind == Change::CHANGED && chunkOfNote && old.offset == note.offset) {
        bool lengthAsSaid = true;
        for (const FieldChange& field : change.fields)
            if (field.field == "length")
                lengthAsSaid = note.length && static_cast<uint32_t>(std::stoll(field.old.text)) == note.length->first &&
                               static_cast<uint32_t>(std::stoll(field.now.text)) == note.length->second;
        if (lengthAsSaid)
            shapes |= CHANGED_AT;
    }
    if (change.kind != Change::ADDED && old.offset > note.offset && old.offset <= note.end)
        shapes |= INSIDE;
    // A node added to a keyframer is what that keyframer's new length follows from.
    if (change.kind == Change::ADDED && change.now.chunk && note.id == 0xB000 && change.path.size() >= 2 &&
        change.path[change.path.size() - 2].rfind("KEY_FRAMER", 0) == 0)
        shapes |= INSIDE;
    // A camera gets a camera node and its target's, a light a light node.
    if (change.kind == Change::ADDED && change.now.chunk &&
        ((note.id == 0x4700 && (change.now.id == 0xB003 || change.now.id == 0xB004)) ||
         (note.id == 0x4600 && change.now.id == 0xB005)))
        shapes |= NODE_ADDED;
    if (change.kind == Change::ADDED && change.now.chunk && note.id >= 0 && change.now.id == note.id)
        for (const Change& gone : all)
            if (gone.kind == Change::REMOVED && !gone.old.chunk && gone.old.offset == note.offset &&
                Parent(gone) == Parent(change))
                shapes |= NAME_ADDED;
    return shapes;
}

std::string Describe(const Change& change)
{
    std::ostringstream text;
    const ItemSide& side = change.kind == Change::ADDED ? change.now : change.old;
    text << (change.kind == Change::ADDED ? "  new #" : "  old #") << std::hex << std::uppercase << side.offset
         << std::dec << ' ' << ChangeKindName(change.kind) << ' ' << PathText(change.path);
    for (const FieldChange& field : change.fields)
        text << " {" << field.field << ": " << field.old.text << " -> " << field.now.text << '}';
    return text.str();
}

// Empty when the repair's report and the diff of the input against the copy agree, else where
// they do not, with both commands' words.
std::string CrossCheck(std::string_view input, const Repaired& run, const std::vector<Change>& diffChanges)
{
    const int64_t size = static_cast<int64_t>(input.size());
    std::vector<Note> notes;
    std::string faults;
    for (const json& line : run.lines) {
        const std::string kind = line.value("kind", "");
        if (kind == "warning")
            continue;
        if (kind != "change") {
            faults += "a report line of an unknown kind: " + line.dump() + "\n";
            continue;
        }
        Note note;
        if (const std::string why = ReadNote(line, input, note); !why.empty())
            faults += why + "\n";
        else
            notes.push_back(note);
    }
    if (!faults.empty())
        return faults;
    // Two lines of one chunk may each change its length, one after the other, or one mend what
    // it holds and the next give its new length: the diff sees the first's from and the last's to.
    for (Note& note : notes) {
        std::optional<std::pair<uint32_t, uint32_t>> whole;
        for (const Note& other : notes) {
            if (!other.length || other.offset != note.offset || other.id != note.id)
                continue;
            if (!whole)
                whole = other.length;
            else if (whole->second == other.length->first)
                whole->second = other.length->second;
        }
        if (whole)
            note.length = whole;
    }

    // Each note shown by a change of the diff, each change explained by a note, but for the
    // notes and changes held.
    const auto Agree = [&](const std::set<int64_t>& heldNotes, const std::set<size_t>& heldChanges) {
        std::string unmet;
        // The diff pairs a removed chunk with an added one of the same id in the same place, as one
        // chunk changed (a rename). Where the repair dropped the old one and none of its notes
        // changed it, the pair stands for the removal and the addition.
        std::vector<Change> changes;
        for (size_t i = 0; i < diffChanges.size(); ++i) {
            if (heldChanges.count(i))
                continue;
            const Change& change = diffChanges[i];
            bool dropped = false, changedAsSaid = false;
            for (const Note& note : notes) {
                const unsigned shapes = ShapesOf(change, note, diffChanges, size);
                changedAsSaid |= (shapes & CHANGED_AT) && (note.row->explains & CHANGED_AT);
                dropped |= change.kind == Change::CHANGED && (note.row->shows & REMOVED_CHUNK) && note.offset == change.old.offset &&
                           change.old.chunk && change.old.id == note.id;
            }
            if (!dropped || changedAsSaid) {
                changes.push_back(change);
                continue;
            }
            Change removed = change, added = change;
            removed.kind = Change::REMOVED;
            removed.now = ItemSide();
            removed.fields.clear();
            added.kind = Change::ADDED;
            added.old = ItemSide();
            added.fields.clear();
            changes.push_back(removed);
            changes.push_back(added);
        }

        // Inner notes first: a container's length is shown by what is shown inside it.
        std::stable_sort(notes.begin(), notes.end(),
                         [](const Note& a, const Note& b) { return a.end - a.offset < b.end - b.offset; });
        std::vector<bool> explained(changes.size(), false);
        std::vector<int64_t> shownAt;
        for (const Note& note : notes) {
            bool shown = note.id >= 0 && heldNotes.count(note.offset) && (note.row->shows & (CHANGED_AT | REMOVED_CHUNK));
            if (note.row->shows & INSIDE)
                for (int64_t at : shownAt)
                    shown |= at > note.offset && at <= note.end;
            for (size_t i = 0; i < changes.size(); ++i) {
                const unsigned shapes = ShapesOf(changes[i], note, changes, size);
                shown |= (shapes & note.row->shows) != 0;
                if (shapes & note.row->explains)
                    explained[i] = true;
                // Inside a chunk the diff removed whole.
                const ItemSide& old = changes[i].old;
                shown |= changes[i].kind == Change::REMOVED && old.chunk && note.offset > old.offset &&
                         note.offset < old.offset + static_cast<int64_t>(static_cast<uint32_t>(old.size));
            }
            if (shown)
                shownAt.push_back(note.offset);
            else
                unmet += "the diff shows no change for the repair's \"" + note.text + "\" (" + note.row->name + ")\n";
        }
        for (size_t i = 0; i < changes.size(); ++i)
            if (!explained[i])
                unmet += "no change of the repair's explains the diff's" + Describe(changes[i]) + "\n";
        return unmet;
    };

    // Siblings of one key that the repair changed or dropped two or more of can come out alike:
    // a group renumbered into what a sibling held, a sibling emptied into what another, dropped,
    // held. The diff pairs the alike ones, the repair speaks of each as it was, and both are true.
    // Where the notes and changes do not agree one by one, such siblings are held as one: they
    // agree when the copy's siblings have the lengths the repair gave them, in whatever order,
    // as many fewer as the repair dropped.
    faults = Agree({}, {});
    if (faults.empty())
        return faults;
    std::set<int64_t> heldNotes;
    std::set<size_t> heldChanges;
    const std::map<int64_t, SiblingKey> keys = SiblingKeysOf(input);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(input.data());
    std::map<SiblingKey, std::set<int64_t>> noted;
    for (const Note& note : notes)
        if (note.id >= 0 && (note.row->shows & (CHANGED_AT | REMOVED_CHUNK)))
            if (const auto key = keys.find(note.offset); key != keys.end())
                noted[key->second].insert(note.offset);
    for (const auto& [key, offsets] : noted) {
        if (offsets.size() < 2)
            continue;
        std::vector<int64_t> siblings;
        for (const auto& [offset, itsKey] : keys)
            if (!(itsKey < key) && !(key < itsKey))
                siblings.push_back(offset);
        std::vector<uint32_t> repaired, copied;
        for (int64_t offset : siblings) {
            bool dropped = false;
            uint32_t length = static_cast<uint32_t>(ReadLong(bytes + offset + 2));
            for (const Note& note : notes)
                if (note.offset == offset && note.id >= 0) {
                    dropped |= (note.row->shows & REMOVED_CHUNK) != 0;
                    if (note.length)
                        length = note.length->second;
                }
            if (!dropped)
                repaired.push_back(length);
        }
        std::vector<size_t> ofThem;
        for (size_t i = 0; i < diffChanges.size(); ++i) {
            const ItemSide& old = diffChanges[i].old;
            if (diffChanges[i].kind != Change::ADDED && old.chunk &&
                std::find(siblings.begin(), siblings.end(), old.offset) != siblings.end())
                ofThem.push_back(i);
        }
        if (ofThem.empty())
            continue;
        const Change& first = diffChanges[ofThem.front()];
        for (size_t i = 0; i < diffChanges.size(); ++i)
            if (diffChanges[i].kind == Change::ADDED && diffChanges[i].now.chunk && Parent(diffChanges[i]) == Parent(first) &&
                diffChanges[i].path.back() == first.path.back())
                ofThem.push_back(i);
        for (int64_t offset : siblings) {
            const auto change = std::find_if(ofThem.begin(), ofThem.end(), [&](size_t i) {
                return diffChanges[i].kind != Change::ADDED && diffChanges[i].old.offset == offset;
            });
            if (change == ofThem.end())
                copied.push_back(static_cast<uint32_t>(ReadLong(bytes + offset + 2)));
            else if (diffChanges[*change].kind != Change::REMOVED)
                copied.push_back(static_cast<uint32_t>(diffChanges[*change].now.size));
        }
        for (size_t i : ofThem)
            if (diffChanges[i].kind == Change::ADDED)
                copied.push_back(static_cast<uint32_t>(diffChanges[i].now.size));
        std::sort(repaired.begin(), repaired.end());
        std::sort(copied.begin(), copied.end());
        if (repaired != copied)
            continue;
        heldNotes.insert(siblings.begin(), siblings.end());
        heldChanges.insert(ofThem.begin(), ofThem.end());
    }
    if (!heldNotes.empty())
        faults = Agree(heldNotes, heldChanges);

    if (faults.empty())
        return faults;
    std::string said = faults + "the repair said:\n";
    for (const json& line : run.lines)
        said += "  " + line.value("text", "") + "\n";
    said += "the diff said:\n";
    for (const Change& change : diffChanges)
        said += Describe(change) + "\n";
    return said;
}

// The weighing's mends set a chunk's length field and walk again: "#O [id] NAME: length L is too
// small (big) for its N sound children: set to M". The file they leave is the input with each
// such field set, and the rest of the report is of that file; an offset of theirs that holds no
// header of their id and length L, or a change past the file, is a fault of the report's.
std::string WithLengthsSet(std::string_view input, Repaired& run, Bytes& weighed)
{
    static const std::regex mend(R"(^length (\d+) is too (small|big) for its \d+ .*$)");
    static const std::regex set(R"(^set to (\d+)$)");
    weighed.assign(input.data(), input.size());
    std::vector<json> rest;
    for (json& line : run.lines) {
        std::smatch from, to;
        const std::string reason = line.value("reason", ""), action = line.value("action", "");
        if (line.value("kind", "") != "change" || !std::regex_match(reason, from, mend) ||
            !std::regex_match(action, to, set)) {
            rest.push_back(std::move(line));
            continue;
        }
        const int64_t at = line.value("offset", int64_t{-1});
        if (at < 0 || at + 6 > static_cast<int64_t>(weighed.size()))
            return "a weighed length outside the file: " + line.dump();
        BYTE* header = reinterpret_cast<BYTE*>(weighed.data()) + at;
        if (ReadWord(header) != line.value("id", -1) || ReadLong(header + 2) != static_cast<LONG>(std::stoll(from[1])))
            return "a weighed length that is not the one the header holds: " + line.dump();
        const uint32_t length = static_cast<uint32_t>(std::stoull(to[1]));
        for (int i = 0; i < 4; ++i)
            header[2 + i] = static_cast<BYTE>(length >> (8 * i));
    }
    run.lines = std::move(rest);
    return {};
}

// ---- The property ----

// The repair's report held against the diff of the file (the lengths it weighed set in it) and
// its copy: empty when they agree.
std::string Agreement(std::string_view file, Repaired& run)
{
    Bytes weighed;
    const std::string fault = WithLengthsSet(file, run, weighed);
    return fault.empty() ? CrossCheck(weighed, run, DiffOf(weighed, run.copy)) : fault;
}

constexpr unsigned FILES = 2000;

TEST(DiffRepairProperty, DiffOfACopyIsWhatTheRepairReported)
{
    int repaired = 0, sound = 0, failures = 0;
    for (unsigned seed = 1; seed <= FILES && failures < 5; ++seed) {
        const Bytes file = CDamagedFiles(seed).File();
        Repaired run = RepairJson(file);
        if (run.outcome != CRepairSink::REPAIRED && run.outcome != CRepairSink::SOUND)
            continue;
        (run.outcome == CRepairSink::SOUND ? sound : repaired) += 1;
        if (const std::string fault = Agreement(file, run); !fault.empty()) {
            ++failures;
            ADD_FAILURE() << "seed " << seed << ":\n" << fault;
        }
    }
    EXPECT_GT(repaired, 1000);
    EXPECT_GT(sound, 100);
}

// The sample scene's camera and light have no node in its keyframer: the repair adds them, and
// the diff shows those nodes added and the keyframer and root longer, nothing else.
TEST(DiffRepairProperty, NodesAddedForTheSceneCameraAndLight)
{
    const Bytes file = SampleScene();
    Repaired run = RepairJson(file);
    ASSERT_EQ(run.outcome, CRepairSink::REPAIRED);
    EXPECT_EQ(Agreement(file, run), "");
}

// The generator's scenes: sound structure, faults that the checks find in the meshes and
// materials, which the repair mends (faces dropped, groups renumbered, smoothing lists made a
// word a face, floats set to 0).
TEST(DiffRepairProperty, DiffOfAMendedSceneIsWhatTheRepairReported)
{
    int repaired = 0, failures = 0;
    for (unsigned seed = 1; seed <= 1000 && failures < 5; ++seed) {
        const Bytes file = CDamagedFiles(seed).SceneFile();
        Repaired run = RepairJson(file);
        if (run.outcome != CRepairSink::REPAIRED && run.outcome != CRepairSink::SOUND)
            continue;
        repaired += run.outcome == CRepairSink::REPAIRED;
        if (const std::string fault = Agreement(file, run); !fault.empty()) {
            ++failures;
            ADD_FAILURE() << "seed " << seed << ":\n" << fault;
        }
    }
    EXPECT_GT(repaired, 300);
}

} // namespace
