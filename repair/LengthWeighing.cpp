#include "repair/LengthWeighing.h"

#include "reader/ChunkBytes.h"
#include "reader/ChunkReader.h"
#include "reader/ChunkVocabulary.h"
#include "repair/RepairSink.h"
#include "repair/TempFiles.h"
#include "values/LayoutLength.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A mend can show the next fault: the passes over the input, at most.
constexpr int PASSES = 8;
// The headers a run's look-ahead reads, at most, and the bytes it scans for a root inside a
// broken body: the weighing stays near a walk's own time whatever the damage.
constexpr long HEADER_BUDGET = 1 << 20;
constexpr LONGLONG SCAN_BUDGET = LONGLONG{256} << 20;
// The levels of nesting weighed: deeper ones, which no exporter writes, cost nothing.
constexpr size_t LEVELS = 4096;

std::string Children(int count) { return std::to_string(count) + (count == 1 ? " sound child" : " sound children"); }
std::string Elements(WORD id, LONG count)
{
    const ChunkPayloadKind* kind = FindPayloadKind(id);
    const PayloadLayout* layout = FindPayloadLayout(id);
    LPCTSTR one = kind && kind->one ? kind->one : layout && layout->element ? layout->element : nullptr;
    LPCTSTR many = kind && kind->one ? kind->many : layout && layout->elements ? layout->elements : nullptr;
    return std::to_string(count) + " " + (one ? (count == 1 ? one : many) : "elements");
}

// A body read through the look-ahead stream, from its first byte.
class CLookBytes final : public CLayoutBytes {
public:
    CLookBytes(CFileStream& look, LONGLONG body) : m_look(look), m_body(body) {}
    bool ReadAt(LONGLONG at, BYTE* out, size_t n) override
    {
        return m_look.Seek(m_body + at - m_look.Tell()) && m_look.Read(out, n) == n;
    }

private:
    CFileStream& m_look;
    LONGLONG m_body;
};

// The pass: the walk's lines without bodies, a stack of the open chunks, and at a fault the
// look-ahead. It stops at the first mend.
class CWeighingPass final : public CChunkSink {
public:
    CWeighingPass(CFileStream& look, LONGLONG size, const std::vector<LengthMend>& done, long& budget,
                  LONGLONG& scanned, const bool& stopped)
        : m_look(look), m_size(size), m_done(done), m_budget(budget), m_scanned(scanned), m_stopped(stopped)
    {
    }

    bool WantsLabels() const override { return false; }
    void AddDetail(int, std::string_view, const PayloadFacts&) override {}

    void AddChunk(int depth, std::string_view, const ChunkFacts& chunk) override
    {
        const size_t at = static_cast<size_t>(depth);
        if (m_deferred && at <= m_hideDepth && chunk.offset >= m_hideTo) {
            Fire();
            return;
        }
        if (at > m_depth || at >= LEVELS)
            return;
        m_depth = at;
        // A structure the walk finds whole is its author's, however odd: a chunk out of its
        // place is weighed only once the walk meets a fault (which a wrong length makes
        // further on), so that a sound file, and every copy the repair writes, is left as it is.
        if (at > 0 && !m_candidate && !MayStandIn(m_levels[at - 1].id, chunk.id)) {
            m_tentative = true;
            Misplaced(at, chunk.id, chunk.offset);
            m_tentative = false;
        }
        // A leaf is no one's parent, and no one's previous sibling to weigh: the entry of a
        // container before it is not adjacent to what follows it.
        if (at > 0 && !IsContainerChunk(chunk.id))
            return;
        Level& level = m_levels[at];
        level.offset = static_cast<uint32_t>(chunk.offset);
        level.length = chunk.size;
        level.rest = static_cast<uint32_t>(chunk.rest);
        level.id = chunk.id;
        level.broken = false;
        m_depth = at + 1;
    }

    void EndChunk(int depth) override
    {
        const size_t at = static_cast<size_t>(depth);
        // The container that the candidate's mend ends sooner closes: the walk is through it.
        if (m_deferred && at < m_hideDepth) {
            Fire();
            return;
        }
        if (at >= m_depth)
            return;
        if (at == 0)
            m_rootLength = m_levels[0].length;
        m_depth = at;
    }

