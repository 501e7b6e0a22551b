/*
 * Judges the keyframer's tracks and nodes from events handed over in file order, and reports
 * through the check's sink. A track's numbers gather in m_track from BeginTrack to EndTrack, which
 * makes at most one finding per rule, quoting the first key at fault and how many more there are.
 * Frames are tested against the segment key by key once it is known; tracks closed before that
 * wait in m_early for End. EndTrack also marks which tracks the open node has, for CloseNode to
 * judge. The pass for the fixes skips the order, range and missing-track rules.
 */
#include "check/KeyRules.h"

#include "check/CheckRules.h"
#include "check/CheckSink.h"
#include "check/CheckText.h"
#include "reader/BodyReader.h"
#include "reader/ChunkBytes.h"
#include "reader/ChunkIds.h"
#include "reader/ChunkSink.h"
#include "reader/ChunkVocabulary.h"

#include <algorithm>

namespace {

// The count includes the key the message already quotes: 3 gives " (and 2 more keys)", 1 gives
// nothing.
std::string More(int64_t count, const char* what)
{
    return count > 1 ? Format(" (and %lld more %s)", static_cast<long long>(count - 1), what) : std::string();
}

} // namespace

bool CKeyRules::IsTrack(WORD id)
{
    // A plain range test, so an id numerically between the first and last track passes too.
    return id >= ChunkId::POSITION_TRACK && id <= ChunkId::HIDE_TRACK;
}

std::string CKeyRules::Where(const Track& track) const
{
    std::string where = Format("[%x] %s", track.id, GetReportName(track.id));
    if (track.node != SIZE_MAX)
        where += " of node " + Quote(NodeName(track));
    return where;
}

const std::string& CKeyRules::NodeName(const Track& track) const
{
    // Static, so that the reference returned for a track without a named node outlives the call.
    static const std::string none;
    return track.node != SIZE_MAX ? m_checks.m_nodes[track.node].name : none;
}

void CKeyRules::BeginTrack(WORD id, LONGLONG offset, bool inNode)
{
    m_track = Track{};
    m_track.id = id;
    m_track.offset = offset;
    m_track.inNode = inNode;
    m_inKey = false;
    // The track is tied to the last node in the sink's list, so the sink must add a node before
    // its tracks begin. An index stays good while that list grows; an unnamed node leaves
    // SIZE_MAX.
    if (inNode && !m_checks.m_nodes.empty() && m_checks.m_nodes.back().named)
        m_track.node = m_checks.m_nodes.size() - 1;
}

void CKeyRules::KeyCount(int64_t count, LONGLONG end)
{
    m_track.count = count;
    // Until a key is read whole, this is where a key-count finding is placed.
    m_track.wholeEnd = end;
}

void CKeyRules::BeginKey()
{
    m_inKey = true;
    m_keyFaulty = false;
    // Cleared so that a key whose frame is never read is not judged by the frame of the key before
    // it.
    m_keyFramed = false;
}

void CKeyRules::KeyFrame(int64_t frame, LONGLONG at)
{
    m_keyFrame = frame;
    m_keyFrameAt = at;
    m_keyFramed = true;
}

// Needs the segment to be set. The count is of the keys outside it, the quoted one included; End
// passes 1, since a held track knows only its extremes.
void CKeyRules::JudgeRange(const Track& track, int64_t count, int64_t key, int64_t frame, LONGLONG at)
{
    m_checks.Report(CHECK_KEY_RANGE, at, track.id, track.offset,
                    Format("%s: key %lld is at frame %lld, outside the frames %lld to %lld of the keyframer's segment%s",
                           Where(track).c_str(), static_cast<long long>(key), static_cast<long long>(frame),
                           static_cast<long long>(m_first), static_cast<long long>(m_last), More(count, "keys").c_str()),
                    track.node == SIZE_MAX ? Finding::NONE : Finding::OBJECT, NodeName(track));
}

