/*
 * Walks a mapped chunk file once from front to back and writes an item for each chunk as it is
 * met, with a second item after a chunk whose payload is a version or an array. FloorPrint finds a
 * chunk's bounds, payload and stored name, and Printer formats them straight into Output's buffer.
 * Two stacks, the ends of the open containers and their item indices, take the place of recursion.
 * Printer's line count doubles as the index of the next item. Begin comes before the first item
 * and End after the last.
 */
#include "bench/FloorPrint.h"

#include "bench/FloorOutput.h"
#include "bench/FloorValues.h"
#include "bench/FloorWalk.h"

#include "reader/ChunkVocabulary.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace bench {

namespace {

using namespace floortext;

// What printing needs to know of an id, looked up in one step.
struct IdEntry {
    const char* name = "<unknown>";
    size_t nameLength = 9;
    const char* word = nullptr;  // an array's word in its detail line
    size_t wordLength = 0;
    ChunkPayload payload = PAYLOAD_NONE;
    // Bytes of one element for an array, or of the whole field for PAYLOAD_POSITION.
    int size = 0;
    bool container = false;
    bool named = false;
};

// One entry for each value a 16-bit id can take, so a lookup by id needs no range check.
struct IdTable {
    std::array<IdEntry, 65536> ids;
    IdTable()
    {
        for (unsigned id = 0; id < 65536; ++id) {
            IdEntry& e = ids[id];
            const WORD w = static_cast<WORD>(id);
            if (id == 0)
                e.name = "NULL_CHUNK";
            else if (LPCTSTR name = FindChunkName(w))
                e.name = name;
            e.nameLength = std::strlen(e.name);
            e.container = IsContainerChunk(w);
            e.named = IsNamedChunk(w);
            if (const ChunkPayloadKind* kind = FindPayloadKind(w)) {
                e.payload = kind->payload;
                e.word = kind->word;
                e.wordLength = e.word ? std::strlen(e.word) : 0;
                e.size = kind->size;
            }
        }
    }
};

// What the walk hands the printer: a chunk's line, or its detail line (a version or a count).
struct Line {
    int64_t depth;
    const IdEntry* chunk;     // null for a detail line
    uint16_t id;
    int64_t offset;
    // As stored, with the six bytes of the chunk's header counted in.
    int32_t size;
    std::string_view name;    // the stored name of a named chunk
    bool root;
    int64_t parent;           // JSON Lines: the index of the open chunk it is in, -1 for none
};

struct Detail {
    int64_t depth;
    ChunkPayload payload;     // PAYLOAD_VERSION or PAYLOAD_ARRAY
    const char* word;
    size_t wordLength;
    int64_t value;            // the version, or the count
    int64_t parent;           // JSON Lines: its chunk's index
};

class Printer {
public:
    Printer(Output& out, PrintFormat format)
        : m_out(out), m_json(format != PRINT_TEXT), m_jsonLines(format == PRINT_JSON_LINES)
    {
    }

    void Begin(const std::string& path)
    {
        if (!m_json)
            return;
        // What opens every line in JSON Lines, made once.
        char head[64 + 6 * 4096];
        // Name can turn one path byte into six characters, so 4096 bytes of path need at most
        // 24576, and the other 64 hold the fixed text.
        char* h = Text(head, "{\"format_version\": 1, \"file\": \"");
        h = Name(h, path.substr(0, 4096), true);
        *h++ = '"';
        m_head.assign(head, h);
        if (m_jsonLines)
            return;
        char* p = m_out.Reserve(64 + m_head.size());
        p = Text(p, m_head.data(), m_head.size());
        m_out.Commit(Text(p, ", \"items\": ["));
    }
    void End(size_t fileSize)
    {
        if (!m_json)
            return;
        char* p = m_out.Reserve(128 + m_head.size());
        if (m_jsonLines) {
            p = Text(Text(p, m_head.data(), m_head.size()), ", \"kind\": \"end\", \"item_count\": ");
            p = Text(Decimal(p, static_cast<int64_t>(m_lines)), ", \"file_size\": ");
        } else {
            p = Text(p, "], \"file_size\": ");
        }
        p = Decimal(p, static_cast<int64_t>(fileSize));
        m_out.Commit(Text(p, "}\n"));
    }