    void AddDiagnostic(int depth, std::string_view, const DiagnosticFacts& facts) override
    {
        const bool fault = facts.cause == CAUSE_TRAILING || facts.cause == CAUSE_STRUCTURE || facts.cause == CAUSE_FILE_END;
        if (fault && depth > 0 && static_cast<size_t>(depth) <= m_depth)
            m_levels[static_cast<size_t>(depth) - 1].broken = true;
        if (fault && m_candidate && !m_found) {
            const size_t at = static_cast<size_t>(depth);
            const bool inside = facts.offset != DiagnosticFacts::NO_OFFSET && facts.offset >= m_hideFrom && facts.offset < m_hideTo;
            if (facts.cause == CAUSE_STRUCTURE && at == m_hideDepth && inside) {
                // Its mend would put this broken chunk before what the walk reads after its
                // container, and the walk would stop at it: the mend goes, the fault is weighed.
                m_candidate = m_deferred = false;
            } else if (inside && at >= m_hideDepth) {
                // Inside a chunk the mend would move: the mend waits until the walk is through
                // them all, since a broken one among them would keep it from what follows.
                m_deferred = true;
                return;
            } else {
                // The first chunk out of its place, before the fault: its mend comes first.
                Fire();
                return;
            }
        }
        if (facts.cause == CAUSE_TRAILING)
            Trailing();
        else if (facts.cause == CAUSE_STRUCTURE && facts.offset == facts.chunk.offset && depth > 0)
            Structure(static_cast<size_t>(depth), facts.chunk);
        else if (facts.cause == CAUSE_STRUCTURE && facts.offset != DiagnosticFacts::NO_OFFSET && depth > 0)
            Array(static_cast<size_t>(depth), facts);
    }

    // The end of a walk that waited for the candidate's mend: it comes now.
    void End(LONGLONG) override
    {
        if (m_deferred)
            Fire();
    }

    bool HasMend() const { return m_found; }
    const LengthMend& GetMend() const { return m_mend; }
    std::vector<FoundRoot>& GetRoots() { return m_roots; }

private:
    // An open chunk: 15 bytes. The entry one deeper than the innermost open chunk is its last
    // child that closed, while its offset lies past the chunk's own. Offsets fit in 32 bits, as
    // in the repair's own stack: every chunk lies in the root's body.
#pragma pack(push, 1)
    struct Level {
        uint32_t offset;
        LONG length;
        uint32_t rest;
        WORD id;
        bool broken;  // the walk met a fault among its children, and went no further in it
    };
#pragma pack(pop)
    struct Chain {
        LONGLONG end;
        int count;
    };
    // A leaf before a fault, for the layout's evidence on its length.
    struct Leaf {
        LONGLONG offset = -1;
        LONG length = 0;
        WORD id = 0;
    };

    // Where a level's body ends as the walk takes it, and as far as the file holds it.
    LONGLONG EndOf(const Level& level) const { return std::min<LONGLONG>(OwnEndOf(level), m_size); }
    // Where its length says it ends, which is what the walk fits a child in, the file's end aside.
    static LONGLONG OwnEndOf(const Level& level)
    {
        return LONGLONG{level.offset} + std::max(LONG{level.length}, HEADER_SIZE);
    }

    bool ReadHeader(LONGLONG at, WORD& id, LONG& length)
    {
        BYTE header[HEADER_SIZE];
        if (at + HEADER_SIZE > m_size || !m_look.Seek(at - m_look.Tell()) || m_look.Read(header, HEADER_SIZE) != HEADER_SIZE)
            return false;
        id = ReadWord(header);
        length = ReadLong(header + 2);
        return true;
    }

    // From from on, the chunks a container of id parent may hold, each whole before limit:
    // where they stop, and how many they are.
    // With strangers, a chunk of an id the table has no name for (a writer's own, as in
    // models from the wild) is passed over where it fits, as readers pass over it, and not
    // counted: the chain's evidence is the others.
    Chain ChainOf(int parent, LONGLONG from, LONGLONG limit, bool strangers = false)
    {
        Chain chain{from, 0};
        WORD id;
        LONG length;
        while (m_budget > 0 && ReadHeader(chain.end, id, length)) {
            --m_budget;
            if (length < HEADER_SIZE || length > limit - chain.end)
                break;
            const bool stranger = strangers && !FindChunkName(id);
            if (!stranger && !MayStandIn(parent, id))
                break;
            chain.end += length;
            chain.count += stranger ? 0 : 1;
        }
        return chain;
    }
    bool Tiles(int parent, LONGLONG from, LONGLONG limit) { return ChainOf(parent, from, limit).end == limit; }
    // Whether at lies inside one of the chunks that lie whole one after another from from on, of
    // whatever id (the walk shows them so): a length that ends there would cut through a chunk
    // the walk found in its place.
    bool CutsThrough(LONGLONG from, LONGLONG limit, LONGLONG at)
    {
        WORD id;
        LONG length;
        for (LONGLONG next = from; next < at && m_budget > 0 && ReadHeader(next, id, length); next += length) {
            --m_budget;
            if (length < HEADER_SIZE || length > limit - next)
                return false;
            if (next + length > at)
                return true;
        }
        return false;
    }

    // Whether a length that ends at at would take in, or cut through, what the walk reads after
    // from, the chunk's own end, in a parent whose length ends at limit: a chunk whose header fits
    // there is one the walk reads in its place (and what follows it too, and what it holds, even
    // where the file's end cuts it), and a weighed length leaves it there.
    bool TakesIn(LONGLONG from, LONGLONG limit, LONGLONG at) { return from < at && ReadsAt(from, limit); }
    // Whether the walk reads a chunk at from, in a parent whose length ends at limit: its header
    // fits there.
    bool ReadsAt(LONGLONG from, LONGLONG limit)
    {
        WORD id;
        LONG length;
        if (m_budget <= 0 || !ReadHeader(from, id, length))
            return false;
        --m_budget;
        return length >= HEADER_SIZE && length <= limit - from;
    }

