#include "diff/TreeDiff.h"

#include "diff/Align.h"
#include "diff/Holdings.h"
#include "diff/Record.h"
#include "diff/SpoolSink.h"
#include "diff/ValueCompare.h"
#include "diff/ValueEncoding.h"
#include "reader/ChunkVocabulary.h"
#include "text/Escape.h"
#include "text/NameCut.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_map>

// A level being reported: the siblings' records still to look at (those of the ops alone).
struct CTreeDiff::Level {
    std::vector<AlignOp> ops;
    std::vector<uint64_t> oldAt;  // the record of each op's old side (0 where none)
    std::vector<uint64_t> newAt;
    size_t next = 0;
    // The pair whose children these are was renamed, said on its own line: its name chunk's
    // change would say it twice.
    bool renamed = false;
    // The pair is a mesh whose geometry is the other's, reindexed or turned, said on its own
    // line: its vertices' and faces' changes, element by element, would bury it.
    bool sameGeometry = false;
};

namespace {

// The siblings of a level: the records from at to end, a head each.
bool ReadLevel(CSpoolCursor& cursor, uint64_t at, uint64_t end, std::vector<Sibling>& out)
{
    out.clear();
    while (at < end) {
        RecordHead head;
        cursor.Seek(at);
        // A record must end after it starts; without this test a damaged head could keep the loop
        // in one place for ever.
        if (!cursor.Get(head) || head.next <= at)
            return false;
        out.push_back({head.key, head.digest, at, head.id, head.kind == RECORD_CHUNK});
        at = head.next;
    }
    return true;
}

// Narrows both levels to what lies between their common start and their common end, read head
// by head, so that only the siblings that differ are ever held: a level of millions that differs
// in one place costs a few.
bool TrimLevels(CSpoolCursor& a, LevelSpan& old, CSpoolCursor& b, LevelSpan& now)
{
    // For example, old A B C D against new A X C D leaves B on one side and X on the other.
    RecordHead ha, hb;
    auto same = [&] { return ha.key == hb.key && ha.digest == hb.digest; };
    while (old.first < old.end && now.first < now.end) {
        a.Seek(old.first);
        b.Seek(now.first);
        if (!a.Get(ha) || !b.Get(hb) || ha.next <= old.first || hb.next <= now.first)
            return false;
        if (!same())
            break;
        old.first = ha.next;
        now.first = hb.next;
    }
    // One side is used up, so whatever the other still has was added or removed, and there is
    // nothing to match from the end.
    if (old.first >= old.end || now.first >= now.end)
        return true;
    // From the end: the last records, back while they match, never into the common start.
    while (old.last != RecordHead::NONE && now.last != RecordHead::NONE && old.last >= old.first &&
           now.last >= now.first) {
        a.Seek(old.last);
        b.Seek(now.last);
        if (!a.Get(ha) || !b.Get(hb))
            return false;
        if (!same())
            break;
        // The end moves to the start of the matched record, which leaves that record out of the
        // span.
        old.end = old.last;
        now.end = now.last;
        old.last = ha.prev;
        now.last = hb.prev;
    }
    return true;
}

bool ReadHead(const CSpool& spool, uint64_t at, RecordHead& head)
{
    return spool.Read(at, &head, sizeof head);
}

// What a chunk holds, to weigh it against others of its key: its first SCORED_CHILDREN
// children, what it holds of its own (its stored name, detail line and values, their first
// SCORED_BYTES) and its length field.
constexpr size_t SCORED_CHILDREN = 256;
constexpr uint64_t SCORED_BYTES = 4096;
struct SiblingHolds {
    std::vector<Sibling> children;
    std::string own;
    int64_t size = 0;
};
void ReadHolds(CSpoolCursor& cursor, uint64_t at, SiblingHolds& out)
{
    out.children.clear();
    out.own.clear();
    out.size = 0;
    RecordHead head;
    cursor.Seek(at);
    if (!cursor.Get(head) || head.kind != RECORD_CHUNK)
        return;
    out.size = head.size;
    const uint64_t ownAt = at + sizeof head + head.textLen;
    out.own.resize(static_cast<size_t>(std::min(head.ChildrenAt(at) - ownAt, SCORED_BYTES)));
    cursor.Seek(ownAt);
    if (!cursor.Read(out.own.data(), out.own.size()))
        out.own.clear();
    for (uint64_t child = head.ChildrenAt(at); child < head.next && out.children.size() < SCORED_CHILDREN;) {
        RecordHead item;
        cursor.Seek(child);
        if (!cursor.Get(item) || item.next <= child)
            return;
        out.children.push_back({item.key, item.digest, child, item.id, item.kind == RECORD_CHUNK});
        child = item.next;
    }
}

// What two chunks' children have in common: twice the children alike in all they hold, once
// those alike in key alone.
uint64_t CommonChildren(std::vector<Sibling>& a, std::vector<Sibling>& b)
{
    uint64_t common = 0;
    for (const bool whole : {true, false}) {
        auto value = [whole](const Sibling& s) { return whole ? s.digest : s.key; };
        auto less = [&](const Sibling& x, const Sibling& y) { return value(x) < value(y); };
        std::sort(a.begin(), a.end(), less);
        std::sort(b.begin(), b.end(), less);
        for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
            if (value(a[i]) < value(b[j]))
                ++i;
            else if (value(b[j]) < value(a[i]))
                ++j;
            else {
                common += whole ? 2 : 1;
                // Both sides move on, so that duplicates pair one to one: two equal children
                // against a single one count once.
                ++i;
                ++j;
            }
        }
    }
    return common;
}

