// The keyframer's mends beside the repair's walk, each the fix of a finding of the rule book: a
// track that counts more keys than its body holds keeps those it holds, and a node without its
// header whole goes with all it holds, since readers find a node by that header.
#include "repair/RepairSink.h"

#include "check/Checks.h"
#include "check/KeyRules.h"
#include "reader/BodyReader.h"
#include "reader/ChunkBytes.h"
#include "reader/ChunkVocabulary.h"

#include <string>

namespace {

// A track's flags and the 8 bytes after them, before its count of keys.
constexpr LONGLONG TRACK_HEAD = 2 + 8;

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
    if (keysEnd < body.Start() + LONGLONG{sizeof head} || keysEnd > body.End() || !Read(body, head, sizeof head))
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
