#include "check/LikelyContainer.h"

#include "check/CheckText.h"
#include "reader/BodyReader.h"
#include "reader/ChunkBytes.h"
#include "values/PayloadLayouts.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The headers read for one leaf at most, and the levels below it whose chains are followed
// (an editor's objects, their meshes, a mesh's face list, the face list's groups): what lies
// deeper is taken as its parent's chain has it. Only a leaf that passes the quick test pays this.
constexpr long HEADERS = 1 << 16;
constexpr int LEVELS = 4;
// The distinct kinds of child a description names, at most.
constexpr size_t NAMED = 6;

// Whether parent may hold a chunk of id child, as MayStandIn answers it from the same tables:
// asked here without calling it, since one more caller of the vocabulary's lookup made the
// optimiser call it out of line on the repair's path through every chunk (9 instructions a leaf
// more, counted with callgrind).
bool StandsIn(int parent, WORD child)
{
    const ChunkPlace place = GetChunkPlace(child);
    if (place == PLACE_ANY)
        return parent != FILE_LEVEL;
    return parent >= g_placeParents[place].lowest && parent <= g_placeParents[place].highest;
}

bool OneBitOrByte(WORD a, WORD b)
{
    const unsigned x = static_cast<unsigned>(a ^ b);
    return x != 0 && ((x & (x - 1)) == 0 || (x & 0xFF00) == 0 || (x & 0x00FF) == 0);
}

bool OneBit(WORD a, WORD b)
{
    const unsigned x = static_cast<unsigned>(a ^ b);
    return x != 0 && (x & (x - 1)) == 0;
}

// The bytes of a payload that is fields alone, each of a fixed size; 0 where it varies.
LONGLONG FixedLayout(const PayloadLayout* layout)
{
    if (!layout || layout->count != COUNT_NONE || layout->subChunks)
        return 0;
    LONGLONG bytes = 0;
    for (uint8_t i = 0; i < layout->fieldCount; ++i) {
        const FieldLayout& field = layout->fields[i];
        if (field.type == FIELD_RESERVED) {
            bytes += field.count;
            continue;
        }
        const int size = FieldTypeSize(field.type);
        if (size == 0)
            return 0;
        bytes += LONGLONG{size} * field.count;
    }
    return bytes;
}

// The same of an id's payload, 0 where it is not known: each layout's, reckoned once, since it
// is asked of every leaf with a body.
LONGLONG FixedBody(WORD id)
{
    static const std::vector<LONGLONG> sizes = [] {
        std::vector<LONGLONG> bytes;
        for (const PayloadLayout* layout = g_payloadLayouts; layout->id; ++layout)
            bytes.push_back(FixedLayout(layout));
        return bytes;
    }();
    const PayloadLayout* layout = FindPayloadLayout(id);
    return layout ? sizes[static_cast<size_t>(layout - g_payloadLayouts)] : 0;
}

// The known containers' ids, selected from the vocabulary once.
constexpr size_t CountContainers()
{
    size_t count = 0;
    for (const ChunkIdFacts* row = g_chunkIds; row->id; ++row)
        count += (row->roles & ROLE_CONTAINER) ? 1 : 0;
    return count;
}
struct Containers {
    WORD ids[CountContainers()];
    size_t count = 0;
    Containers()
    {
        for (const ChunkIdFacts* row = g_chunkIds; row->id; ++row)
            if (row->roles & ROLE_CONTAINER)
                ids[count++] = row->id;
    }
};

// The containers a leaf of id in parent may be, one bit or byte away; at most a handful.
template <typename Each>
void EachNeighbour(int parent, WORD id, Each each)
{
    static const Containers containers;
    for (size_t i = 0; i < containers.count; ++i)
        if (OneBitOrByte(containers.ids[i], id) && StandsIn(parent, containers.ids[i]))
            each(containers.ids[i]);
}

