/*
 * Turns the walk's callbacks into records appended to a spool, with a stack of frames for the
 * chunks still open. AddChunk writes a head that is not yet complete and pushes a frame; the
 * detail line and values must follow directly; EndChunk pops the frame and patches the finished
 * head over the first. Digests run upward: a closed chunk or a diagnostic is hashed into what
 * holds it, so a difference deep down shows in the levels above.
 */
#include "diff/SpoolSink.h"

#include "reader/BodyReader.h"
#include "reader/ChunkVocabulary.h"
#include "values/PayloadDecoder.h"

#include <cctype>
#include <cstring>

namespace {
using ChunkId::MAT_BLOCK;
using ChunkId::MAT_NAME;
constexpr WORD NODE_HEADER = ChunkId::OBJ_PARAM;

// Offset and size are left out, so that a chunk which merely stands elsewhere in the file hashes
// the same.
void HashHead(CHasher& hash, const RecordHead& head)
{
    hash.AddWord(head.kind);
    hash.AddWord(head.id);
    hash.AddWord(head.cause);
}
} // namespace

// For example, "at #3A, 12 left" becomes "at #, 12 left": the mark stays and the hex digits right
// after it go.
std::string WithoutOffsets(std::string_view reason)
{
    std::string out;
    out.reserve(reason.size());
    for (size_t i = 0; i < reason.size(); ++i) {
        out += reason[i];
        if (reason[i] == '#')
            while (i + 1 < reason.size() && std::isxdigit(static_cast<unsigned char>(reason[i + 1])))
                ++i;
    }
    return out;
}

// The hash covers the whole name while keyName takes only the bytes that fit, so long names with
// the same start are still told apart by key. keyNameLen keeps the full length.
void CSpoolSink::SetKey(RecordHead& head, std::string_view name)
{
    CHasher key;
    key.AddWord(head.kind);
    key.AddWord(head.id);
    key.Add(name);
    head.key = key.Value();
    // A name lies within a body of at most 2 GiB.
    head.keyNameLen = static_cast<uint32_t>(name.size());
    if (!name.empty())
        std::memcpy(head.keyName, name.data(), std::min<size_t>(name.size(), sizeof head.keyName));
}

void CSpoolSink::AddToParent(uint64_t digest)
{
    if (m_open.empty())
        m_top.AddWord(digest);
    else
        m_open.back().children.AddWord(digest);
}

// Writes the waiting diagnostics in the order they came. It has to run before a chunk is opened or
// closed, or they would land under the wrong parent.
void CSpoolSink::FlushPending()
{
    std::vector<Pending> pending;
    pending.swap(m_pending);
    for (const Pending& line : pending)
        WriteDiagnostic(line.depth, line.text, line.reason, line.cause, line.offset);
}

// The parent's link is kept in memory until EndChunk patches its head. For siblings at 100 and
// then 400, the second call returns 100 and leaves lastChild at 400.
uint64_t CSpoolSink::LinkSibling(uint64_t at)
{
    uint64_t& last = m_open.empty() ? m_topLast : m_open.back().head.lastChild;
    const uint64_t prev = last;
    last = at;
    return prev;
}

void CSpoolSink::AddChunk(int depth, std::string_view, const ChunkFacts& chunk)
{
    FlushPending();
    // A material takes its key from the first named MAT_NAME directly inside it; a later one finds
    // the key set and changes nothing.
    if (!m_open.empty() && m_open.back().head.id == MAT_BLOCK && chunk.id == MAT_NAME && chunk.named &&
        m_open.back().head.keyNameLen == 0 && m_open.back().head.key == 0)
        SetKey(m_open.back().head, chunk.storedName);
    if (!m_open.empty())
        m_open.back().head.flags |= RecordHead::CHILD_CHUNKS;
    m_counts.Chunk(chunk.id, chunk.payload.kind == PayloadFacts::ARRAY ? chunk.payload.count : 0);

    Frame frame{m_spool.Size(), RecordHead{}, CHasher()};
    RecordHead& head = frame.head;
    head.kind = RECORD_CHUNK;
    head.id = chunk.id;
    head.offset = chunk.offset;
    head.size = chunk.size;
    head.depth = static_cast<uint32_t>(depth);
    head.flags = chunk.named ? RecordHead::NAMED : 0;
    head.prev = LinkSibling(frame.at);
    head.lastChild = RecordHead::NONE;
    // The changes name a chunk the tree has no name for by what it holds.
    const std::string_view name = GetReportName(chunk.id);
    head.textLen = static_cast<uint32_t>(name.size());
    head.nameLen = chunk.named ? static_cast<uint32_t>(chunk.storedName.size()) : 0;
    if (chunk.named)
        SetKey(head, chunk.storedName);
    m_spool.Append(&head, sizeof head);
    m_spool.Append(name.data(), name.size());
    if (chunk.named)
        m_spool.Append(chunk.storedName.data(), chunk.storedName.size());
    // What the chunk holds of its own, its children aside; the detail line and values add to it.
    HashHead(frame.children, head);
    if (chunk.named)
        frame.children.Add(chunk.storedName);
    m_open.push_back(frame);
}

