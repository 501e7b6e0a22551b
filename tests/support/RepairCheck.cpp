#include "tests/support/RepairCheck.h"

#include "check/CheckSink.h"
#include "reader/ChunkBytes.h"
#include "reader/ChunkReader.h"
#include "tests/support/RepairRun.h"

#include <cstdlib>
#include <map>
#include <utility>
#include <set>
#include <vector>

namespace fixture {

namespace {

// Every line of a walk, with its depth; a chunk with its extent.
struct Line {
    int depth;
    bool chunk;
    LONGLONG offset;
    LONG size;
};

class CLineSink : public CChunkSink {
public:
    void AddChunk(int depth, std::string_view, const ChunkFacts& chunk) override
    {
        m_lines.push_back(Line{depth, true, chunk.offset, chunk.size});
    }
    void AddDetail(int, std::string_view, const PayloadFacts&) override {}
    void AddDiagnostic(int depth, std::string_view, const DiagnosticFacts&) override
    {
        m_lines.push_back(Line{depth, false, 0, 0});
        ++m_diagnostics;
    }
    bool WantsLabels() const override { return false; }
    std::vector<Line> m_lines;
    int m_diagnostics = 0;
};

CLineSink Walk(std::string_view bytes)
{
    MemoryFile file(bytes);
    CLineSink sink;
    CChunkReader().Load(file.Path().c_str(), sink);
    return sink;
}

// A change's line without the id of the check it mends, " [face-vertex]", at its end.
std::string WithoutCheck(const std::string& line, bool* mends = nullptr)
{
    const size_t open = line.rfind(" [");
    const bool id = open != std::string::npos && line.back() == ']' &&
                    line.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", open + 2) == line.size() - 1;
    if (mends)
        *mends = id;
    return id ? line.substr(0, open) : line;
}

// The offsets that the changes' lines start with, and those of the lines that drop a chunk or
// its sub-chunks; of the chunks whose length the weighing set, the length it set ("...: set to N");
// of a chunk dropped with all that follows it in its parent, the bytes it says went.
void NotedOffsets(const std::string& changes, std::set<LONGLONG>& noted, std::set<LONGLONG>& dropped,
                  std::set<LONGLONG>& subChunksDropped, std::map<LONGLONG, LONGLONG>& lengthSet,
                  std::map<LONGLONG, LONGLONG>& droppedBytes)
{
    size_t start = 0;
    for (size_t end; (end = changes.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = WithoutCheck(changes.substr(start, end - start));
        if (line.empty() || line[0] != '#')
            continue;
        const LONGLONG offset = std::strtoll(line.c_str() + 1, nullptr, 16);
        noted.insert(offset);
        // "...: dropped", or a face list with what it holds: "...: dropped with TRI_MATERIAL "M"".
        if ((line.size() >= 9 && line.compare(line.size() - 9, 9, ": dropped") == 0) ||
            line.find(": dropped with ") != std::string::npos)
            dropped.insert(offset);
        if (line.find(", its sub-chunks dropped") != std::string::npos)
            subChunksDropped.insert(offset);
        static constexpr char kFollows[] = ", with all that follows it in its parent (";
        const size_t follows = line.rfind(kFollows);
        if (follows != std::string::npos)
            droppedBytes[offset] = std::strtoll(line.c_str() + follows + sizeof kFollows - 1, nullptr, 10);
        const size_t set = line.rfind(": set to ");
        if (set != std::string::npos)
            lengthSet[offset] = std::strtoll(line.c_str() + set + 9, nullptr, 10);
    }
}

// Whether every change of the report mends a material group or a smoothing list, drops a leaf
// too short for its payload, a value block left empty or a node without its header, mends what a
// check finds (its line ends with the check's id), or sets the length of a container that holds
// one: what the walk does not judge.
bool OnlyBodiesMended(const std::string& changes)
{
    size_t start = 0;
    for (size_t end; (end = changes.find('\n', start)) != std::string::npos; start = end + 1) {
        bool mends = false;
        const std::string line = WithoutCheck(changes.substr(start, end - start), &mends);
        if (mends || line.find(" [4130] ") != std::string::npos ||
            line.find(" [4150] ") != std::string::npos || line.find(": what it holds was repaired: ") != std::string::npos ||
            line.find(" bytes of its payload: dropped") != std::string::npos ||
            line.find(": no value left in it: dropped") != std::string::npos ||
            line.find(": its node header (OBJ_PARAM) was lost: dropped") != std::string::npos ||
            line.find(": it has no node header (OBJ_PARAM): dropped") != std::string::npos)
            continue;
        return false;
    }
    return true;
}

// The face lists that the repair judges: straight in a mesh, after a vertex list of that mesh, in
// a mesh with no face list before its vertex list (whose faces the checks judge at the mesh's end,
// against the last face list).
class CJudgedFaceLists : public CChunkSink {
public:
    void AddChunk(int depth, std::string_view, const ChunkFacts& chunk) override
    {
        const size_t at = static_cast<size_t>(depth);
        m_path.resize(at);
        m_path.push_back(chunk.id);
        m_verticesSeen.resize(at + 1);
        m_verticesSeen[at] = false;
        m_early.resize(at + 1);
        m_early[at] = false;
        m_judgedList.resize(at + 1);
        m_judgedList[at] = false;
        if (at == 0)
            return;
        const WORD parent = m_path[at - 1];
        if (parent == 0x4100 && chunk.id == 0x4110)
            m_verticesSeen[at - 1] = true;
        if (parent == 0x4100 && chunk.id == 0x4120)
            m_straight.insert(chunk.offset);
        if (parent == 0x4100 && chunk.id == 0x4120 && !m_verticesSeen[at - 1])
            m_early[at - 1] = true;
        if (parent == 0x4100 && chunk.id == 0x4120 && m_verticesSeen[at - 1] && !m_early[at - 1]) {
            m_judged.insert(chunk.offset);
            m_judgedList[at] = true;
        }
        if (parent == 0x4120 && m_judgedList[at - 1] && (chunk.id == 0x4130 || chunk.id == 0x4150))
            m_judged.insert(chunk.offset);
    }
    void AddDetail(int, std::string_view, const PayloadFacts&) override {}
    void AddDiagnostic(int, std::string_view, const DiagnosticFacts&) override {}
    bool WantsLabels() const override { return false; }
    std::set<LONGLONG> m_judged;
    std::set<LONGLONG> m_straight;  // every face list straight in a mesh

private:
    std::vector<WORD> m_path;
    std::vector<bool> m_verticesSeen;  // by a mesh's depth: whether its vertex list came
    std::vector<bool> m_judgedList;    // by depth: a face list the repair judges
    std::vector<bool> m_early;         // by a mesh's depth: a face list came before its vertices
};

class CErrors : public CFindingSink {
public:
    void AddFinding(const Finding& finding) override
    {
        if (finding.severity == SEVERITY_ERROR)
            m_errors.push_back(finding);
    }
    std::vector<Finding> m_errors;
};

} // namespace

std::string CheckCopyFindings(std::string_view copy)
{
    MemoryFile file(copy);
    CErrors errors;
    CCheckSink checks(errors, ".");
    CChunkReader().Load(file.Path().c_str(), checks);
    CJudgedFaceLists lists;
    CChunkReader().Load(file.Path().c_str(), lists);
    for (const Finding& finding : errors.m_errors) {
        switch (finding.check->check) {
        case CHECK_NODE_MISSING:
            // Left where no keyframer follows the camera or light, or its values are not whole.
            if (!finding.fixed)
                continue;
            break;
        case CHECK_CAMERA_RANGE:
        case CHECK_LONG_NAME:
        // What a reader builds of a file the repair does not make: faces it lacks, or their area.
        case CHECK_EMPTY_SCENE:
        case CHECK_ZERO_AREA:
            continue;
        case CHECK_FACES_WITHOUT_VERTICES:
            // The finding lies at the face list, in its mesh.
            if (!lists.m_straight.count(finding.offset))
                continue;
            break;
        case CHECK_FACE_VERTEX:
        case CHECK_GROUP_FACE:
        case CHECK_SMOOTHING_COUNT:
            if (!lists.m_judged.count(finding.chunkOffset))
                continue;
            break;
        case CHECK_NON_FINITE:
            // Only the floats of vertices and mapping coordinates are mended.
            if (finding.chunkId != 0x4110 && finding.chunkId != 0x4140)
                continue;
            break;
        default:
            break;
        }
        return std::string("the copy has an error at ") + std::to_string(finding.offset) + ": " + finding.message + " [" +
               finding.check->id + "]";
    }
    return {};
}

std::string CheckRepair(std::string_view bytes, CRepairSink::Outcome* outcome)
{
    const RepairRun run = Repair(bytes);
    if (outcome)
        *outcome = run.outcome;
    if (run.outcome == CRepairSink::UNREADABLE)
        return "the repair could not read its input: " + run.failure;
    if (run.outcome == CRepairSink::NO_ROOT)
        return bytes.size() < 6 || bytes[0] != 0x4D || bytes[1] != 0x4D ? std::string() : "a root was not found";

    const CLineSink copied = Walk(run.copy);
    if (copied.m_diagnostics != 0)
        return "the copy does not read back whole";
    // Where the copy's chunks stand: a sound chunk of the input is one of them, not bytes inside
    // another chunk's body.
    std::set<std::pair<LONGLONG, LONG>> copyChunks;
    for (const Line& line : copied.m_lines)
        if (line.chunk)
            copyChunks.emplace(line.offset, line.size);
    const RepairRun again = Repair(run.copy);
    if (again.outcome != CRepairSink::SOUND || again.copy != run.copy)
        return "repairing the copy changes it: " + again.report;

    // A text-mode transfer undone is one change of the whole file: the copy is the input without
    // the CR before each LF, and no chunk of the input is in its place.
    if (run.changes.find(" before LF bytes removed\n") != std::string::npos ||
        run.changes.find(" before an LF byte removed\n") != std::string::npos) {
        std::string without;
        for (size_t i = 0; i < bytes.size(); ++i)
            if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
                without += bytes[i];
        if (run.changes.find('\n') != run.changes.size() - 1)
            return "a text-mode transfer undone with other changes: " + run.report;
        return run.copy == without ? std::string() : "a text-mode transfer undone is not the input without its CR bytes";
    }

    const CLineSink input = Walk(bytes);
    const LONGLONG size = static_cast<LONGLONG>(bytes.size());
    const bool sound = input.m_diagnostics == 0 && !input.m_lines.empty() &&
                       static_cast<uint32_t>(input.m_lines[0].size) == bytes.size();
    // A walk finds no fault in the counts of material groups and smoothing lists, which the
    // repair mends: a sound input is changed only there, and the containers that hold them. Nor
    // in a container whose id a changed bit made unknown, its body then a leaf's: restored, what
    // it holds is walked and mended too.
    const bool restored = run.changes.find(" [unknown-container]\n") != std::string::npos;
    if (sound && !restored && run.outcome != CRepairSink::SOUND && !OnlyBodiesMended(run.changes))
        return "a sound input was changed: " + run.report;
    if (!sound && run.outcome == CRepairSink::SOUND)
        return "a damaged input was called sound";
    if (run.outcome == CRepairSink::SOUND && run.copy != bytes)
        return "a sound input was not copied byte for byte";

    // The sound chunks that no sound chunk holds, in file order, each in the copy after the last.
    std::set<LONGLONG> noted, dropped, subChunksDropped;
    std::map<LONGLONG, LONGLONG> lengthSet, droppedBytes;
    NotedOffsets(run.changes, noted, dropped, subChunksDropped, lengthSet, droppedBytes);
    const std::vector<Line>& lines = input.m_lines;
    std::vector<size_t> ancestors;  // the chunk lines that hold the current one
    size_t from = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        while (!ancestors.empty() && lines[ancestors.back()].depth >= line.depth)
            ancestors.pop_back();
        if (!line.chunk)
            continue;
        ancestors.push_back(i);
        const LONGLONG end = line.offset + line.size;
        bool whole = end <= size;
        for (size_t j = i + 1; whole && j < lines.size() && lines[j].depth > line.depth; ++j)
            whole = lines[j].chunk;
        if (!whole)
            continue;
        bool held = false, excused = false;
        for (size_t a = 0; a + 1 < ancestors.size(); ++a) {
            const Line& up = lines[ancestors[a]];
            bool upWhole = up.offset + up.size <= size;
            for (size_t j = ancestors[a] + 1; upWhole && j < lines.size() && lines[j].depth > up.depth; ++j)
                upWhole = lines[j].chunk;
            held |= upWhole;
            excused |= dropped.count(up.offset) > 0;
        }
        if (held || excused)
            continue;
        for (LONGLONG offset : noted)
            excused |= offset >= line.offset && offset < end;
        // A chunk whose length was set holds what its new length takes in; dropped whole, or its
        // sub-chunks dropped, that goes with it, though the input's walk did not put it inside.
        // Where a length was set, the walk of the file it left may find a broken chunk before a
        // chunk the input's walk found sound, and drop it with the rest of their parent, as said.
        if (!lengthSet.empty())
            for (const auto& [offset, length] : droppedBytes)
                excused |= line.offset > offset && end <= offset + length;
        for (const auto& [offset, length] : lengthSet) {
            excused |= (dropped.count(offset) > 0 || subChunksDropped.count(offset) > 0) && line.offset > offset &&
                       end <= offset + length;
            // So too what a chunk dropped inside it holds by its own length, there.
            for (auto inside = dropped.upper_bound(offset); inside != dropped.end() && *inside < offset + length; ++inside) {
                if (*inside + 6 > size)
                    continue;
                const LONGLONG itsEnd = *inside + ReadLong(reinterpret_cast<const BYTE*>(bytes.data()) + *inside + 2);
                excused |= line.offset > *inside && end <= itsEnd && itsEnd <= offset + length;
            }
        }
        if (excused)
            continue;
        const std::string_view chunk = bytes.substr(static_cast<size_t>(line.offset), static_cast<size_t>(line.size));
        size_t at = run.copy.find(chunk, from);
        while (at != std::string::npos && !copyChunks.count({static_cast<LONGLONG>(at), line.size}))
            at = run.copy.find(chunk, at + 1);
        if (at == std::string::npos)
            return "the sound chunk at " + std::to_string(line.offset) + " is not in the copy in its place";
        from = at + chunk.size();
    }
    return {};
}

} // namespace fixture