    // A chunk's JSON object stays open when its values follow (Close ends it).
    void Print(const Line& line, bool open = false)
    {
        // In JSON a stored name is written twice, in the label and as stored_name, at up to six
        // characters a byte: a name of 10 bytes can take 120.
        char* p = m_out.Reserve(384 + m_head.size() + 12 * line.name.size());
        p = m_json ? Json(p, line, open) : TextLine(p, line);
        m_out.Commit(p);
        // Raised after the formatting, which reads m_lines as this item's index and to tell
        // whether a comma is due.
        ++m_lines;
    }
    // Ends an object that Print left open. It adds no line break, as only plain JSON leaves one
    // open.
    void Close()
    {
        char* p = m_out.Reserve(1);
        *p++ = '}';
        m_out.Commit(p);
    }
    void Print(const Detail& detail)
    {
        char* p = m_out.Reserve(384 + m_head.size());
        p = m_json ? Json(p, detail) : TextLine(p, detail);
        m_out.Commit(p);
        ++m_lines;
    }
    uint64_t Lines() const { return m_lines; }

private:
    // "[id]:body - NAME - "stored"", or "[4d4d]:body root".
    char* Label(char* p, const Line& line)
    {
        *p++ = '[';
        p = Hex(p, line.id);
        p = Text(p, "]:");
        // The body is the size less the six header bytes. The subtraction is unsigned so that it
        // wraps instead of overflowing: a size of 16 gives 10, a size of 0 gives -6.
        p = Decimal(p, static_cast<int32_t>(static_cast<uint32_t>(line.size) - 6));
        if (line.root)
            return Text(p, " root");
        p = Text(p, " - ");
        p = Text(p, line.chunk->name, line.chunk->nameLength);
        if (line.chunk->named) {
            // In JSON the label is itself inside a string, so its quotes need a backslash.
            p = m_json ? Text(p, " - \\\"") : Text(p, " - \"");
            p = Name(p, line.name, m_json);
            p = m_json ? Text(p, "\\\"") : Text(p, "\"");
        }
        return p;
    }

    // "--version=3", "--vertex[8]".
    static char* DetailText(char* p, const Detail& detail)
    {
        p = Text(p, "--");
        if (detail.payload == PAYLOAD_VERSION)
            return Decimal(Text(p, "version="), detail.value);
        p = Text(p, detail.word, detail.wordLength);
        *p++ = '[';
        p = Decimal(p, detail.value);
        *p++ = ']';
        return p;
    }

    // The columns and the indentation, blank first and the numbers then written back from the
    // ends of their columns.
    static char* Columns(char* p, int64_t depth, const Line* line)
    {
        // Depth 3 gives 8 blanks after the 22 of the columns. From depth 50 on the indent stays at
        // 102, and a deeper line spells out its depth instead.
        const size_t indent = 2 + 2 * static_cast<size_t>(std::min<int64_t>(depth, 50));
        char* columns = p;
        p = Blanks(p, 22 + indent);
        // Counted from 0, an offset of 0x4d puts #4D in columns 7 to 9 and a size of 1234 fills 18
        // to 21. A detail line has neither and keeps the blanks.
        if (line) {
            *(HexUpperBefore(columns + 10, static_cast<uint64_t>(line->offset)) - 1) = '#';
            DigitsBefore(columns + 22, static_cast<uint32_t>(line->size));
        }
        if (depth > 50) {
            p = Text(p, "(depth ");
            p = Decimal(p, depth);
            p = Text(p, ") ");
        }
        return p;
    }

    static char* HexUpperBefore(char* end, uint64_t value)
    {
        // Runs once even for zero, so that offset 0 prints as #0.
        do {
            *--end = g_hexUpper[value & 15];
            value >>= 4;
        } while (value);
        return end;
    }

    char* TextLine(char* p, const Line& line)
    {
        p = Label(Columns(p, line.depth, &line), line);
        *p++ = '\n';
        return p;
    }
    char* TextLine(char* p, const Detail& detail)
    {
        p = DetailText(Columns(p, detail.depth, nullptr), detail);
        *p++ = '\n';
        return p;
    }

    // Starts an item, up to its depth. JSON Lines repeats the head on every line and leaves out a
    // parent of -1; plain JSON puts a comma before every item but the first.
    char* Open(char* p, int64_t depth, int64_t parent)
    {
        if (m_jsonLines) {
            p = Text(Text(p, m_head.data(), m_head.size()), ", \"index\": ");
            p = Decimal(p, static_cast<int64_t>(m_lines));
            if (parent >= 0)
                p = Decimal(Text(p, ", \"parent\": "), parent);
            p = Text(p, ", \"depth\": ");
        } else {
            p = m_lines ? Text(p, ", {\"depth\": ") : Text(p, "{\"depth\": ");
        }
        return Decimal(p, depth);
    }
    char* Close(char* p) const
    {
        *p++ = '}';
        if (m_jsonLines)
            *p++ = '\n';
        return p;
    }

    char* Json(char* p, const Line& line, bool open)
    {
        p = Text(Open(p, line.depth, line.parent), ", \"kind\": \"chunk\", \"text\": \"");
        p = Label(p, line);
        p = Text(p, "\", \"offset\": ");
        p = Decimal(p, line.offset);
        p = Text(p, ", \"size\": ");
        p = Decimal(p, line.size);
        p = Text(p, ", \"id\": ");
        p = Decimal(p, line.id);
        p = Text(p, ", \"id_hex\": \"");
        // Four digits in every case, where the label drops leading zeros: id 2 is 0002 here and
        // [2] there.
        for (int shift = 12; shift >= 0; shift -= 4)
            *p++ = g_hex[(line.id >> shift) & 15];
        p = Text(p, "\", \"name\": \"");
        p = Text(p, line.chunk->name, line.chunk->nameLength);
        if (line.chunk->named && !line.root) {
            p = Text(p, "\", \"stored_name\": \"");
            p = Name(p, line.name, true);
        }
        *p++ = '"';
        return open ? p : Close(p);
    }