    // Where a container's first child begins, after its name or leading payload; -1 where that
    // cannot be read.
    LONGLONG RestOf(WORD id, LONGLONG offset, LONGLONG limit)
    {
        const LONGLONG body = offset + HEADER_SIZE;
        if (IsNamedChunk(id)) {
            BYTE bytes[256];
            const LONGLONG n = std::min<LONGLONG>(sizeof bytes, limit - body);
            if (n <= 0 || !m_look.Seek(body - m_look.Tell()) || m_look.Read(bytes, static_cast<size_t>(n)) != static_cast<size_t>(n))
                return -1;
            const void* zero = std::memchr(bytes, 0, static_cast<size_t>(n));
            return zero ? body + (static_cast<const BYTE*>(zero) - bytes) + 1 : -1;
        }
        if (id == ChunkId::TRI_FACELIST) {
            BYTE count[2];
            if (body + 2 > limit || !m_look.Seek(body - m_look.Tell()) || m_look.Read(count, 2) != 2)
                return -1;
            return body + 2 + LONGLONG{ReadWord(count)} * 8;
        }
        if (id == ChunkId::LIGHT)
            return body + 12;
        return body;
    }

    // A length to set, where the chunk's children, from rest on, are a sound chain that ends
    // exactly where the new length does: what the repair then keeps of it is what it held.
    void Mend(LONGLONG offset, WORD id, LONG from, LONGLONG to, LONGLONG rest, LONG elements = 0, int siblings = 0,
              WORD next = 0)
    {
        if (m_found || m_candidate || m_stopped || to < HEADER_SIZE || to == from || offset + to > m_size)
            return;
        // A face list's sub-chunks follow all the faces its count lists, wherever the walk took
        // them to begin when they did not fit.
        if (id == ChunkId::TRI_FACELIST)
            rest = std::max(rest, RestOf(ChunkId::TRI_FACELIST, offset, offset + to));
        if (rest < 0 || rest > offset + to)
            return;
        const Chain chain = ChainOf(id, rest, offset + to, m_strangers);
        const int children = chain.count;
        if (chain.end != offset + to || (children == 0 && elements == 0 && siblings == 0 && !m_last))
            return;
        for (const LengthMend& done : m_done)
            if (done.offset == offset)
                return;
        m_mend = LengthMend{offset, id, from, static_cast<LONG>(to), children, elements, siblings, next, m_last};
        if (m_tentative) {
            m_candidate = true;
            return;
        }
        m_found = true;
        Refuse(REFUSAL_COPY);
    }

    void Fire()
    {
        m_deferred = false;
        m_found = true;
        Refuse(REFUSAL_COPY);
    }

    // A chunk of a kind its container does not hold: its previous sibling is too short for it
    // (its length ends before its last children), or its container too long (it runs on into
    // what follows it).
    // faulty: the chunk fits where it stands and is broken in itself (a name without its 0).
    void Misplaced(size_t depth, WORD id, LONGLONG offset, bool faulty = false)
    {
        m_hideFrom = m_hideTo = 0;
        const Level& parent = m_levels[depth - 1];
        const LONGLONG parentEnd = EndOf(parent);
        // The previous sibling, closed: the entry at this depth, written after its parent opened.
        const Level& last = m_levels[depth];
        // One the walk broke off in would stop the walk of the mended file before what it took in.
        if (depth < LEVELS && last.offset > parent.offset && LONGLONG{last.offset} + last.length == offset &&
            IsContainerChunk(last.id) && !last.broken && MayStandIn(last.id, id)) {
            const Chain chain = ChainOf(last.id, offset, parentEnd);
            if (chain.end > offset && Tiles(parent.id, chain.end, parentEnd)) {
                Mend(last.offset, last.id, last.length, chain.end - last.offset, last.rest);
                return;
            }
        }
        if (depth < 2 || offset < LONGLONG{parent.rest})
            return;
        const Level& grand = m_levels[depth - 2];
        if (!Tiles(grand.id, offset, EndOf(grand)))
            return;
        // What the walk reads after the container's own end stays as it reads it: where a chunk
        // stands there, the chain from this one on does not cut through that end, and a broken
        // chunk, at which the walk of the mended file would stop, does not come before it.
        const LONGLONG ownEnd = OwnEndOf(parent);
        const bool readsAfter = ownEnd < OwnEndOf(grand) && ReadsAt(ownEnd, OwnEndOf(grand));
        if (readsAfter && (faulty || CutsThrough(offset, OwnEndOf(grand), ownEnd)))
            return;
        m_hideDepth = depth;
        m_hideFrom = offset;
        m_hideTo = readsAfter ? ownEnd : offset;
        Mend(parent.offset, parent.id, parent.length, offset - parent.offset, parent.rest);
    }

