#include "check/LeafSize.h"

#include "check/CheckRules.h"
#include "check/CheckSink.h"
#include "check/CheckText.h"
#include "reader/BodyReader.h"
#include "reader/ChunkBytes.h"
#include "reader/ChunkVocabulary.h"
#include "values/LayoutLength.h"
#include "values/PayloadLayouts.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The bytes of the body that the stream's window holds from its first on, read in place: the
// decoder reads the body after the rule, from its first byte.
class CWindowBytes final : public CLayoutBytes {
public:
    explicit CWindowBytes(CBodyReader& body) { m_bytes = body.Ahead(m_count); }
    bool ReadAt(LONGLONG at, BYTE* out, size_t n) override
    {
        if (!m_bytes || at < 0 || static_cast<size_t>(at) + n > m_count)
            return false;
        std::memcpy(out, m_bytes + at, n);
        return true;
    }

private:
    const BYTE* m_bytes = nullptr;
    size_t m_count = 0;
};

// The longest name a map file's 64-byte field holds: one past it is long-name's.
constexpr LONGLONG NAME_FIELD = 63;

std::string Elements(const PayloadLayout& layout, LONGLONG count)
{
    return std::to_string(count) + " " + (count == 1 ? layout.element : layout.elements);
}

} // namespace

void CLeafSizeRule::OnBody(const ChunkFacts& chunk, const PayloadLayout& layout, CBodyReader& body, WORD parent)
{
    m_waiting = false;
    // A material group's count against its length is group-count's.
    if (!LayoutGivesLength(layout) || chunk.id == ChunkId::TRI_MATERIAL || (IsValueChunk(chunk.id) && !IsValueBlockChunk(parent) && parent != ChunkId::LIGHT))
        return;
    const LONGLONG size = LONGLONG{chunk.size} - HEADER_SIZE;
    // A body short of the fields it must hold is short-body's.
    if (size < RuleMinimumBody(parent, chunk.id))
        return;
    LONGLONG expected = FixedBodyLength(layout);
    CWindowBytes bytes(body);
    if (expected < 0)
        expected = LayoutBodyLength(layout, bytes, size);
    const LPCTSTR name = GetReportName(chunk.id);
    if (expected == LAYOUT_NO_ZERO) {
        // The walk reads the names of the chunks it names and says where one has no 0; a long map
        // file name is long-name's, a keyframer header's name short-body's (its length is lost).
        if (chunk.named || chunk.id == ChunkId::KEYFRAMER_HEADER || (chunk.id == ChunkId::MAP_FILENAME && size > NAME_FIELD))
            return;
        const bool ends = NameEndsLayout(layout);
        m_checks.Add(m_checks.Make(CHECK_LEAF_SIZE, chunk.offset + HEADER_SIZE, chunk.id, chunk.offset,
                                   Format("[%x] %s: its name has no 0 before the body's end, %lld bytes on: readers read on past it",
                                          chunk.id, name, static_cast<long long>(size)),
                                   Finding::NONE, {}, CCheckSink::AS_THE_RULE, ends ? 1 : 0));
        return;
    }
    if (expected < 0 || size <= expected || m_checks.m_fixesOnly)
        return;
    const LONGLONG elements = layout.count == COUNT_LAST_FIELD ? LayoutElementCount(layout, bytes, size) : -1;
    const std::string of = elements >= 0 ? "its " + Elements(layout, elements) : "its fields";
    m_finding = m_checks.Make(CHECK_LEAF_SIZE, chunk.offset + HEADER_SIZE + expected, chunk.id, chunk.offset,
                              Format("[%x] %s: a body of %lld bytes, %lld past the %lld of %s", chunk.id, name,
                                     static_cast<long long>(size), static_cast<long long>(size - expected),
                                     static_cast<long long>(expected), of.c_str()),
                              Finding::NONE, {}, CCheckSink::NOT_FIXED);
    m_end = chunk.offset + LONGLONG{chunk.size};
    m_waiting = true;
}

void CLeafSizeRule::Decide(const DiagnosticFacts* facts)
{
    m_waiting = false;
    if (facts && facts->cause == CAUSE_FILE_END && facts->offset < m_end)
        return;  // the file's end cuts it: the structure's finding says so
    if (facts && facts->cause == CAUSE_STRUCTURE && facts->chunk.offset == m_end) {
        // Readers, as the walk, go on at its end, where no chunk fits: they misread what follows.
        m_finding.severity = SEVERITY_ERROR;
        m_finding.message += "; readers go on at its end, where no chunk fits";
    } else {
        m_finding.severity = SEVERITY_WARNING;
    }
    m_checks.Add(m_finding);
}

void CLeafSizeRule::OnEnd(LONGLONG size)
{
    if (m_waiting)
        Decide(nullptr);
    // A file longer than its root by as many bytes as it holds CR LF pairs: a text-mode transfer
    // put a CR before each LF, and every length after the first moved.
    if (m_trailing <= 0 || m_path.empty() || size < 0 || m_checks.m_fixesOnly)
        return;
    const int fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    std::vector<BYTE> block(1 << 16);
    LONGLONG pairs = 0, first = -1;
    BYTE last = 0;
    for (LONGLONG done = 0; done < size && pairs <= m_trailing;) {
        const ssize_t got = pread(fd, block.data(), static_cast<size_t>(std::min<LONGLONG>(block.size(), size - done)),
                                  static_cast<off_t>(done));
        if (got <= 0)
            break;
        const BYTE* bytes = block.data();
        for (const BYTE* lf = bytes; (lf = static_cast<const BYTE*>(std::memchr(lf, '\n', static_cast<size_t>(bytes + got - lf)))); ++lf)
            if ((lf > bytes ? lf[-1] : last) == '\r' && pairs++ == 0)
                first = done + (lf - bytes) - 1;
        last = bytes[got - 1];
        done += got;
    }
    close(fd);
    if (pairs != m_trailing)
        return;
    Finding finding = m_checks.Make(
        CHECK_LEAF_SIZE, first, 0, Finding::NO_OFFSET,
        Format("likely a text-mode transfer: the %lld byte%s past the root's end %s the %lld CR byte%s before LF bytes, "
               "and every length after the first moved",
               static_cast<long long>(pairs), pairs == 1 ? "" : "s", pairs == 1 ? "is" : "are", static_cast<long long>(pairs),
               pairs == 1 ? "" : "s"),
        Finding::NONE, {}, CCheckSink::NOT_FIXED);
    finding.severity = SEVERITY_ERROR;
    m_checks.Add(finding);
}