// Reads at most limit bytes, so callers keep the full length beside the text to tell whether it
// was cut. A failed read gives an empty text.
std::string ReadText(const CSpool& spool, uint64_t at, uint64_t length, uint64_t limit = 4096)
{
    std::string text(static_cast<size_t>(std::min(length, limit)), '\0');
    if (!spool.Read(at, text.data(), text.size()))
        text.clear();
    return text;
}

ItemSide Side(const CSpool& spool, uint64_t at, const RecordHead& head)
{
    ItemSide side;
    side.present = true;
    side.chunk = head.kind == RECORD_CHUNK;
    side.id = head.id;
    side.name = ReadText(spool, at + sizeof head, head.textLen);
    side.keyName = head.ShownKeyName();
    side.hasKeyName = side.chunk && head.key != 0 && (head.keyNameLen || (head.flags & RecordHead::NAMED));
    if (!side.chunk)
        side.reason = ReadText(spool, at + sizeof head + head.textLen, head.nameLen);
    side.offset = head.offset;
    side.size = head.size;
    return side;
}

// A name as every name is shown, cut alike in text and in JSON.
ShownValue Quoted(const std::string& text, uint64_t length)
{
    ShownValue shown;
    const std::string cut = CutName(text, length);
    shown.text = '"' + cut + '"';
    AppendJsonAnsi(shown.json, cut);
    return shown;
}

void AddText(std::vector<FieldChange>& fields, const char* field, const CSpool& oldSpool, uint64_t oldAt,
             uint64_t oldLength, const CSpool& newSpool, uint64_t newAt, uint64_t newLength, bool normalise = false)
{
    const std::string a = ReadText(oldSpool, oldAt, oldLength), b = ReadText(newSpool, newAt, newLength);
    // The lengths are compared as well, since two long texts can be alike in the part read and
    // still differ in length. With normalise, offsets are ignored in the comparison but still
    // shown.
    if (normalise ? WithoutOffsets(a) == WithoutOffsets(b) : (a == b && oldLength == newLength))
        return;
    FieldChange change;
    change.field = field;
    change.old = Quoted(a, oldLength);
    change.now = Quoted(b, newLength);
    fields.push_back(change);
}

ShownValue Number(int64_t value)
{
    return ShownValue{std::to_string(value), std::to_string(value)};
}

} // namespace

CTreeDiff::CTreeDiff(const SpooledWalk& old, const SpooledWalk& now, const DiffOptions& options)
    : m_old(old), m_new(now), m_options(options), m_oldCursor(std::make_unique<CSpoolCursor>(*old.spool, 0)),
      m_newCursor(std::make_unique<CSpoolCursor>(*now.spool, 0))
{
}