    // A chunk that does not fit where it stands.
    void Structure(size_t depth, const DiagnosticFacts::Chunk& chunk)
    {
        if (m_found || depth > m_depth)
            return;
        m_depth = depth;
        const Level& parent = m_levels[depth - 1];
        if (LeafByLayout(depth, chunk))
            return;
        if (!MayStandIn(parent.id, chunk.id)) {
            Misplaced(depth, chunk.id, chunk.offset,
                      chunk.length >= HEADER_SIZE && chunk.offset + LONGLONG{chunk.length} <= OwnEndOf(parent));
            if (!m_found)
                ScanForRoot(LONGLONG{parent.offset} + HEADER_SIZE, EndOf(parent));
            return;
        }
        const LONGLONG parentEnd = EndOf(parent);
        const LONGLONG end = chunk.offset + LONGLONG{chunk.length};
        const bool past = end > LONGLONG{parent.offset} + std::max(LONG{parent.length}, HEADER_SIZE);
        // Its own length is wrong: its children end inside its parent, and its parent's chain
        // goes on soundly from there.
        if (IsContainerChunk(chunk.id) && (past || chunk.length < HEADER_SIZE)) {
            const LONGLONG rest = RestOf(chunk.id, chunk.offset, parentEnd);
            if (rest >= 0 && rest <= parentEnd) {
                const Chain children = ChainOf(chunk.id, rest, parentEnd);
                if (children.count > 0 && Tiles(parent.id, children.end, parentEnd)) {
                    Mend(chunk.offset, chunk.id, chunk.length, children.end - chunk.offset, rest);
                    return;
                }
                // A chunk of the writer's own among its children, which readers pass over: its
                // children, that one among them, still end exactly at its parent's end, the last
                // child there.
                const Chain withStrangers = ChainOf(chunk.id, rest, parentEnd, true);
                if (withStrangers.count > 0 && withStrangers.end == parentEnd) {
                    m_strangers = true;
                    Mend(chunk.offset, chunk.id, chunk.length, parentEnd - chunk.offset, rest);
                    m_strangers = false;
                    if (m_found || m_candidate)
                        return;
                }
            }
        }
        // Its parent's length is wrong: the chunk is whole, and it and what follows it are a
        // sound chain up to where its parent's parent ends (the file's, for the root).
        if (past && chunk.length >= HEADER_SIZE && end <= m_size && OwnChildrenSound(chunk)) {
            const int grandId = depth == 1 ? FILE_LEVEL : m_levels[depth - 2].id;
            const LONGLONG grandEnd = depth == 1 ? m_size : EndOf(m_levels[depth - 2]);
            if (end <= grandEnd) {
                const Chain chain = ChainOf(parent.id, end, grandEnd);
                // After the root the walk reads no sibling; after any other chunk it reads on
                // in the chunk's parent, and what it finds there stays.
                const LONGLONG parentOwnEnd = OwnEndOf(parent);
                if (Tiles(grandId, chain.end, grandEnd) &&
                    !(depth == 1 ? CutsThrough(parentOwnEnd, grandEnd, chain.end)
                                 : TakesIn(parentOwnEnd, OwnEndOf(m_levels[depth - 2]), chain.end))) {
                    Mend(parent.offset, parent.id, parent.length, chain.end - parent.offset, parent.rest);
                    return;
                }
            }
        }
        ScanForRoot(LONGLONG{parent.offset} + HEADER_SIZE, parentEnd);
    }

    // A leaf whose length disagrees with its payload's layout, where a sound chain of siblings
    // begins at the layout's end and runs to the parent's: the chunk that does not fit, a leaf
    // running past its parent, or the leaf before it, whose end it begins at. One wrong byte of a
    // length makes either; the layout and the chain after it are what the writer meant.
    bool LeafByLayout(size_t depth, const DiagnosticFacts::Chunk& chunk)
    {
        const Level& parent = m_levels[depth - 1];
        if (!IsContainerChunk(chunk.id) && WeighLeaf(parent, chunk.offset, chunk.id, chunk.length))
            return true;
        Leaf leaf;
        return PreviousLeaf(parent, chunk.offset, leaf) && WeighLeaf(parent, leaf.offset, leaf.id, leaf.length);
    }

    // The leaf that ends where the chunk at offset begins, among the parent's children: found by
    // their headers from the first on, at a fault only, so that the walk of a sound file keeps
    // nothing of its leaves.
    bool PreviousLeaf(const Level& parent, LONGLONG offset, Leaf& leaf)
    {
        WORD id;
        LONG length;
        LONGLONG at = parent.rest;
        while (at < offset && m_budget > 0 && ReadHeader(at, id, length)) {
            --m_budget;
            if (length < HEADER_SIZE || length > offset - at)
                return false;
            leaf = Leaf{at, length, id};
            at += length;
        }
        return at == offset && leaf.offset >= 0 && !IsContainerChunk(leaf.id);
    }

