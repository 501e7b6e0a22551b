#include "reader/ChunkReader.h"

#include "reader/ChunkVocabulary.h"
#include "reader/LabelFormat.h"

#include <cstdint>

namespace {

constexpr WORD MAIN3DS = 0x4D4D;
constexpr LONG HEADER_SIZE = 6;

// Length arithmetic is 32-bit two's complement that wraps, done in unsigned so that it is
// defined behaviour.
LONG Minus(LONG a, LONG b)
{
    return static_cast<LONG>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

LONG ReadLong(const BYTE* bytes)
{
    return static_cast<LONG>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                             static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

WORD ReadWord(const BYTE* bytes)
{
    return static_cast<WORD>(bytes[0] | bytes[1] << 8);
}

} // namespace

LPCTSTR CChunkReader::GetChunkName(WORD id) const
{
    if (id == 0)
        return "NULL_CHUNK";
    LPCTSTR name = FindChunkName(id);
    return name ? name : "<unknown>";
}

void CChunkReader::Load(LPCTSTR path, CItemTree& tree, ChunkRecordArray& records)
{
    m_tree = &tree;
    m_records = &records;
    if (!m_file.Open(path)) {
        m_tree->InsertItem("file not found!", TVI_ROOT);
        return;
    }

    // Bytes the file does not have count as 0, so a file of one byte 0x50 shows [50].
    BYTE bytes[HEADER_SIZE] = {};
    const size_t got = m_file.Read(bytes, HEADER_SIZE);
    ChunkHeader root{ReadWord(bytes), ReadLong(bytes + 2)};
    if (got < HEADER_SIZE || root.id != MAIN3DS) {
        m_label.Format("unknown format: [%x]", root.id);
        m_tree->InsertItem(m_label, TVI_ROOT);
        m_file.Close();
        return;
    }

    // The root's length is taken as it stands: its children are tested against it.
    const LONG body = Minus(root.length, HEADER_SIZE);
    m_label.Format("[%x]:%d root", root.id, body);
    HTREEITEM rootItem = m_tree->InsertItem(m_label, TVI_ROOT);
    m_records->Add(ChunkRecord{rootItem, 0, root.length});
    root.length = body;
    WalkChunks(root, rootItem);
    m_file.Close();
}

bool CChunkReader::ReadHeader(WORD& id, LONG& length)
{
    BYTE spare[HEADER_SIZE];
    const BYTE* bytes = m_file.ReadInPlace(HEADER_SIZE, spare);
    if (!bytes)
        return false;
    id = ReadWord(bytes);
    length = ReadLong(bytes + 2);
    return true;
}

// Walks a container's body, and every container inside it, on m_levels instead of the thread's
// stack. A level "returns" by being popped; its parent then stops too if the end of the file
// has been met, so "# slack" ends the walk at every level.
void CChunkReader::WalkChunks(const ChunkHeader& parent, HTREEITEM parentItem)
{
    m_levels.RemoveAll();
    m_levels.Add(Level{parent, parentItem});
    while (!m_levels.IsEmpty()) {
        Level& level = m_levels[m_levels.GetSize() - 1];
        bool levelDone = level.header.length == 0;
        if (!levelDone) {
            const LONGLONG p = m_file.Tell();
            const LONG left = level.header.length;
            const HTREEITEM item = level.item;
            WORD id;
            LONG length;
            if (!ReadHeader(id, length)) {
                m_tree->InsertItem("# slack", item);
                levelDone = true;
            } else if (length > left || length < HEADER_SIZE) {
                // A chunk never ends past its parent's body and is never shorter than its header.
                OutOfBound(id, p + left, item);
                levelDone = true;
            } else {
                level.header.length = left - length;
                SetChunkLabel(id, length - HEADER_SIZE);
                // k, the chunk's own count: its unread body is k - 6.
                LONG k = ReadPayload(id, length);
                if (k >= 0 && IsNamedChunk(id))
                    k = ReadName(k);
                if (k < 0) {
                    OutOfBound(id, p + left, item);
                    levelDone = true;
                } else {
                    HTREEITEM childItem = m_tree->InsertItem(m_label.View(), item);
                    m_records->Add(ChunkRecord{childItem, p, length});
                    if (!m_extra.IsEmpty()) {
                        m_tree->InsertItem(m_extra.View(), childItem);
                        m_extra.Empty();
                    }
                    if (IsContainerChunk(id)) {
                        m_levels.Add(Level{ChunkHeader{id, k - HEADER_SIZE}, childItem});
                        continue;
                    }
                    m_file.Seek(k - HEADER_SIZE);
                    levelDone = m_file.IsEof();
                }
            }
        }
        if (levelDone) {
            m_levels.RemoveLast();
            while (!m_levels.IsEmpty() && m_file.IsEof())
                m_levels.RemoveLast();
        }
    }
}

// "[id]:body - NAME", as "[%x]:%d - %s" prints it.
void CChunkReader::SetChunkLabel(WORD id, LONG body)
{
    char text[LABEL_NUMBERS_SIZE + 32];
    char* end = text;
    *end++ = '[';
    end = PutHex(end, id);
    *end++ = ']';
    *end++ = ':';
    end = PutText(PutText(PutDecimal(end, body), " - "), GetChunkName(id));
    m_label.SetString(text, static_cast<int>(end - text));
}

// Reads what the id's body starts with. Every read stays inside the body.
LONG CChunkReader::ReadPayload(WORD id, LONG count)
{
    const ChunkPayloadKind* kind = FindPayloadKind(id);
    if (!kind)
        return count;
    switch (kind->payload) {
    case PAYLOAD_VERSION: {
        BYTE bytes[4];
        if (count - HEADER_SIZE < 4 || m_file.Read(bytes, 4) < 4)
            return -1;
        char text[LABEL_NUMBERS_SIZE];
        char* end = PutDecimal(PutText(text, "--version="), ReadLong(bytes));
        m_extra.SetString(text, static_cast<int>(end - text));
        return count - 4;
    }
    case PAYLOAD_ARRAY: {
        ChunkHeader header{id, count};
        return ReadArrayCount(header, kind->word, kind->size) == 0 ? header.length : -1;
    }
    case PAYLOAD_POSITION:
        if (count - HEADER_SIZE < kind->size)
            return -1;
        m_file.Seek(kind->size);
        return count - kind->size;
    case PAYLOAD_NONE:
        break;
    }
    return count;
}

// Appends the NUL-terminated name that opens the body to the label, byte for byte. The name and
// its terminator must lie within the body.
LONG CChunkReader::ReadName(LONG count)
{
    m_label += " - \"";
    for (;;) {
        if (count - HEADER_SIZE < 1)
            return -1;
        --count;
        const int c = m_file.ReadByte();
        if (c == CFileStream::EOF_BYTE)
            return -1;
        if (c == 0)
            break;
        m_label += static_cast<char>(c);
    }
    m_label += '"';
    return count;
}

// Summarises a counted array: 0 when done, 1 when its 2-byte count is not in the body or the
// file. An array larger than its body gets "#out of band array" and the body is passed over.
int CChunkReader::ReadArrayCount(ChunkHeader& header, LPCTSTR word, int elementSize)
{
    BYTE bytes[2];
    if (header.length - HEADER_SIZE < 2 || m_file.Read(bytes, 2) < 2)
        return 1;
    const int n = ReadWord(bytes);
    const LONG elements = n * elementSize;
    if (header.length - HEADER_SIZE - 2 < elements) {
        m_extra = "#out of band array";
        m_file.Seek(header.length - HEADER_SIZE - 2);
        header.length = HEADER_SIZE;
        return 0;
    }
    char text[LABEL_NUMBERS_SIZE];
    char* end = PutText(PutText(text, "--"), word);
    *end++ = '[';
    end = PutDecimal(end, n);
    *end++ = ']';
    m_extra.SetString(text, static_cast<int>(end - text));
    header.length -= elements + 2;
    m_file.Seek(elements);
    return 0;
}

// A chunk that does not fit stands as one line in its place, and the walk of its parent's body
// ends: the position moves to the end of that body as the parent counted it, where the
// enclosing level reads its next header.
void CChunkReader::OutOfBound(WORD id, LONGLONG bodyEnd, HTREEITEM parentItem)
{
    char text[LABEL_NUMBERS_SIZE];
    char* end = PutText(PutHex(PutText(text, "#["), id), "]: out of bound!");
    m_label.SetString(text, static_cast<int>(end - text));
    m_tree->InsertItem(m_label.View(), parentItem);
    m_extra.Empty();
    m_file.Seek(bodyEnd - m_file.Tell());
}