CTreeDiff::~CTreeDiff() = default;

bool CTreeDiff::Run(const ChangeHandler& report, const NoticeHandler& notice)
{
    m_report = &report;
    m_notice = &notice;
    m_levels.clear();
    m_path.clear();
    if (!OpenLevel({0, m_old.end, m_old.last}, {0, m_new.end, m_new.last}))
        return false;
    while (!m_levels.empty()) {
        Level& level = m_levels.back();
        if (level.next < level.ops.size()) {
            if (!Step(level))
                return false;
            continue;
        }
        m_levels.pop_back();
        if (!m_path.empty())
            m_path.pop_back();
    }
    return true;
}

bool CTreeDiff::OpenLevel(LevelSpan oldSpan, LevelSpan newSpan)
{
    std::vector<Sibling> oldList, newList;
    if (!TrimLevels(*m_oldCursor, oldSpan, *m_newCursor, newSpan) ||
        !ReadLevel(*m_oldCursor, oldSpan.first, oldSpan.end, oldList) ||
        !ReadLevel(*m_newCursor, newSpan.first, newSpan.end, newList))
        return false;
    // Alike by the children they share, then by what they hold of their own, then by how
    // close their lengths are.
    SiblingHolds a, b;
    std::unordered_map<uint32_t, Holdings> oldHoldings, newHoldings;
    Alignment alignment = Align(oldList, newList, [&](uint32_t oldIndex, uint32_t newIndex) {
        ReadHolds(*m_oldCursor, oldList[oldIndex].at, a);
        ReadHolds(*m_newCursor, newList[newIndex].at, b);
        const uint64_t apart = static_cast<uint64_t>(a.size > b.size ? a.size - b.size : b.size - a.size);
        return (CommonChildren(a.children, b.children) << 34) | (uint64_t{a.own == b.own} << 33) |
               (UINT32_MAX * uint64_t{2} - apart);
    },
    [&](uint32_t oldIndex, uint32_t newIndex) -> uint64_t {
        if (!PairsByHoldings(oldList[oldIndex].id))
            return 0;
        // Each item's holdings read once for all it is weighed against.
        auto holdings = [](std::unordered_map<uint32_t, Holdings>& cache, const CSpool& spool, uint32_t index,
                           uint64_t at) -> const Holdings& {
            auto found = cache.find(index);
            if (found == cache.end()) {
                found = cache.emplace(index, Holdings()).first;
                ReadHoldings(spool, at, found->second);
            }
            return found->second;
        };
        return HoldingsScore(holdings(oldHoldings, *m_old.spool, oldIndex, oldList[oldIndex].at),
                             holdings(newHoldings, *m_new.spool, newIndex, newList[newIndex].at));
    });
    if (alignment.byPosition)
        (*m_notice)(m_path, oldList.size(), newList.size());
    Level level;
    level.ops = std::move(alignment.ops);
    level.oldAt.reserve(level.ops.size());
    level.newAt.reserve(level.ops.size());
    for (const AlignOp& op : level.ops) {
        level.oldAt.push_back(op.kind == AlignOp::ADDED ? 0 : oldList[op.old].at);
        level.newAt.push_back(op.kind == AlignOp::REMOVED ? 0 : newList[op.now].at);
    }
    m_levels.push_back(std::move(level));
    return true;
}

void CTreeDiff::Report(Change& change, const ItemSide& shown)
{
    change.path.reserve(m_path.size() + 1);
    change.path.assign(m_path.begin(), m_path.end());
    change.path.push_back(PathPart(shown));
    (*m_report)(change);
}