// The top-level chain of a body read as a container's: its kinds of child in order, how many of
// each, and whether one of them stands in nothing but that container.
struct Chain {
    struct Kind {
        WORD id;
        int count;
    };
    Kind kinds[NAMED] = {};
    size_t distinct = 0;
    int more = 0;      // children of kinds past the named ones, or of no name
    int children = 0;
    bool telling = false;

    void Add(WORD container, WORD id)
    {
        ++children;
        // A kind that stands in its own place (not anywhere) and has a row is evidence of the
        // container; a value is that of a colour or percentage block.
        if (FindChunkFacts(id) && (GetChunkPlace(id) != PLACE_ANY || (children == 1 && IsValueOfBlock(container, id))))
            telling = true;
        if (!FindChunkFacts(id)) {
            ++more;
            return;
        }
        for (size_t i = 0; i < distinct; ++i)
            if (kinds[i].id == id) {
                ++kinds[i].count;
                return;
            }
        if (distinct == NAMED) {
            ++more;
            return;
        }
        kinds[distinct++] = Kind{id, 1};
    }
};

class CBodyScan {
public:
    explicit CBodyScan(CBodyReader& body) : m_body(body) {}

    // A container's body from the position, just past its header, to end: its leading payload,
    // then its chain. top: the chain to describe, for the leaf's own body; faces: a face list's.
    bool Body(WORD id, LONGLONG end, int level, Chain* top, LONG* faces, int64_t vertices)
    {
        if (const ChunkPayloadKind* kind = FindPayloadKind(id)) {
            switch (kind->payload) {
            case PAYLOAD_ARRAY: {
                BYTE spare[2];
                const BYTE* bytes = end - m_body.Tell() >= 2 ? m_body.ReadInPlace(2, spare) : nullptr;
                if (!bytes)
                    return false;
                const LONG count = ReadWord(bytes);
                if (LONGLONG{count} * kind->size > end - m_body.Tell())
                    return false;
                if (faces)
                    *faces = count;
                if (id == ChunkId::TRI_FACELIST && vertices >= 0) {
                    if (!FacesWithin(count, vertices))
                        return false;
                } else {
                    m_body.Skip(LONGLONG{count} * kind->size);
                }
                break;
            }
            case PAYLOAD_POSITION:
            case PAYLOAD_VERSION:
                if (kind->size > end - m_body.Tell())
                    return false;
                m_body.Skip(kind->size);
                break;
            case PAYLOAD_NONE:
                break;
            }
        }
        if (IsNamedChunk(id) && !SkipName(end))
            return false;
        return Tiles(id, end, level, top);
    }

    const std::string& GetName() const { return m_name; }

private:
    // The chunks from the position to end, in a container of id parent: whether they tile it
    // exactly, each of a kind parent holds and each container among them sound as deep as
    // LEVELS.
    bool Tiles(WORD parent, LONGLONG end, int level, Chain* top)
    {
        while (m_body.Tell() < end) {
            const LONGLONG at = m_body.Tell();
            WORD id;
            LONG length;
            if (--m_budget < 0 || end - at < HEADER_SIZE || !m_body.ReadChunkHeader(id, length))
                return false;
            if (length < HEADER_SIZE || length > end - at || !StandsIn(parent, id))
                return false;
            if (top)
                top->Add(parent, id);
            const LONGLONG childEnd = at + length;
            if (IsContainerChunk(id) && level < LEVELS && !Body(id, childEnd, level + 1, nullptr, nullptr, -1))
                return false;
            m_body.Skip(childEnd - m_body.Tell());
            if (m_body.Tell() != childEnd)
                return false;  // the file ends inside it
        }
        return m_body.Tell() == end;
    }