    bool WeighLeaf(const Level& parent, LONGLONG offset, WORD id, LONG length)
    {
        const PayloadLayout* layout = FindPayloadLayout(id);
        if (!layout || !LayoutGivesLength(*layout) || m_budget <= 0)
            return false;
        const LONGLONG parentEnd = EndOf(parent);
        CLookBytes bytes(m_look, offset + HEADER_SIZE);
        const LONGLONG limit = parentEnd - offset - HEADER_SIZE;
        const LONGLONG body = LayoutBodyLength(*layout, bytes, limit);
        --m_budget;
        if (body < 0 || HEADER_SIZE + body == LONGLONG{length})
            return false;
        const LONGLONG end = offset + HEADER_SIZE + body;
        const LONGLONG elements = LayoutElementCount(*layout, bytes, limit);
        // The last child, short of its layout by fewer bytes than a header, where those bytes are
        // all there is up to its parent's end.
        const LONGLONG stored = offset + LONGLONG{length};
        if (end == parentEnd && stored < parentEnd && parentEnd - stored < HEADER_SIZE && length >= HEADER_SIZE) {
            m_last = true;
            Mend(offset, id, length, HEADER_SIZE + body, end, static_cast<LONG>(elements));
            m_last = false;
            return m_found;
        }
        const Chain chain = ChainOf(parent.id, end, parentEnd);
        WORD next;
        LONG nextLength;
        // A chain of unknown ids or empty chunks is what stray bytes make: the first is one Kivrel
        // knows.
        if (chain.count == 0 || chain.end != parentEnd || !ReadHeader(end, next, nextLength) || next == 0 ||
            !FindChunkIdRow(next))
            return false;
        Mend(offset, id, length, HEADER_SIZE + body, end, static_cast<LONG>(elements), chain.count, next);
        return m_found;
    }

    // An array whose elements do not fit in its chunk: where they and what follows them are a
    // sound chain up to the end of the chunk's parent, the chunk's length is the wrong one (a
    // face list's, with its own sub-chunks after its faces).
    void Array(size_t depth, const DiagnosticFacts& facts)
    {
        const DiagnosticFacts::Chunk& chunk = facts.chunk;
        const ChunkPayloadKind* kind = FindPayloadKind(chunk.id);
        if (m_found || !kind || kind->payload != PAYLOAD_ARRAY || depth > m_depth + 1 || depth < 1)
            return;
        // The array's chunk is open (a face list) or is a leaf, which the stack does not hold.
        size_t parentAt = std::min(depth, m_depth) - 1;
        if (m_levels[parentAt].offset == chunk.offset && m_levels[parentAt].id == chunk.id) {
            if (parentAt == 0)
                return;
            --parentAt;
        }
        const Level& parent = m_levels[parentAt];
        const LONGLONG parentEnd = EndOf(parent);
        BYTE bytes[2];
        if (!m_look.Seek(facts.offset - m_look.Tell()) || m_look.Read(bytes, 2) != 2)
            return;
        const LONG count = ReadWord(bytes);
        const LONGLONG arrayEnd = facts.offset + 2 + LONGLONG{count} * kind->size;
        if (count == 0 || arrayEnd > parentEnd)
            return;
        const LONGLONG end = IsContainerChunk(chunk.id) ? ChainOf(chunk.id, arrayEnd, parentEnd).end : arrayEnd;
        // The walk reads on at the chunk's own end: a sibling it finds there is no element.
        if (Tiles(parent.id, end, parentEnd) &&
            !TakesIn(chunk.offset + std::max(LONG{chunk.length}, LONG{1}), OwnEndOf(parent), end))
            Mend(chunk.offset, chunk.id, chunk.length, end - chunk.offset, IsContainerChunk(chunk.id) ? arrayEnd : end, count);
    }

    bool OwnChildrenSound(const DiagnosticFacts::Chunk& chunk)
    {
        if (!IsContainerChunk(chunk.id))
            return true;
        const LONGLONG end = chunk.offset + LONGLONG{chunk.length};
        const LONGLONG rest = RestOf(chunk.id, chunk.offset, end);
        return rest >= 0 && rest <= end && Tiles(chunk.id, rest, end);
    }

    // The bytes after the root: more of the root's children (its length too small), or other
    // roots.
    void Trailing()
    {
        const LONGLONG rootEnd = HEADER_SIZE + std::max<LONGLONG>(0, LONGLONG{m_rootLength} - HEADER_SIZE);
        const Chain chain = ChainOf(MAIN3DS, rootEnd, m_size);
        if (chain.count > 0 && Tiles(FILE_LEVEL, chain.end, m_size)) {
            Mend(0, MAIN3DS, m_rootLength, chain.end, HEADER_SIZE);
            if (m_found)
                return;
        }
        WORD id;
        LONG length;
        for (LONGLONG at = rootEnd; m_budget > 0 && ReadHeader(at, id, length) && id == MAIN3DS &&
                                    length >= HEADER_SIZE && length <= m_size - at;
             at += length) {
            --m_budget;
            m_roots.push_back(FoundRoot{at, length});
        }
    }

