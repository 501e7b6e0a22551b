// The keyframer's mends beside the repair's walk, each the fix of a finding of the rule book: a
// track that counts more keys than its body holds keeps those it holds; a node without its
// header whole goes with all it holds, since readers find a node by that header; and a camera or
// light that no node names gets the node a writer writes for a static one.
#include "repair/RepairSink.h"

#include "check/Checks.h"
#include "check/KeyRules.h"
#include "reader/BodyReader.h"
#include "reader/ChunkBytes.h"
#include "reader/ChunkIds.h"
#include "reader/ChunkVocabulary.h"

#include <algorithm>
#include <string>

namespace {

// A track's flags and the 8 bytes after them, before its count of keys.
constexpr LONGLONG TRACK_HEAD = 2 + 8;
// The bytes of a name that a 64-byte name field holds, its 0 aside.
constexpr size_t NAME_FIELD_BYTES = 63;

std::string Keys(LONGLONG count)
{
    return std::to_string(count) + (count == 1 ? " key" : " keys");
}

} // namespace

// The finding says where the whole keys end and how many they are: the count is set to them,
// and what follows them (a key the body cuts) goes, so that no reader looks for more.
void CRepairSink::CopyTrack(const ChunkFacts& chunk, CBodyReader& body, const Finding& fix)
{
    const LONGLONG keysEnd = fix.offset;
    unsigned char head[TRACK_HEAD + 4];
    if (keysEnd < body.Start() + LONGLONG{sizeof head} || keysEnd > body.End()) {
        // Not where the finding says it is: copied as it is.
        m_out.WriteHeader(chunk.id, chunk.size);
        Copy(body, body.Left());
        return;
    }
    if (!Read(body, head, sizeof head))
        return;
    const uint32_t count = static_cast<uint32_t>(ReadLong(head + TRACK_HEAD));
    const LONGLONG length = keysEnd - chunk.offset;
    m_out.WriteHeader(chunk.id, static_cast<LONG>(length));
    m_out.Write(head, TRACK_HEAD);
    m_out.WriteLong(static_cast<LONG>(fix.bound));
    Copy(body, keysEnd - body.Tell());
    std::string action = "count " + std::to_string(count) + " lowered to " + std::to_string(fix.bound);
    if (length != chunk.size)
        action += ", length " + std::to_string(chunk.size) + " to " + std::to_string(length);
    Change(chunk.offset, chunk.id, "its count says " + Keys(count) + ", its body holds " + Keys(fix.bound), action,
           g_checks[CHECK_KEY_COUNT].id);
}

// The node was copied as it came, the fixes of what it holds applied; it goes now, the last bytes
// of the copy, since it closes.
void CRepairSink::DropHeadlessNode(const Open& node, const Finding& fix)
{
    const int64_t fields = fix.bound;
    const std::string reason = fields == NODE_HEADER_NONE        ? "it has no node header (OBJ_PARAM)"
                               : fields == NODE_HEADER_NOT_WHOLE ? "its node header (OBJ_PARAM) is not whole"
                                                                 : "its node header (OBJ_PARAM) holds " +
                                                                       std::to_string(fields) +
                                                                       (fields == 1 ? " byte" : " bytes") +
                                                                       " after its name, short of the 6 of its flags and parent";
    m_out.Truncate(node.outOffset);
    Count(m_copyHolds, node.id, -1);
    Change(node.offset, node.id, reason, "dropped", g_checks[CHECK_NODE_HEADER].id);
}

void CRepairSink::CopyEmitter(const ChunkFacts& chunk, CBodyReader& body, const Finding& fix)
{
    MissingNode node{chunk.id, chunk.offset, fix.bound, {}, {}};
    const size_t values = chunk.id == ChunkId::CAMERA ? 24 : 12;
    if (body.Left() < static_cast<LONGLONG>(values) || !Read(body, node.values, values))
        return;
    m_out.Write(node.values, values);
    // The object's name, as the copy keeps it: one past the 63 bytes of a name field is cut.
    if (m_object.index != SIZE_MAX)
        node.name.assign(m_object.name, std::min<size_t>(m_object.size, NAME_FIELD_BYTES));
    m_missingNodes.push_back(std::move(node));
}

namespace {

std::string Word(WORD value)
{
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string Long(uint32_t value)
{
    return Word(static_cast<WORD>(value & 0xFFFF)) + Word(static_cast<WORD>(value >> 16));
}

std::string NodeChunk(WORD id, const std::string& body)
{
    return Word(id) + Long(static_cast<uint32_t>(HEADER_SIZE + body.size())) + body;
}

// A node as a writer writes a static one: its id, its header (name, no flags, no parent) and a
// position track of one key at frame 0 holding where it stands.
std::string StaticNode(WORD kind, int64_t nodeId, const std::string& name, const unsigned char* position)
{
    const std::string key = Long(0) + Word(0) + std::string(reinterpret_cast<const char*>(position), 12);
    const std::string track = Word(0) + std::string(8, '\0') + Long(1) + key;
    return NodeChunk(kind, NodeChunk(ChunkId::HIERARCHY_POSITION, Word(static_cast<WORD>(nodeId))) +
                               NodeChunk(ChunkId::OBJ_PARAM, name + std::string(1, '\0') + Word(0) + Word(0) + Word(0xFFFF)) +
                               NodeChunk(ChunkId::POSITION_TRACK, track));
}

} // namespace

// The keyframer closes: the cameras and lights before it that had no node get one, the last of
// what it holds.
void CRepairSink::AddMissingNodes()
{
    for (const MissingNode& node : m_missingNodes) {
        const bool camera = node.id == ChunkId::CAMERA;
        std::string nodes = StaticNode(camera ? ChunkId::CAMERA_NODE : ChunkId::LIGHT_NODE, node.firstId, node.name, node.values);
        if (camera)
            nodes += StaticNode(ChunkId::TARGET_NODE, node.firstId + 1, node.name, node.values + 12);
        m_out.Write(nodes.data(), nodes.size());
        m_copyHolds.nodes += camera ? 2 : 1;
        const std::string quoted = "\"" + node.name + "\"";
        Change(node.offset, node.id,
               std::string(camera ? "camera " : "light ") + quoted + " has no " + (camera ? "camera" : "light") +
                   " node in the keyframer",
               camera ? "a camera node (id " + std::to_string(node.firstId) + ") at its position and a target node (id " +
                            std::to_string(node.firstId + 1) + ") at its target added to the keyframer"
                      : "a light node (id " + std::to_string(node.firstId) + ") at its position added to the keyframer",
               g_checks[CHECK_NODE_MISSING].id);
    }
    m_missingNodes.clear();
}