void CKeyRules::EndKey(LONGLONG end)
{
    m_inKey = false;
    // A cut key, or one without a frame, does not add to whole, and that shortfall against the
    // count is what EndTrack reports.
    if (m_keyFaulty || !m_keyFramed)
        return;
    Track& track = m_track;
    // Keys are numbered from 0, counting only whole ones.
    const int64_t key = track.whole++;
    track.wholeEnd = end;
    // The pass for the fixes needs only how many keys are whole and where the last one ends.
    if (m_checks.m_fixesOnly)
        return;
    const int64_t frame = m_keyFrame;
    // Readers sort the keys by frame, and keep one of two at a frame: the order the file gives is
    // not the one they play.
    if (key > 0 && frame <= track.lastFrame && track.disorder++ == 0) {
        // Each key out of order is counted, but only the first is kept for the message. A frame is
        // compared with the key just before it, not with the highest so far: of frames 0, 20, 10,
        // 15 only the 10 counts.
        track.disorderKey = key;
        track.disorderFrame = frame;
        track.disorderAfter = track.lastFrame;
        track.disorderAt = m_keyFrameAt;
    }
    track.lastFrame = frame;
    // The first key sets both extremes; otherwise the initial 0 would stand as the minimum of a
    // track with frames 10 and 30. The strict comparison keeps the earliest key at an extreme.
    if (key == 0 || frame < track.minFrame) {
        track.minFrame = frame;
        track.minKey = key;
        track.minAt = m_keyFrameAt;
    }
    if (key == 0 || frame > track.maxFrame) {
        track.maxFrame = frame;
        track.maxKey = key;
        track.maxAt = m_keyFrameAt;
    }
    // Both ends belong to the segment: with 0 to 100, a key at 100 is inside and one at 101 is
    // outside.
    if (m_segment && (frame < m_first || frame > m_last) && track.outside++ == 0) {
        track.outsideKey = key;
        track.outsideFrame = frame;
        track.outsideAt = m_keyFrameAt;
    }
}

void CKeyRules::EndTrack()
{
    Track& track = m_track;
    // Id 0 means no track is open, so a call without one does nothing.
    if (track.id == 0)
        return;
    // Only the track's presence matters here: one without a single whole key still counts for its
    // node.
    if (track.inNode) {
        m_position |= track.id == ChunkId::POSITION_TRACK;
        m_rotation |= track.id == ChunkId::ROTATION_TRACK;
        m_scale |= track.id == ChunkId::SCALE_TRACK;
    }
    const Finding::Subject subject = track.node == SIZE_MAX ? Finding::NONE : Finding::OBJECT;
    const std::string& name = NodeName(track);
    // The count is -1 until KeyCount is called, so a track whose count was never read makes no
    // finding. A count of 5 over 3 whole keys is reported with 3 as the bound the fix goes by; a
    // count below the keys read is not reported.
    if (track.count > track.whole)
        // lib3ds reads as many keys as the count says, from whatever follows the body, and
        // inserts each in its sorted list: over millions, it does not come back.
        m_checks.Report(CHECK_KEY_COUNT, track.wholeEnd, track.id, track.offset,
                        Format("%s says %lld keys, its body holds %lld: lib3ds reads the rest from what follows it "
                               "(over millions it does not finish), assimp refuses the file",
                               Where(track).c_str(), static_cast<long long>(track.count),
                               static_cast<long long>(track.whole)),
                        subject, name, CCheckSink::AS_THE_RULE, track.whole);
    if (!m_checks.m_fixesOnly) {
        if (track.disorder > 0)
            m_checks.Report(CHECK_KEY_ORDER, track.disorderAt, track.id, track.offset,
                            Format("%s: key %lld, at frame %lld, follows a key at frame %lld%s: assimp and lib3ds play "
                                   "the keys sorted by frame, and of two at one frame assimp keeps the first, lib3ds plays the last",
                                   Where(track).c_str(), static_cast<long long>(track.disorderKey),
                                   static_cast<long long>(track.disorderFrame), static_cast<long long>(track.disorderAfter),
                                   More(track.disorder, "keys").c_str()),
                            subject, name);
        // Keys found outside were tested as they were read. With no segment yet, the track is held
        // for End, unless it has no whole key and so no extremes to judge.
        if (track.outside > 0)
            JudgeRange(track, track.outside, track.outsideKey, track.outsideFrame, track.outsideAt);
        else if (!m_segment && track.whole > 0 && m_early.size() < EARLY_HELD)
            m_early.push_back(track);
    }
    // Brings the id back to 0, which makes InTrack false.
    m_track = Track{};
}

