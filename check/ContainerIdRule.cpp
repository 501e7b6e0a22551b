// The unknown-container rule: a leaf whose body is a known container's, where its parent holds
// that container, its id one bit or one byte off (check/LikelyContainer.h). Every reader passes
// over such a leaf, and all it holds is lost to them; the fix restores the container's id.
#include "check/CheckSink.h"

#include "check/CheckText.h"
#include "check/LikelyContainer.h"
#include "reader/BodyReader.h"
#include "reader/ChunkBytes.h"

#include <algorithm>

bool CCheckSink::CheckContainerId(const ChunkFacts& chunk, CBodyReader& body)
{
    // The leaf is the innermost chunk of the path; its parent stands before it.
    if (m_path.size() < 2 || m_path.back() != chunk.id)
        return false;
    const int parent = m_path[m_path.size() - 2];
    const LONGLONG size = LONGLONG{chunk.size} - HEADER_SIZE;
    if (body.Start() != chunk.offset + HEADER_SIZE || body.End() != chunk.offset + chunk.size ||
        !MayBeFlippedContainer(parent, chunk.id, size))
        return false;
    const bool inMesh = m_mesh.depth >= 0 && static_cast<size_t>(m_mesh.depth) == m_path.size() - 1;
    const LikelyContainer likely =
        FindLikelyContainer(parent, chunk.id, body, inMesh ? m_mesh.vertices : -1,
                            inMesh && (m_mesh.faces >= 0 || m_mesh.facesOffset != 0), m_rootEditor, m_rootKeyframer);
    body.Rewind();
    if (!likely.id)
        return false;
    std::string likelyId = Format("%s, 0x%04x", GetReportName(likely.id), likely.id);
    if (likely.other)
        likelyId += Format(" or %s, 0x%04x", GetReportName(likely.other), likely.other);
    // The body is that container's, not the leaf's own payload: what judged it as the payload
    // (too short for it, say) goes.
    m_held.erase(std::remove_if(m_held.begin(), m_held.end(),
                                [&](const Finding& finding) {
                                    return finding.chunkOffset == chunk.offset && finding.check->check != CHECK_STRUCTURE;
                                }),
                 m_held.end());
    const Finding::Subject subject = m_objectDepth >= 0 ? Finding::OBJECT : Finding::NONE;
    Report(CHECK_UNKNOWN_CONTAINER, chunk.offset, chunk.id, chunk.offset,
           Format("an id of 0x%04x holding %s: likely %s", chunk.id, likely.holds.c_str(), likelyId.c_str()), subject,
           subject == Finding::OBJECT ? std::string_view(m_object) : std::string_view(), likely.other ? NOT_FIXED : AS_THE_RULE,
           likely.id);
    return true;
}