bool CTreeDiff::Step(Level& level)
{
    const CSpool& oldSpool = *m_old.spool;
    const CSpool& newSpool = *m_new.spool;
    const size_t index = level.next++;
    const AlignOp op = level.ops[index];
    const uint64_t oldAt = level.oldAt[index], newAt = level.newAt[index];
    RecordHead oldHead{}, newHead{};
    if (op.kind != AlignOp::ADDED && !ReadHead(oldSpool, oldAt, oldHead))
        return false;
    if (op.kind != AlignOp::REMOVED && !ReadHead(newSpool, newAt, newHead))
        return false;

    Change change;
    if (op.kind != AlignOp::ADDED)
        change.old = Side(oldSpool, oldAt, oldHead);
    if (op.kind != AlignOp::REMOVED)
        change.now = Side(newSpool, newAt, newHead);
    if (op.kind == AlignOp::ADDED || op.kind == AlignOp::REMOVED) {
        change.kind = op.kind == AlignOp::ADDED ? Change::ADDED : Change::REMOVED;
        Report(change, op.kind == AlignOp::REMOVED ? change.old : change.now);
        return true;
    }
    if (oldHead.kind == RECORD_CHUNK && newHead.kind == RECORD_CHUNK && EncodingAffinity(oldHead.id, newHead.id)) {
        // A value in another encoding: one change, the encodings and whether the value is the same.
        change.kind = Change::CHANGED;
        CompareEncodings(oldHead.id, {&oldSpool, oldHead.ValuesAt(oldAt), static_cast<uint64_t>(oldHead.valuesLen)},
                         newHead.id, {&newSpool, newHead.ValuesAt(newAt), static_cast<uint64_t>(newHead.valuesLen)},
                         m_options.tolerance, change.fields);
        Report(change, change.now);
        return true;
    }
    if (oldHead.kind != newHead.kind || oldHead.id != newHead.id) {
        // Matched by position alone: two different items.
        Change removed;
        removed.kind = Change::REMOVED;
        removed.old = change.old;
        Report(removed, removed.old);
        Change added;
        added.kind = Change::ADDED;
        added.now = change.now;
        Report(added, added.now);
        return true;
    }
    change.kind = op.kind == AlignOp::MOVED ? Change::MOVED : Change::CHANGED;
    // Paired under another name (by what it holds, or in its place): a material or a node,
    // named by a chunk inside, is said renamed where it stands.
    const bool renamed = oldHead.kind == RECORD_CHUNK && oldHead.key != newHead.key && change.old.hasKeyName &&
                         change.now.hasKeyName && !(oldHead.flags & RecordHead::NAMED);
    if (renamed) {
        FieldChange name;
        name.field = "renamed";
        name.old = Quoted(change.old.keyName, change.old.keyName.size());
        name.now = Quoted(change.now.keyName, change.now.keyName.size());
        change.fields.push_back(name);
    }
    CompareOwn(oldAt, oldHead, newAt, newHead, change.fields);
    if (level.renamed && (oldHead.id == ChunkId::MAT_NAME || oldHead.id == ChunkId::OBJ_PARAM))
        std::erase_if(change.fields, [](const FieldChange& field) {
            return field.field == "stored name" || field.field == "length" || field.field == "name";
        });
    if (level.sameGeometry && (oldHead.id == ChunkId::TRI_VERTEXLIST || oldHead.id == ChunkId::TRI_FACELIST))
        std::erase_if(change.fields, [](const FieldChange& field) {
            return field.field == "vertices" || field.field == "faces" || field.field == "count" ||
                   field.field == "detail" || field.field == "length";
        });
    const bool sameGeometry = oldHead.kind == RECORD_CHUNK && oldHead.id == ChunkId::OBJ_TRIMESH &&
                              oldHead.digest != newHead.digest && m_options.values &&
                              CompareGeometry(oldAt, newAt, change.fields);
    if (!change.fields.empty() || change.kind == Change::MOVED)
        Report(change, change.now);
    if (oldHead.kind == RECORD_CHUNK && oldHead.digest != newHead.digest) {
        m_path.push_back(PathPart(change.now));
        if (!OpenLevel({oldHead.ChildrenAt(oldAt), oldHead.next, oldHead.lastChild},
                       {newHead.ChildrenAt(newAt), newHead.next, newHead.lastChild}))
            return false;
        m_levels.back().renamed = renamed;
        m_levels.back().sameGeometry = sameGeometry;
    }
    return true;
}