    char* Json(char* p, const Detail& detail)
    {
        p = Text(Open(p, detail.depth, detail.parent), ", \"kind\": \"detail\", \"text\": \"");
        p = DetailText(p, detail);
        if (detail.payload == PAYLOAD_VERSION) {
            p = Text(p, "\", \"version\": ");
        } else {
            p = Text(p, "\", \"array\": \"");
            p = Text(p, detail.word, detail.wordLength);
            p = Text(p, "\", \"count\": ");
        }
        p = Decimal(p, detail.value);
        return Close(p);
    }

    Output& m_out;
    bool m_json;
    bool m_jsonLines;
    std::string m_head;
    uint64_t m_lines = 0;
};

} // namespace

uint64_t FloorPrint(const std::string& path, PrintFormat format, const std::function<void(std::string_view)>& out,
                    bool values)
{
    // Built on the first call and shared by later ones, so the 65536 lookups are done once.
    static const IdTable table;
    const MappedFile file(path);
    const uint8_t* data = file.Data();
    const size_t size = file.Size();
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(data[at] | data[at + 1] << 8); };
    // A field can lie at any byte offset, so the value is copied out rather than read through an
    // int32_t pointer.
    auto s32 = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, data + at, 4);
        return v;
    };

    Output output(out);
    Printer printer(output, format);
    printer.Begin(path);
    const int32_t rootLength = s32(2);
    printer.Print(Line{0, &table.ids[u16(0)], u16(0), 0, rootLength, {}, true, -1});
    // A root length beyond the file, or a negative one, which becomes huge as size_t, is cut to
    // the file's size.
    std::vector<size_t> ends{std::min<size_t>(size, static_cast<size_t>(rootLength))};
    // The item index of each open container, for the parent of each JSON Lines line.
    std::vector<int64_t> open{0};
    size_t pos = 6;
    while (!ends.empty()) {
        // With fewer than six bytes left no further header fits: the container is closed, its
        // leftover bytes are skipped, and its parent is tested the same way. The loop ends once
        // the root is popped.
        if (pos + 6 > ends.back()) {
            pos = ends.back();
            ends.pop_back();
            open.pop_back();
            continue;
        }
        const uint16_t id = u16(pos);
        const int32_t length = s32(pos + 2);
        const IdEntry& e = table.ids[id];
        const int64_t depth = static_cast<int64_t>(ends.size());
        const size_t end = pos + static_cast<size_t>(length);
        size_t body = pos + 6;
        // Taken before the chunk is printed, while the count is still this chunk's own index; its
        // detail and its children name it as parent.
        const int64_t index = static_cast<int64_t>(printer.Lines());
        Detail detail{depth + 1, e.payload, e.word, e.wordLength, 0, index};
        // Moves body past the payload, since a stored name and the first child come after it. An
        // array of 3 elements of 12 bytes takes 2 + 36 = 38.
        switch (e.payload) {
        case PAYLOAD_VERSION:
            detail.value = s32(body);
            body += 4;
            break;
        case PAYLOAD_ARRAY:
            detail.value = u16(body);
            body += 2 + static_cast<size_t>(detail.value) * static_cast<size_t>(e.size);
            break;
        case PAYLOAD_POSITION:
            body += static_cast<size_t>(e.size);
            break;
        case PAYLOAD_NONE:
            break;
        }
        std::string_view name;
        if (e.named) {
            const size_t start = body;
            while (data[body])
                ++body;
            // The view stays in the mapped file and leaves out the closing zero, which body then
            // steps over.
            name = std::string_view(reinterpret_cast<const char*>(data) + start, body - start);
            ++body;
        }
        // With values: a leaf's whole body, a container's up to its first chunk.
        const bool valued = values && HasValues(id);
        const uint8_t* start = data + pos + 6;
        const size_t bodyLength = (e.container ? body : end) - (pos + 6);
        // In plain JSON the object stays open so that the values become part of it; the detail is
        // an item of its own and has to wait until Close.
        printer.Print(Line{depth, &e, id, static_cast<int64_t>(pos), length, name, false, open.back()},
                      valued && format == PRINT_JSON);
        if (valued && format == PRINT_JSON) {
            JsonValues(output, id, start, bodyLength);
            printer.Close();
        }
        if (e.payload == PAYLOAD_VERSION || e.payload == PAYLOAD_ARRAY)
            printer.Print(detail);
        if (valued && format == PRINT_TEXT)
            TextValues(output, id, start, bodyLength, depth + 1);
        // A container is entered right after its payload and name; a leaf is passed over whole.
        if (e.container) {
            ends.push_back(end);
            open.push_back(index);
            pos = body;
        } else {
            pos = end;
        }
    }
    printer.End(size);
    output.Flush();
    return printer.Lines();
}

} // namespace bench