void CSpoolSink::AddDetail(int depth, std::string_view text, const PayloadFacts&)
{
    FlushPending();
    if (static_cast<int>(m_open.size()) != depth || m_open.back().head.detailLen || m_open.back().head.valuesLen ||
        m_spool.Size() != m_open.back().head.ValuesAt(m_open.back().at))
        return;  // a detail line belongs right after its chunk's line
    Frame& frame = m_open.back();
    frame.head.detailLen = static_cast<uint32_t>(text.size());
    m_spool.Append(text.data(), text.size());
    frame.children.Add(text);
}

void CSpoolSink::AddBody(int depth, const ChunkFacts& chunk, CBodyReader& body)
{
    // Readers find the values through ValuesAt, from the head alone, so they can be stored only
    // while nothing has been appended after the chunk's own record.
    if (static_cast<int>(m_open.size()) != depth || m_open.back().head.valuesLen ||
        m_spool.Size() != m_open.back().head.ValuesAt(m_open.back().at)) {
        FlushPending();
        return;
    }
    SpoolValues(chunk, body);
    // Flushed only now, as the diagnostics become children and must follow the values.
    FlushPending();
}

void CSpoolSink::SpoolValues(const ChunkFacts& chunk, CBodyReader& body)
{
    const PayloadLayout* layout = FindPayloadLayout(chunk.id);
    // Without values, the payloads the scene's counts read are decoded all the same.
    if (!m_keepValues && (!layout || !CountsValuesOf(chunk.id)))
        return;
    Frame& frame = m_open.back();
    const uint64_t start = m_spool.Size();
    // The limit itself is still kept whole: with a limit of 256, a body of 256 bytes is stored and
    // one of 257 becomes a digest with the place to read it again.
    const bool summary = layout && m_keepValues && body.End() - body.Start() > m_summaryOver;
    m_values.SetMode(summary ? CValueSpooler::DIGEST : m_keepValues ? CValueSpooler::KEEP : CValueSpooler::SKIP);
    m_values.Start();
    if (layout)
        CPayloadDecoder::Decode(*layout, body, m_values);
    else {
        // What a name or a payload the walk read leaves: those are compared already.
        body.Skip(chunk.rest - body.Tell());
        m_values.Bytes(body, body.Left());
    }
    m_values.Finish();
    if (summary && m_values.Length())
        AppendSummary(m_spool, ValueSummary{m_values.Digest(), body.Start(), body.End(), layout});
    CountValues(chunk.id);
    frame.head.valuesLen = static_cast<int64_t>(m_spool.Size() - start);
    // The digest of the values is hashed, not the bytes spooled: a summary holds the body's
    // offsets, which would make equal values at another place look different.
    if (frame.head.valuesLen)
        frame.children.AddWord(m_values.Digest());
    // A node is known by the name its header gives; a node header elsewhere (in a material, say)
    // names nothing, or the container would take another key when the stray header goes.
    if (chunk.id == NODE_HEADER && m_open.size() >= 2 && IsNodeChunk(m_open[m_open.size() - 2].head.id)) {
        // The header's own frame is on top, so the one below it is the node. The first header to
        // give a key wins.
        RecordHead& node = m_open[m_open.size() - 2].head;
        if (node.key == 0)
            SetKey(node, m_values.NodeName());
    }
}

bool CSpoolSink::CountsValuesOf(WORD id)
{
    return id == NODE_HEADER || id == ChunkId::TRI_SMOOTH || id == ChunkId::MAP_FILENAME || IsMapChunk(id) ||
           (id >= ChunkId::POSITION_TRACK && id <= ChunkId::HIDE_TRACK);
}