// Applies at once to the keys read from here on; tracks already closed are judged against it in
// End.
void CKeyRules::Segment(int64_t first, int64_t last)
{
    m_segment = true;
    m_first = first;
    m_last = last;
}

void CKeyRules::OpenNode()
{
    // The marks belong to one node; left over, they would hide a track the next node lacks.
    m_position = m_rotation = m_scale = false;
}

// At most one header finding is made, and a header short of its fields comes first. Its bound is
// the byte count, 0 or more, which the two negative constants for a broken or absent header cannot
// be mistaken for.
void CKeyRules::CloseNode(WORD kind, LONGLONG offset, const std::string& name, bool named, bool header,
                          LONGLONG headerOffset, int64_t shortFields)
{
    // Named only where a finding is made: most nodes have none.
    const auto Where = [&] { return Format("[%x] %s", kind, GetReportName(kind)) + (named ? " node " + Quote(name) : ""); };
    const Finding::Subject subject = named ? Finding::OBJECT : Finding::NONE;
    const std::string object = named ? name : std::string();
    // Readers find a node by the name in its header, and its place by its parent there: the
    // repair drops a node without it whole, as lib3ds crashes on one.
    if (shortFields >= 0)
        m_checks.Report(CHECK_NODE_HEADER, headerOffset, kind, offset,
                        Format("%s: its node header holds %lld bytes after its name, short of the %d of its flags and "
                               "parent (assimp refuses such a file)",
                               Where().c_str(), static_cast<long long>(shortFields), NODE_HEADER_FIELDS),
                        subject, object, CCheckSink::AS_THE_RULE, shortFields);
    else if (!header)
        m_checks.Report(CHECK_NODE_HEADER, headerOffset >= 0 ? headerOffset : offset, kind, offset,
                        headerOffset >= 0 ? Format("%s: its node header (OBJ_PARAM) is not whole", Where().c_str())
                                          : Format("%s has no node header (OBJ_PARAM): it has no name and no parent, and "
                                                   "lib3ds crashes on it",
                                                   Where().c_str()),
                        subject, object, CCheckSink::AS_THE_RULE,
                        headerOffset >= 0 ? NODE_HEADER_NOT_WHOLE : NODE_HEADER_NONE);
    // The missing-track rule wants a mesh node with its header, a position track, and rotation or
    // scale absent. A node without a position track is left alone.
    if (m_checks.m_fixesOnly || kind != ChunkId::OBJECT_NODE || !m_position || (m_rotation && m_scale) || !header)
        return;
    const char* missing = !m_rotation && !m_scale ? "no rotation or scale track" : !m_rotation ? "no rotation track"
                                                                                              : "no scale track";
    // Follows the same cases as the text above: position and rotation without scale gives "no
    // scale track" and "at a scale of 1".
    const char* taken = !m_rotation && !m_scale ? "unrotated and at a scale of 1"
                        : !m_rotation           ? "unrotated"
                                                : "at a scale of 1";
    m_checks.Report(CHECK_TRACK_MISSING, offset, kind, offset,
                    Format("%s has a position track and %s: assimp and lib3ds place its mesh %s", Where().c_str(), missing,
                           taken),
                    subject, object);
}

void CKeyRules::End()
{
    // Without a segment there is nothing to hold the frames against, so the held tracks are
    // dropped unjudged.
    if (!m_segment) {
        m_early.clear();
        return;
    }
    for (const Track& track : m_early) {
        // One finding per track, the low end first: with a segment of 0 to 100, a track reaching
        // from -5 to 200 is reported for -5 alone.
        if (track.minFrame < m_first)
            JudgeRange(track, 1, track.minKey, track.minFrame, track.minAt);
        else if (track.maxFrame > m_last)
            JudgeRange(track, 1, track.maxKey, track.maxFrame, track.maxAt);
    }
    m_early.clear();
}

