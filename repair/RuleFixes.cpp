// The rule book's fixes beside the repair's walk: the findings of the checks over the stream the
// walk reads, found first, and the fixes that are not a mesh's (repair/MeshMends.cpp has those):
// a chunk too short for its payload goes, a node whose parents make a cycle loses its parent.
// Each is said with its rule's id, where the finding lies.
#include "repair/RepairSink.h"

#include "check/CheckRules.h"
#include "check/Checks.h"
#include "reader/BodyReader.h"
#include "reader/ChunkBytes.h"
#include "repair/CopyCheck.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr WORD NO_PARENT = 0xFFFF;
// The bytes of a name that a 64-byte field holds, its 0 aside.
constexpr size_t NAME_FIELD = 63;

LPCTSTR Id(CheckId check) { return g_checks[check].id; }

} // namespace

void CRepairSink::ReadFixes(int fd, LONGLONG base)
{
    m_fixes.clear();
    CFileStream stream;
    if (fd >= 0 && OpenInputAt(stream, fd, base))
        m_fixes = FindFixes(stream);
}

const Finding* CRepairSink::FixAt(CheckId check, LONGLONG offset) const
{
    auto at = std::lower_bound(m_fixes.begin(), m_fixes.end(), offset,
                               [](const Finding& finding, LONGLONG value) { return finding.chunkOffset < value; });
    for (; at != m_fixes.end() && at->chunkOffset == offset; ++at)
        if (at->check->check == check)
            return &*at;
    return nullptr;
}

LPCTSTR CRepairSink::FoundId(CheckId check, LONGLONG offset) const
{
    return FixAt(check, offset) ? Id(check) : nullptr;
}

// A leaf whose body cannot hold its payload's fixed part: readers fail on it, or worse.
void CRepairSink::DropShort(Open& parent, const ChunkFacts& chunk)
{
    parent.flags |= LOST_PART;
    const Finding* fix = FixAt(CHECK_SHORT_BODY, chunk.offset);
    const LONGLONG size = LONGLONG{chunk.size} - HEADER_SIZE;
    const LONGLONG least = fix ? fix->bound : GetMinimumBody(chunk.id);
    Change(chunk.offset, chunk.id,
           "a body of " + std::to_string(size) + (size == 1 ? " byte" : " bytes") + " is shorter than the " +
               std::to_string(least) + " bytes of its payload",
           "dropped", Id(CHECK_SHORT_BODY));
}

LONGLONG CRepairSink::CutName(const ChunkFacts& chunk, CBodyReader& body, Owner* owner, LONGLONG headerAt)
{
    if (!FixAt(CHECK_LONG_NAME, chunk.offset))
        return 0;
    const LONGLONG read = body.Tell();
    const LONGLONG written = m_out.Tell();
    unsigned char kept[NAME_FIELD];
    const size_t n = static_cast<size_t>(std::min<LONGLONG>(NAME_FIELD, body.Left()));
    if (!Read(body, kept, n))
        return 0;
    m_out.Write(kept, n);
    if (owner)
        Name(*owner, m_open.Size() - 1, kept, n);
    const unsigned char zero = 0;
    LONGLONG length = static_cast<LONGLONG>(n);
    if (std::memchr(kept, 0, n)) {
        // The name ends inside the field after all: it stays as it is.
        return 0;
    } else if (chunk.named) {
        // The walk found the name's 0, just before what follows the name.
        length = chunk.rest - 1 - read;
        body.Skip(chunk.rest - body.Tell());
        m_out.Write(&zero, 1);
    } else {
        // Up to its 0, or the body's end where it has none: what follows it is copied.
        bool ended = false;
        while (!ended && m_failed == SOUND) {
            const size_t got = body.Read(m_block, static_cast<size_t>(std::min<LONGLONG>(sizeof m_block, body.Left())));
            if (got == 0)
                break;
            const void* end = std::memchr(m_block, 0, got);
            const size_t in = end ? static_cast<size_t>(static_cast<const unsigned char*>(end) - m_block) : got;
            length += static_cast<LONGLONG>(in);
            if (end) {
                ended = true;
                m_out.Write(&zero, 1);
                m_out.Write(m_block + in + 1, got - in - 1);
            }
        }
        if (!ended)
            m_out.Write(&zero, 1);
    }
    const LONGLONG removed = (body.Tell() - read) - (m_out.Tell() - written);
    std::string action = "cut to its first 63 bytes";
    if (headerAt >= 0 && removed != 0) {
        m_out.Patch(headerAt + 2, static_cast<LONG>(chunk.size - removed));
        action += ", length " + std::to_string(chunk.size) + " to " + std::to_string(chunk.size - removed);
    }
    Change(chunk.offset, chunk.id,
           "its name of " + std::to_string(length) + " bytes is past the 63 that a 64-byte name field holds", action,
           Id(CHECK_LONG_NAME));
    return removed;
}

// A leaf whose body is a name (a material's, a map file's): copied, the name cut where it is long.
void CRepairSink::CopyNameLeaf(const ChunkFacts& chunk, CBodyReader& body, Owner* owner)
{
    const LONGLONG at = m_out.Tell();
    m_out.WriteHeader(chunk.id, chunk.size);
    if (CutName(chunk, body, owner, at) == 0 && owner && body.Tell() == body.Start())
        CopyNamed(*owner, body);
    else
        Copy(body, body.Left());
}

// A node header: copied, its name cut where it is long, its parent id cut where the node is its
// own ancestor.
void CRepairSink::CopyNodeHeader(const ChunkFacts& chunk, CBodyReader& body)
{
    const LONGLONG at = m_out.Tell();
    m_out.WriteHeader(chunk.id, chunk.size);
    // The node is named by its header from here on, in the lines of what it holds.
    Owner* node = IsNodeChunk(m_open.Back().id) ? &m_node : nullptr;
    const LONGLONG removed = CutName(chunk, body, node, at);
    if (node && removed == 0 && body.Tell() == body.Start())
        CopyNamed(*node, body);
    else
        Copy(body, body.Left());
    const Finding* fix = FixAt(CHECK_NODE_CYCLE, chunk.offset);
    if (!fix || m_failed != SOUND || fix->offset < chunk.rest || fix->offset + 2 > chunk.offset + chunk.size)
        return;
    m_out.PatchWord(at + (fix->offset - chunk.offset) - removed, NO_PARENT);
    Change(chunk.offset, chunk.id, "the node is its own ancestor: its parents make a cycle",
           "its parent id set to none (65535)", Id(CHECK_NODE_CYCLE));
}