void CSpoolSink::CountValues(WORD id)
{
    if (id == ChunkId::TRI_SMOOTH) {
        m_counts.smoothedFaces += m_values.GroupedCount();
        ++m_counts.smoothingLists;
    } else if (id >= ChunkId::POSITION_TRACK && id <= ChunkId::HIDE_TRACK) {
        m_counts.keys += m_values.ElementCount();
    } else if ((id == ChunkId::MAP_FILENAME || IsMapChunk(id)) && !m_values.FirstName().empty() &&
               m_counts.mapFiles.size() < SceneCounts::MAX_MAP_FILES) {
        // Repeated names are kept; empty ones, and those past MAX_MAP_FILES, are not.
        m_counts.mapFiles.push_back(m_values.FirstName());
    }
}

void CSpoolSink::EndChunk(int depth)
{
    FlushPending();
    if (static_cast<int>(m_open.size()) != depth + 1)
        return;  // not the chunk open: nothing to close
    Frame frame = m_open.back();
    // Popped before AddToParent, so that the digest goes to the parent and not back into this
    // frame.
    m_open.pop_back();
    RecordHead& head = frame.head;
    // A zero key means that no name turned up while the chunk was open. Unnamed chunks of one id
    // then share a key and differ by digest alone.
    if (head.key == 0)
        SetKey(head, std::string_view());
    // A leaf is its length too; a container's length follows from what it holds.
    if (!(head.flags & RecordHead::CHILD_CHUNKS))
        frame.children.AddWord(static_cast<uint32_t>(head.size));
    head.digest = frame.children.Value();
    // The subtree ends where the spool now ends, which is also where the next sibling will start.
    head.next = m_spool.Size();
    m_spool.Patch(frame.at, &head, sizeof head);
    AddToParent(head.digest);
}

void CSpoolSink::AddDiagnostic(int depth, std::string_view text, const DiagnosticFacts& facts)
{
    if (facts.cause == CAUSE_OPEN && m_openError.empty())
        m_openError = facts.reason.empty() ? std::string(text) : std::string(facts.reason);
    if (facts.cause == CAUSE_MEMORY)
        m_outOfMemory = true;
    if (facts.cause == CAUSE_READ_ERROR && m_readError.empty())
        m_readError = facts.reason.empty() ? std::string(text) : std::string(facts.reason);
    // Held back only while the open chunk's values could still come: once anything follows its own
    // record, the diagnostic is written at once, after those already waiting.
    if (!m_open.empty() && static_cast<int>(m_open.size()) == depth &&
        m_spool.Size() == m_open.back().head.ValuesAt(m_open.back().at) && m_open.back().head.valuesLen == 0) {
        m_pending.push_back({depth, std::string(text), std::string(facts.reason), facts.cause, facts.offset});
        return;
    }
    FlushPending();
    WriteDiagnostic(depth, text, facts.reason, facts.cause, facts.offset);
}

void CSpoolSink::WriteDiagnostic(int depth, std::string_view text, std::string_view reason, DiagnosticCause cause,
                                 LONGLONG offset)
{
    // A diagnostic counts as a child too, so EndChunk no longer hashes the size of the chunk
    // around it.
    if (!m_open.empty())
        m_open.back().head.flags |= RecordHead::CHILD_CHUNKS;
    RecordHead head{};
    head.prev = LinkSibling(m_spool.Size());
    head.lastChild = RecordHead::NONE;
    head.kind = RECORD_DIAGNOSTIC;
    head.cause = static_cast<uint8_t>(cause);
    head.offset = offset;
    head.depth = static_cast<uint32_t>(depth);
    head.textLen = static_cast<uint32_t>(text.size());
    head.nameLen = static_cast<uint32_t>(reason.size());
    // The key leaves out the reason and the digest adds it, so the same message with another
    // reason keeps its key and differs in digest. The offset goes into neither.
    CHasher key;
    HashHead(key, head);
    key.Add(text);
    head.key = key.Value();
    CHasher digest;
    digest.AddWord(head.key);
    digest.Add(WithoutOffsets(reason));
    head.digest = digest.Value();
    // A diagnostic has no children, so its end is known at once and it needs no patch: 20 bytes of
    // text and 10 of reason put next 30 bytes past the head.
    head.next = m_spool.Size() + sizeof head + text.size() + reason.size();
    m_spool.Append(&head, sizeof head);
    m_spool.Append(text.data(), text.size());
    m_spool.Append(reason.data(), reason.size());
    AddToParent(head.digest);
}

void CSpoolSink::End(LONGLONG)
{
    // Diagnostics still waiting are written first, or they would fall beyond m_topEnd.
    FlushPending();
    m_topEnd = m_spool.Size();
}