    // A 3DS root inside the broken body of the chunk that holds a fault (a download restarted
    // and appended: the whole model begins inside the first one's last chunks): its length fits
    // in the file, and its first child is one a root holds. The first one found in the body.
    void ScanForRoot(LONGLONG from, LONGLONG to)
    {
        BYTE block[1 << 12];
        for (LONGLONG at = from; at + 2 * HEADER_SIZE <= to && m_scanned < SCAN_BUDGET;) {
            const size_t n = static_cast<size_t>(std::min<LONGLONG>(sizeof block, to - at));
            if (!m_look.Seek(at - m_look.Tell()) || m_look.Read(block, n) != n)
                return;
            m_scanned += static_cast<LONGLONG>(n);
            for (size_t i = 0; i + 1 < n; ++i) {
                if (block[i] != 0x4D || block[i + 1] != 0x4D)
                    continue;
                const LONGLONG root = at + static_cast<LONGLONG>(i);
                WORD id, childId;
                LONG length, childLength;
                if (ReadHeader(root, id, length) && length >= 2 * HEADER_SIZE && length <= m_size - root &&
                    ReadHeader(root + HEADER_SIZE, childId, childLength) && childId != MAIN3DS &&
                    MayStandIn(MAIN3DS, childId) && FindChunkName(childId) && childLength >= HEADER_SIZE &&
                    childLength <= length - HEADER_SIZE) {
                    if (std::none_of(m_roots.begin(), m_roots.end(), [&](const FoundRoot& found) { return found.offset == root; }))
                        m_roots.push_back(FoundRoot{root, length});
                    return;
                }
            }
            // A pair split across two blocks is seen from the next one.
            at += static_cast<LONGLONG>(n > 1 ? n - 1 : n);
        }
    }

    CFileStream& m_look;
    LONGLONG m_size;
    const std::vector<LengthMend>& m_done;
    long& m_budget;
    LONGLONG& m_scanned;
    const bool& m_stopped;
    // The open chunks from the root down, the first LEVELS of them; m_depth are open.
    std::unique_ptr<Level[]> m_levels = std::make_unique<Level[]>(LEVELS + 1);
    size_t m_depth = 0;
    bool m_last = false;  // weighing a last leaf against its parent's end
    bool m_strangers = false;  // weighing a container's children with the writer's own chunks among them
    LONG m_rootLength = 0;
    bool m_found = false;
    bool m_tentative = false;  // weighing a misplaced chunk before any fault
    bool m_candidate = false;  // m_mend holds a misplaced chunk's mend, waiting for a fault
    // Where, at which depth, a broken chunk found before the candidate's fault would keep the walk
    // of the mended file from chunks it reads now: none where m_hideFrom is m_hideTo. Where a
    // fault came inside that span, the candidate's mend waits until the walk is through it.
    size_t m_hideDepth = 0;
    LONGLONG m_hideFrom = 0;
    LONGLONG m_hideTo = 0;
    bool m_deferred = false;
    LengthMend m_mend{};
    std::vector<FoundRoot> m_roots;
};

// The repair's sink with the weighing beside it: each line goes to the weighing first, and a
// mend found stops the walk, as the sink's own refusal would.
class CWeighedSink final : public CRepairSink {
public:
    CWeighedSink(LONGLONG size, CCopyWriter& out, CRepairReport& report, std::unique_ptr<CWeighingPass> weighing)
        : CRepairSink(size, out, report), m_pass(std::move(weighing)), m_weighing(*m_pass)
    {
    }
    // What the walk reads, for a text-mode transfer that its first fault may show; with a
    // transfer already found (undone), none is looked for.
    void LookForRemovedCr(int fd, LONGLONG base, bool look)
    {
        m_fd = fd;
        m_base = base;
        m_lookForCr = look;
    }
    CWeighingPass& GetPass() { return m_weighing; }

    void AddChunk(int depth, std::string_view label, const ChunkFacts& chunk) override
    {
        m_weighing.AddChunk(depth, label, chunk);
        if (!Mended())
            CRepairSink::AddChunk(depth, label, chunk);
    }
    void EndChunk(int depth) override
    {
        m_weighing.EndChunk(depth);
        if (!Mended())
            CRepairSink::EndChunk(depth);
    }
    void AddDiagnostic(int depth, std::string_view text, const DiagnosticFacts& facts) override
    {
        if (!m_faulted) {
            m_faulted = true;
            m_firstStructure = facts.cause == CAUSE_STRUCTURE ? facts.offset : -1;
        }
        m_weighing.AddDiagnostic(depth, text, facts);
        if (!Mended())
            CRepairSink::AddDiagnostic(depth, text, facts);
    }
    void End(LONGLONG size) override
    {
        m_weighing.End(size);
        if (Mended())
            return;
        // A file short of its root whose walk breaks inside it, not at its end, may have lost
        // the CR before its LF bytes: looked at only then, so that a sound or cut file costs
        // nothing.
        if (m_lookForCr && m_firstStructure >= 0 && m_fd >= 0 && size >= 0) {
            m_removed = FindRemovedCr(m_fd, m_base, size, m_firstStructure);
            if (m_removed.kind == TextTransfer::REMOVED)
                SayTextTransfer(m_removed);
        }
        CRepairSink::End(size);
    }

private:
    // A mend found: this pass's copy and notes are taken back, and the walk stops.
    bool Mended()
    {
        if (!m_weighing.IsRefused())
            return false;
        Refuse(REFUSAL_COPY);
        return true;
    }

public:

private:
    // Kept as long as the sink, whose lines it takes; it reads nothing once the walk is over.
    std::unique_ptr<CWeighingPass> m_pass;
    CWeighingPass& m_weighing;
    int m_fd = -1;
    LONGLONG m_base = 0;
    bool m_lookForCr = false;
    bool m_faulted = false;
    LONGLONG m_firstStructure = -1;  // the first fault's offset, where it is a structure's
    TextTransfer m_removed;
};

} // namespace