    // Past a name and its 0 before end, the first bytes of the first name kept.
    bool SkipName(LONGLONG end)
    {
        const bool keep = m_name.empty();
        while (m_body.Tell() < end) {
            size_t count = 0;
            const BYTE* bytes = m_body.Ahead(count);
            BYTE one;
            if (!bytes || count == 0) {
                if (m_body.Read(&one, 1) != 1)
                    return false;
                if (one == 0)
                    return true;
                if (keep && m_name.size() < NAME_KEPT)
                    m_name += static_cast<char>(one);
                continue;
            }
            count = static_cast<size_t>(std::min<LONGLONG>(static_cast<LONGLONG>(count), end - m_body.Tell()));
            const void* zero = std::memchr(bytes, 0, count);
            const size_t in = zero ? static_cast<size_t>(static_cast<const BYTE*>(zero) - bytes) : count;
            if (keep && m_name.size() < NAME_KEPT)
                m_name.append(reinterpret_cast<const char*>(bytes), std::min(in, NAME_KEPT - m_name.size()));
            m_body.Skip(static_cast<LONGLONG>(zero ? in + 1 : in));
            if (zero)
                return true;
        }
        return false;
    }

    // count faces whose corners all lie within vertices.
    bool FacesWithin(LONG count, int64_t vertices)
    {
        BYTE block[8 * 512];
        for (LONG done = 0; done < count;) {
            const LONG n = std::min<LONG>(count - done, 512);
            if (m_body.Read(block, static_cast<size_t>(8 * n)) != static_cast<size_t>(8 * n))
                return false;
            for (LONG i = 0; i < n; ++i) {
                const BYTE* face = block + 8 * i;
                if (ReadWord(face) >= vertices || ReadWord(face + 2) >= vertices || ReadWord(face + 4) >= vertices)
                    return false;
            }
            done += n;
        }
        return true;
    }

    CBodyReader& m_body;
    long m_budget = HEADERS;
    std::string m_name;
};

// "A", "A and B", "A, B and C".
std::string Join(const std::string* parts, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += i + 1 == count ? " and " : ", ";
        text += parts[i];
    }
    return text;
}

std::string Article(const std::string& word)
{
    return std::strchr("AEIOUaeiou", word.empty() ? 'x' : word[0]) ? "an " + word : "a " + word;
}

// What a face list holds beside its faces, in words: "a smoothing list", "2 material groups".
std::string FaceListPart(WORD id, int count)
{
    const char* one = id == ChunkId::TRI_SMOOTH ? "smoothing list" : id == ChunkId::TRI_MATERIAL ? "material group" : nullptr;
    if (!one)
        return count == 1 ? Article(GetReportName(id)) + " chunk" : std::to_string(count) + " " + GetReportName(id) + " chunks";
    return count == 1 ? Article(one) : std::to_string(count) + " " + one + "s";
}

} // namespace

bool MayBeFlippedContainer(int parent, WORD id, LONGLONG body)
{
    if (parent == FILE_LEVEL || IsContainerChunk(id) || body < 2)
        return false;
    const ChunkIdFacts* facts = FindChunkFacts(id);
    // A leaf readers take as it is: known, in its place, and the size its payload is where that
    // is fixed.
    if (facts && StandsIn(parent, id)) {
        const LONGLONG fixed = FixedBody(id);
        if (fixed == 0 || fixed == body)
            return false;
    }
    bool any = false;
    EachNeighbour(parent, id, [&](WORD) { any = true; });
    return any;
}