bool CTreeDiff::CompareGeometry(uint64_t oldAt, uint64_t newAt, std::vector<FieldChange>& fields) const
{
    MeshGeometry a, b;
    std::vector<MeshPoint> corners, newCorners;
    if (!ReadMeshGeometry(*m_old.spool, oldAt, a, &corners) || !ReadMeshGeometry(*m_new.spool, newAt, b, &newCorners) ||
        !a.faces || a.arrays == b.arrays)
        return false;  // the vertices and faces themselves are the same: nothing to say of them
    std::string words;
    if (SameGeometryReindexed(a, b)) {
        words = "the same geometry, reindexed";
    } else {
        words = FindMeshTransform(a, corners, b, newCorners);
        if (words.empty())
            return false;
        if (a.vertices != b.vertices || a.faces != b.faces)
            words += ", reindexed";
    }
    auto counts = [](const MeshGeometry& mesh) {
        return std::to_string(mesh.vertices) + (mesh.vertices == 1 ? " vertex, " : " vertices, ") +
               std::to_string(mesh.faces) + (mesh.faces == 1 ? " face" : " faces");
    };
    FieldChange geometry;
    geometry.field = "geometry";
    geometry.old = Quoted(counts(a), 0);
    geometry.now = Quoted(counts(b) + ": " + words, 0);
    geometry.old.text = counts(a);
    geometry.now.text = counts(b) + ": " + words;
    fields.push_back(geometry);
    return true;
}

void CTreeDiff::CompareOwn(uint64_t oldAt, const RecordHead& oldHead, uint64_t newAt, const RecordHead& newHead,
                           std::vector<FieldChange>& fields) const
{
    const CSpool& oldSpool = *m_old.spool;
    const CSpool& newSpool = *m_new.spool;
    const uint64_t oldTexts = oldAt + sizeof oldHead, newTexts = newAt + sizeof newHead;
    if (oldHead.kind != RECORD_CHUNK) {
        AddText(fields, "reason", oldSpool, oldTexts + oldHead.textLen, oldHead.nameLen, newSpool,
                newTexts + newHead.textLen, newHead.nameLen, true);
        return;
    }
    AddText(fields, "stored name", oldSpool, oldTexts + oldHead.textLen, oldHead.nameLen, newSpool,
            newTexts + newHead.textLen, newHead.nameLen);
    // A container's length follows from what it holds: only a leaf's is a change of its own.
    const bool leaves = !(oldHead.flags & RecordHead::CHILD_CHUNKS) && !(newHead.flags & RecordHead::CHILD_CHUNKS);
    if (leaves && oldHead.size != newHead.size) {
        FieldChange length;
        length.field = "length";
        length.old = Number(oldHead.size);
        length.now = Number(newHead.size);
        fields.push_back(length);
    }
    AddText(fields, "detail", oldSpool, oldTexts + oldHead.textLen + oldHead.nameLen, oldHead.detailLen, newSpool,
            newTexts + newHead.textLen + newHead.nameLen, newHead.detailLen);
    if (m_options.values && (oldHead.valuesLen || newHead.valuesLen))
        CompareValues({&oldSpool, oldHead.ValuesAt(oldAt), static_cast<uint64_t>(oldHead.valuesLen)},
                      {&newSpool, newHead.ValuesAt(newAt), static_cast<uint64_t>(newHead.valuesLen)},
                      m_options.tolerance, fields);
}

const char* ChangeKindName(Change::Kind kind)
{
    switch (kind) {
    case Change::ADDED:
        return "added";
    case Change::REMOVED:
        return "removed";
    case Change::MOVED:
        return "moved";
    default:
        return "changed";
    }
}

std::string PathPart(const ItemSide& side)
{
    std::string part = side.name;
    if (side.chunk && !FindChunkName(side.id) && side.id != 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "[%04x] ", side.id);
        part = hex + part;
    }
    if (side.chunk && side.hasKeyName)
        part += " \"" + side.keyName + '"';
    return part;
}