void CKeyRules::ReadObjectName(const ChunkFacts& chunk, CBodyReader& body)
{
    char bytes[NAME_KEPT];
    // Taking 1 off leaves out the 0 that closes the name: a body starting at 106 with its rest at
    // 112 gives 5 bytes. A longer name is cut to the buffer, and an empty one reads nothing.
    const LONGLONG length = std::min<LONGLONG>(chunk.rest - body.Start() - 1, static_cast<LONGLONG>(sizeof bytes));
    const size_t got = length > 0 ? body.Read(bytes, static_cast<size_t>(length)) : 0;
    m_objectName.assign(bytes, got);
}

const std::string& CKeyRules::ObjectName(const std::string& kept) const
{
    return m_checks.m_fixesOnly ? m_objectName : kept;
}

// A camera or light that the keyframer has no node for: assimp refuses the file. Where a
// keyframer straight in the root comes after it, and its position (and a camera's target) is
// whole, the repair adds the node a writer writes for a static one, with node ids past those the
// file has: the finding's bound is the first.
void CKeyRules::MissingNodes(const std::unordered_set<std::string>& cameraNodes,
                             const std::unordered_set<std::string>& lightNodes)
{
    int64_t nextId = 0;
    // One past the highest id in use, not the first gap: ids 0, 1 and 4 give 5.
    for (const CCheckSink::Node& node : m_checks.m_nodes)
        nextId = std::max(nextId, node.id + 1);
    const LONGLONG size = m_checks.m_fileSize;
    for (const CCheckSink::Emitter& emitter : m_checks.m_emitters) {
        // The name must be among the nodes of the same kind; a light's node does not serve a
        // camera of that name.
        const bool camera = emitter.id == ChunkId::CAMERA;
        if ((camera ? cameraNodes : lightNodes).count(emitter.name))
            continue;
        const bool keyframerAfter = !m_checks.m_keyframers.empty() && m_checks.m_keyframers.back() > emitter.offset;
        const int ids = camera ? 2 : 1;
        // A negative size means it is not known, and the values' end is then not held against it.
        // The last test keeps 0xFFFF itself from being given out as an id.
        const bool fixed = keyframerAfter && emitter.valuesEnd >= 0 && (size < 0 || emitter.valuesEnd <= size) &&
                           nextId + ids <= 0xFFFF;
        m_checks.Report(CHECK_NODE_MISSING, emitter.offset, emitter.id, emitter.offset,
                        Format("%s %s has no %s node in the keyframer", camera ? "camera" : "light",
                               Quote(emitter.name).c_str(), camera ? "camera" : "light"),
                        Finding::OBJECT, emitter.name, fixed ? CCheckSink::AS_THE_RULE : CCheckSink::NOT_FIXED,
                        nextId);
        // Ids are used up only by nodes the repair will add. From 5, a fixed camera takes 5 and 6,
        // so the next finding's bound is 7; one that is not fixed leaves the number as it was.
        if (fixed)
            nextId += ids;
    }
}

// A camera is measured by the size its chunk states, which may run past the file's end;
// MissingNodes makes that comparison.
LONGLONG CKeyRules::EmitterValuesEnd(const ChunkFacts& chunk)
{
    // A camera shorter than its payload goes (short-body), and so does one the file's end cuts;
    // a light's position opens its body.
    if (chunk.id == ChunkId::CAMERA)
        return LONGLONG{chunk.size} - 6 >= GetMinimumBody(chunk.id) ? chunk.offset + chunk.size : -1;
    // The position is three floats of 4 bytes: a light at offset 100 needs its rest at 118 or
    // later.
    return chunk.rest - chunk.offset - 6 >= 12 ? chunk.rest : -1;
}

bool CKeyRules::CountsNoKey(const ChunkFacts& chunk, const CBodyReader& body)
{
    // Its flags, 8 bytes, then the count.
    constexpr size_t COUNT_END = 2 + 8 + 4;
    if (!IsTrack(chunk.id))
        return false;
    // Looks ahead without consuming, so the body can still be read from its start. Where fewer
    // than 14 bytes are in view the answer is false, as the count cannot be seen.
    size_t count = 0;
    const BYTE* bytes = body.Ahead(count);
    return bytes && count >= COUNT_END && ReadLong(bytes + COUNT_END - 4) == 0;
}