namespace {

// The body read as container's from its start: whether it is one, its chain, a face list's
// faces and a named container's name.
bool ReadAs(WORD container, CBodyReader& body, int64_t vertices, Chain& chain, LONG& faces, std::string& name)
{
    body.Rewind();
    CBodyScan scan(body);
    faces = -1;
    if (!scan.Body(container, body.End(), 1, &chain, &faces, container == ChunkId::TRI_FACELIST ? vertices : -1))
        return false;
    name = scan.GetName();
    return true;
}

// What the body holds, in the rule's words and in the repair's.
void Describe(LikelyContainer& found, const Chain& chain, const std::string& name)
{
    std::string names[NAMED];
    std::string words[NAMED];
    size_t parts = 0;
    int listed = 0;
    for (size_t i = 0; i < chain.distinct; ++i) {
        names[parts] = GetReportName(chain.kinds[i].id);
        words[parts++] = FaceListPart(chain.kinds[i].id, chain.kinds[i].count);
        listed += chain.kinds[i].count;
    }
    const std::string more =
        chain.more > 0 ? std::to_string(chain.more) + (chain.more == 1 ? " more chunk" : " more chunks") : std::string();
    std::string holds;
    if (parts > 0)
        holds = listed == 1 ? Article(names[0]) + " chunk" : Join(names, parts) + " chunks";
    if (!more.empty())
        holds += (holds.empty() ? "" : " and ") + more;
    if (found.faces >= 0) {
        const std::string faces = std::to_string(found.faces) + (found.faces == 1 ? " face" : " faces");
        found.holds = holds.empty() ? faces : parts + (more.empty() ? 0 : 1) > 1 ? faces + ", " + holds : faces + " and " + holds;
        std::string all[NAMED + 2] = {faces};
        size_t count = 1;
        for (size_t i = 0; i < parts; ++i)
            all[count++] = words[i];
        if (!more.empty())
            all[count++] = more;
        found.body = "a face list of " + Join(all, count);
        return;
    }
    const bool named = IsNamedChunk(found.id);
    found.holds = named ? "the name " + Quote(name) + (holds.empty() ? "" : " and " + holds) : holds;
    // The repair's words are bytes of the file's code page, as its notes are.
    found.body = Article(GetReportName(found.id)) + (named ? " named \"" + name.substr(0, 64) + "\"" : "") +
                 (holds.empty() ? "" : " holding " + holds);
}

} // namespace

LikelyContainer FindLikelyContainer(int parent, WORD id, CBodyReader& body, int64_t vertices, bool hasFaces,
                                    bool hasEditor, bool hasKeyframer)
{
    LikelyContainer found;
    bool foundByBit = false;
    Chain chain;
    std::string name;
    EachNeighbour(parent, id, [&](WORD container) {
        // A parent holds one face list, one editor, one keyframer.
        if ((container == ChunkId::TRI_FACELIST && hasFaces) || (container == ChunkId::EDIT3DS && hasEditor) ||
            (container == ChunkId::KEY_FRAMER && hasKeyframer))
            return;
        // Closer first: a container one bit away wins over one a whole byte away, and two as
        // close leave the id unsure.
        const bool byBit = OneBit(container, id);
        if (found.id && foundByBit && !byBit)
            return;
        Chain read;
        LONG faces;
        std::string readName;
        if (!ReadAs(container, body, vertices, read, faces, readName))
            return;
        // A chain with a child that stands only there; a face list may hold faces alone, where
        // they lie within its mesh's vertices.
        const bool evidence =
            read.telling || (container == ChunkId::TRI_FACELIST && read.children == 0 && faces > 0 && vertices > 0);
        if (!evidence)
            return;
        if (found.id && foundByBit == byBit) {
            found.other = container;
            return;
        }
        found = LikelyContainer{};
        found.id = container;
        found.faces = container == ChunkId::TRI_FACELIST ? faces : -1;
        found.children = read.children;
        foundByBit = byBit;
        chain = read;
        name = std::move(readName);
    });
    if (found.id)
        Describe(found, chain, name);
    return found;
}

LikelyContainer ReadAsContainer(WORD container, CBodyReader& body)
{
    LikelyContainer found;
    Chain chain;
    LONG faces;
    std::string name;
    if (!ReadAs(container, body, -1, chain, faces, name))
        return found;
    found.id = container;
    found.faces = container == ChunkId::TRI_FACELIST ? faces : -1;
    found.children = chain.children;
    Describe(found, chain, name);
    return found;
}