bool OpenInputAt(CFileStream& stream, int fd, LONGLONG offset)
{
    // The stream reads a regular file by position from the offset its descriptor stands at when
    // it opens, on a duplicate of fd: fd's offset is set for that moment and put back, so that
    // no second description (through /proc, which a container may lack) is needed.
    stream.Close();
    const off_t was = lseek(fd, 0, SEEK_CUR);
    if (was < 0 || lseek(fd, static_cast<off_t>(offset), SEEK_SET) != offset)
        return false;
    const bool open = stream.OpenDescriptor(fd);
    const int error = errno;
    lseek(fd, was, SEEK_SET);
    errno = error;
    return open;
}

std::string MendReason(const LengthMend& mend)
{
    const std::string length = "length " + std::to_string(static_cast<uint32_t>(mend.from));
    std::string held = mend.elements > 0 ? Elements(mend.id, mend.elements) : std::string();
    if (mend.last)
        held = (held.empty() ? std::to_string(static_cast<uint32_t>(mend.to)) + " bytes by its layout" : held) +
               ", which end where its parent does";
    if (mend.siblings > 0) {
        if (held.empty())
            held = std::to_string(static_cast<uint32_t>(mend.to)) + " bytes by its layout";
        held += ", before a sound chain of " + std::to_string(mend.siblings) +
                (mend.siblings == 1 ? " chunk, " : " chunks from ") + GetReportName(mend.next) +
                (mend.siblings == 1 ? "" : " on");
    }
    if (mend.children > 0)
        held += (held.empty() ? "" : " and ") + Children(mend.children);
    return length + (static_cast<uint32_t>(mend.to) > static_cast<uint32_t>(mend.from) ? " is too small for its "
                                                                                         : " is too big for its ") +
           held;
}

CLengthWeighing::~CLengthWeighing()
{
    m_mended.Close();
    if (m_copy >= 0)
        close(m_copy);
}

CLengthWeighing::Pass CLengthWeighing::Walk(CFileStream& stream, CCopyWriter& out, CRepairReport& report)
{
    if (m_passes == 0)
        m_budget = HEADER_BUDGET;
    const LONGLONG size = stream.IsOpen() ? stream.GetLength() : -1;
    if (m_passes == 0 && m_copy < 0 && m_fd >= 0 && size >= 0 && MayHaveAddedCr(m_fd, m_base, size)) {
        if (!LookForTextTransfer(size))
            return FAILED;
        if (m_transfer.kind == TextTransfer::ADDED) {
            ++m_passes;
            return AGAIN;
        }
    }
    // The look-ahead reads what the walk reads: the input, or its copy with the lengths mended.
    CFileStream look;
    const bool canLook = m_copy >= 0 ? OpenInputAt(look, m_copy, 0) : m_fd >= 0 && OpenInputAt(look, m_fd, m_base);
    if (!canLook && (m_fd >= 0 || m_copy >= 0)) {
        // Out of descriptors, say: a walk without the weighing would be a quieter repair.
        m_error = std::string("cannot read the input again to weigh its lengths: ") + std::strerror(errno);
        return FAILED;
    }
    if (!canLook) {
        m_sink = std::make_unique<CRepairSink>(size, out, report);
        m_sink->SetMends(&m_mends);
        m_sink->SetTextTransfer(&m_transfer);
        m_sink->ReadFixes(m_fd, m_base);
        CChunkReader().Load(stream, *m_sink);
        return DONE;
    }
    if (m_passes >= PASSES)
        m_stopped = true;
    auto weighed = std::make_unique<CWeighedSink>(
        size, out, report, std::make_unique<CWeighingPass>(look, size, m_mends, m_budget, m_scanned, m_stopped));
    CWeighingPass& weighing = weighed->GetPass();
    weighed->SetMends(&m_mends);
    weighed->SetIdMends(&m_ids);
    weighed->SetTextTransfer(&m_transfer);
    weighed->LookForRemovedCr(m_copy >= 0 ? m_copy : m_fd, m_copy >= 0 ? 0 : m_base, m_transfer.kind == TextTransfer::NONE);
    weighed->ReadFixes(m_copy >= 0 ? m_copy : m_fd, m_copy >= 0 ? 0 : m_base);
    if (const Pass restored = RestoreIds(size, weighed->GetFixes()); restored != DONE) {
        m_sink = std::move(weighed);
        return restored;
    }
    CChunkReader().Load(stream, *weighed);
    m_sink = std::move(weighed);
    if (!weighing.HasMend()) {
        m_roots = std::move(weighing.GetRoots());
        const auto byOffset = [](const FoundRoot& a, const FoundRoot& b) { return a.offset < b.offset; };
        std::sort(m_roots.begin(), m_roots.end(), byOffset);
        m_roots.erase(std::unique(m_roots.begin(), m_roots.end(),
                                  [](const FoundRoot& a, const FoundRoot& b) { return a.offset == b.offset; }),
                      m_roots.end());
        return DONE;
    }
    ++m_passes;
    const LengthMend mend = weighing.GetMend();
    if (!Patch(size, mend))
        return FAILED;
    m_mends.insert(std::upper_bound(m_mends.begin(), m_mends.end(), mend,
                                    [](const LengthMend& a, const LengthMend& b) { return a.offset < b.offset; }),
                   mend);
    if (!OpenInputAt(m_mended, m_copy, 0)) {
        m_error = std::string("cannot read the mended copy of the input: ") + std::strerror(errno);
        return FAILED;
    }
    return AGAIN;
}

