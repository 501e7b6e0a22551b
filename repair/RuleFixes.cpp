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

namespace {

constexpr WORD NO_PARENT = 0xFFFF;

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

// A node header: copied, its parent id cut where the node is its own ancestor.
void CRepairSink::CopyNodeHeader(const ChunkFacts& chunk, CBodyReader& body)
{
    const LONGLONG at = m_out.Tell();
    m_out.WriteHeader(chunk.id, chunk.size);
    Copy(body, LONGLONG{chunk.size} - HEADER_SIZE);
    const Finding* fix = FixAt(CHECK_NODE_CYCLE, chunk.offset);
    if (!fix || m_failed != SOUND || fix->offset < chunk.rest || fix->offset + 2 > chunk.offset + chunk.size)
        return;
    m_out.PatchWord(at + (fix->offset - chunk.offset), NO_PARENT);
    Change(chunk.offset, chunk.id, "the node is its own ancestor: its parents make a cycle",
           "its parent id set to none (65535)", Id(CHECK_NODE_CYCLE));
}