void CHeldReport::Add(const RepairNote& note)
{
    if (m_through) {
        m_report.Add(note);
        return;
    }
    m_notes.push_back(note);
    if (m_notes.size() >= HOLD) {
        m_weighing.StopMending();
        Release();
        m_through = true;
    }
}

void CHeldReport::Release()
{
    for (const RepairNote& note : m_notes)
        m_report.Add(note);
    m_notes.clear();
}

CLengthWeighing::Pass CLengthWeighing::RestoreIds(LONGLONG size, const std::vector<Finding>& fixes)
{
    if (m_stopped || fixes.empty())
        return DONE;
    const std::vector<IdMend> ids = NewIdMends(fixes, m_ids, m_copy >= 0 ? m_copy : m_fd, m_copy >= 0 ? 0 : m_base);
    if (ids.empty())
        return DONE;
    ++m_passes;
    if (!MakeCopy(size))
        return FAILED;
    if (!WriteIdMends(m_copy, ids)) {
        m_error = std::string("cannot mend the copy of the input: ") + std::strerror(errno);
        return FAILED;
    }
    AddIdMends(m_ids, ids);
    if (!OpenInputAt(m_mended, m_copy, 0)) {
        m_error = std::string("cannot read the mended copy of the input: ") + std::strerror(errno);
        return FAILED;
    }
    return AGAIN;
}

// A temporary file, empty, for the copy of the input that the passes walk.
bool CLengthWeighing::MakeTempFile()
{
    const std::string folder = temp_files::SpoolFolder();
    m_copy = open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (m_copy < 0)
        m_copy = temp_files::CreateHidden(folder);
    if (m_copy < 0) {
        m_error = "cannot make a temporary file in " + folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool CLengthWeighing::LookForTextTransfer(LONGLONG size)
{
    if (!MakeTempFile())
        return false;
    m_transfer = FindAddedCr(m_fd, m_base, size, m_copy);
    if (m_transfer.kind == TextTransfer::ADDED) {
        if (OpenInputAt(m_mended, m_copy, 0))
            return true;
        m_error = std::string("cannot read the input without its CR bytes: ") + std::strerror(errno);
        return false;
    }
    // The copy holds what the search wrote, not the input: a mend makes it anew.
    close(m_copy);
    m_copy = -1;
    return true;
}

// Writes the mend into the copy of the input, made first where there is none yet.
bool CLengthWeighing::Patch(LONGLONG size, const LengthMend& mend)
{
    if (!MakeCopy(size))
        return false;
    BYTE field[4];
    const uint32_t length = static_cast<uint32_t>(mend.to);
    for (int i = 0; i < 4; ++i)
        field[i] = static_cast<BYTE>(length >> (8 * i));
    if (pwrite(m_copy, field, 4, static_cast<off_t>(mend.offset + 2)) != 4) {
        m_error = std::string("cannot mend the copy of the input: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// The copy of the input that mends are written into, made where there is none yet.
bool CLengthWeighing::MakeCopy(LONGLONG size)
{
    if (m_copy < 0) {
        if (!MakeTempFile())
            return false;
        static char block[1 << 16];
        for (LONGLONG done = 0; done < size;) {
            const ssize_t got = pread(m_fd, block, static_cast<size_t>(std::min<LONGLONG>(sizeof block, size - done)),
                                      static_cast<off_t>(m_base + done));
            if (got <= 0 || pwrite(m_copy, block, static_cast<size_t>(got), static_cast<off_t>(done)) != got) {
                m_error = std::string("cannot copy the input to mend it: ") + std::strerror(got < 0 ? errno : EIO);
                return false;
            }
            done += got;
        }
    }
    return true;
}
