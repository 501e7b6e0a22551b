#include "bench/FloorPrint.h"

#include "bench/FloorWalk.h"

#include "reader/ChunkVocabulary.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace bench {

namespace {

// What printing needs to know of an id, looked up in one step.
struct IdEntry {
    const char* name = "<unknown>";
    size_t nameLength = 9;
    const char* word = nullptr;  // an array's word in its detail line
    ChunkPayload payload = PAYLOAD_NONE;
    int size = 0;
    bool container = false;
    bool named = false;
};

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
                e.size = kind->size;
            }
        }
    }
};

constexpr char g_hex[] = "0123456789abcdef";
constexpr char g_hexUpper[] = "0123456789ABCDEF";

// Each writes at p and returns the end.
char* Text(char* p, const char* text, size_t length)
{
    std::memcpy(p, text, length);
    return p + length;
}

template <size_t N>
char* Text(char* p, const char (&text)[N])
{
    return Text(p, text, N - 1);
}

char* Spaces(char* p, size_t n)
{
    std::memset(p, ' ', n);
    return p + n;
}

char* Decimal(char* p, int64_t value)
{
    char digits[24];
    char* d = digits + sizeof digits;
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        *--d = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        *--d = '-';
    return Text(p, d, static_cast<size_t>(digits + sizeof digits - d));
}

char* Hex(char* p, uint64_t value, const char* alphabet)
{
    char digits[16];
    char* d = digits + sizeof digits;
    do {
        *--d = alphabet[value & 15];
        value >>= 4;
    } while (value);
    return Text(p, d, static_cast<size_t>(digits + sizeof digits - d));
}

// A number right-aligned in width columns.
char* Right(char* p, size_t width, char* (*format)(char*, uint64_t), uint64_t value)
{
    char number[24];
    const size_t n = static_cast<size_t>(format(number, value) - number);
    if (n < width)
        p = Spaces(p, width - n);
    return Text(p, number, n);
}

char* OffsetColumn(char* p, uint64_t value)
{
    *p++ = '#';
    return Hex(p, value, g_hexUpper);
}

char* SizeColumn(char* p, uint64_t value)
{
    return Decimal(p, static_cast<int32_t>(value));
}

// A name's bytes: plain ASCII as it is, anything else escaped the way a control is.
char* Name(char* p, std::string_view name, bool json)
{
    for (unsigned char c : name) {
        if (c >= 0x20 && c < 0x7F && !(json && (c == '"' || c == '\\'))) {
            *p++ = static_cast<char>(c);
        } else if (json && (c == '"' || c == '\\')) {
            *p++ = '\\';
            *p++ = static_cast<char>(c);
        } else {
            p = Text(p, json ? "\\u00" : "\\x", json ? 4 : 2);
            *p++ = g_hex[c >> 4];
            *p++ = g_hex[c & 15];
        }
    }
    return p;
}

// One buffer for all output, handed on once it holds a full block.
class Output {
public:
    explicit Output(const std::function<void(std::string_view)>& out) : m_out(out), m_data(BLOCK + 4096) {}
    ~Output() { Flush(); }

    // Room for n more bytes at the end.
    char* Reserve(size_t n)
    {
        if (m_size + n > m_data.size()) {
            Flush();
            if (n > m_data.size())
                m_data.resize(n);
        }
        return m_data.data() + m_size;
    }
    void Commit(char* end)
    {
        m_size = static_cast<size_t>(end - m_data.data());
        if (m_size >= BLOCK)
            Flush();
    }
    void Flush()
    {
        if (m_size)
            m_out(std::string_view(m_data.data(), m_size));
        m_size = 0;
    }

private:
    static constexpr size_t BLOCK = 1 << 16;
    const std::function<void(std::string_view)>& m_out;
    std::vector<char> m_data;
    size_t m_size = 0;
};

struct Line {
    int64_t depth;
    const IdEntry* chunk;     // null for a detail line
    uint16_t id;
    int64_t offset;
    int32_t size;
    std::string_view name;    // the stored name of a named chunk
    bool root;
    std::string_view detail;  // a detail line's text
};

class Printer {
public:
    Printer(Output& out, PrintFormat format) : m_out(out), m_json(format == PRINT_JSON) {}

    void Begin(const std::string& path)
    {
        if (!m_json)
            return;
        char* p = m_out.Reserve(32 + 6 * path.size());
        p = Text(p, "{\"file\": \"");
        p = Name(p, path, true);
        m_out.Commit(Text(p, "\", \"items\": ["));
    }
    void End()
    {
        if (m_json)
            m_out.Commit(Text(m_out.Reserve(3), "]}\n"));
    }

    void Print(const Line& line)
    {
        char* p = m_out.Reserve(512 + 12 * line.name.size());
        p = m_json ? Json(p, line) : TextLine(p, line);
        m_out.Commit(p);
        ++m_lines;
    }
    uint64_t Lines() const { return m_lines; }

private:
    // "[id]:body - NAME - "stored"", or "[4d4d]:body root".
    char* Label(char* p, const Line& line)
    {
        *p++ = '[';
        p = Hex(p, line.id, g_hex);
        p = Text(p, "]:");
        p = Decimal(p, static_cast<int32_t>(static_cast<uint32_t>(line.size) - 6));
        if (line.root)
            return Text(p, " root");
        p = Text(p, " - ");
        p = Text(p, line.chunk->name, line.chunk->nameLength);
        if (line.chunk->named) {
            p = m_json ? Text(p, " - \\\"") : Text(p, " - \"");
            p = Name(p, line.name, m_json);
            p = m_json ? Text(p, "\\\"") : Text(p, "\"");
        }
        return p;
    }

    char* TextLine(char* p, const Line& line)
    {
        if (line.chunk) {
            p = Right(p, 10, OffsetColumn, static_cast<uint64_t>(line.offset));
            *p++ = ' ';
            p = Right(p, 11, SizeColumn, static_cast<uint32_t>(line.size));
        } else {
            p = Spaces(p, 22);
        }
        p = Spaces(p, 2 + 2 * static_cast<size_t>(std::min<int64_t>(line.depth, 50)));
        if (line.depth > 50) {
            p = Text(p, "(depth ");
            p = Decimal(p, line.depth);
            p = Text(p, ") ");
        }
        p = line.chunk ? Label(p, line) : Text(p, line.detail.data(), line.detail.size());
        *p++ = '\n';
        return p;
    }

    char* Json(char* p, const Line& line)
    {
        p = m_lines ? Text(p, ", {\"depth\": ") : Text(p, "{\"depth\": ");
        p = Decimal(p, line.depth);
        if (!line.chunk) {
            p = Text(p, ", \"kind\": \"detail\", \"text\": \"");
            p = Text(p, line.detail.data(), line.detail.size());
            return Text(p, "\"}");
        }
        p = Text(p, ", \"kind\": \"chunk\", \"text\": \"");
        p = Label(p, line);
        p = Text(p, "\", \"offset\": ");
        p = Decimal(p, line.offset);
        p = Text(p, ", \"size\": ");
        p = Decimal(p, line.size);
        p = Text(p, ", \"id\": ");
        p = Decimal(p, line.id);
        p = Text(p, ", \"name\": \"");
        p = Text(p, line.chunk->name, line.chunk->nameLength);
        if (line.chunk->named && !line.root) {
            p = Text(p, "\", \"stored_name\": \"");
            p = Name(p, line.name, true);
        }
        return Text(p, "\"}");
    }

    Output& m_out;
    bool m_json;
    uint64_t m_lines = 0;
};

} // namespace

uint64_t FloorPrint(const std::string& path, PrintFormat format, const std::function<void(std::string_view)>& out)
{
    static const IdTable table;
    const MappedFile file(path);
    const uint8_t* data = file.Data();
    const size_t size = file.Size();
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(data[at] | data[at + 1] << 8); };
    auto s32 = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, data + at, 4);
        return v;
    };

    Output output(out);
    Printer printer(output, format);
    printer.Begin(path);
    const int32_t rootLength = s32(2);
    printer.Print(Line{0, &table.ids[u16(0)], u16(0), 0, rootLength, {}, true, {}});
    std::vector<size_t> ends{std::min<size_t>(size, static_cast<size_t>(rootLength))};
    size_t pos = 6;
    char detail[48];
    while (!ends.empty()) {
        if (pos + 6 > ends.back()) {
            pos = ends.back();
            ends.pop_back();
            continue;
        }
        const uint16_t id = u16(pos);
        const int32_t length = s32(pos + 2);
        const IdEntry& e = table.ids[id];
        const int64_t depth = static_cast<int64_t>(ends.size());
        const size_t end = pos + static_cast<size_t>(length);
        size_t body = pos + 6;
        char* d = detail;
        switch (e.payload) {
        case PAYLOAD_VERSION:
            d = Decimal(Text(d, "--version="), s32(body));
            body += 4;
            break;
        case PAYLOAD_ARRAY: {
            const uint16_t n = u16(body);
            d = Text(Text(d, "--"), e.word, std::strlen(e.word));
            *d++ = '[';
            d = Decimal(d, n);
            *d++ = ']';
            body += 2 + static_cast<size_t>(n) * static_cast<size_t>(e.size);
            break;
        }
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
            name = std::string_view(reinterpret_cast<const char*>(data) + start, body - start);
            ++body;
        }
        printer.Print(Line{depth, &e, id, static_cast<int64_t>(pos), length, name, false, {}});
        if (d != detail)
            printer.Print(Line{depth + 1, nullptr, 0, 0, 0, {}, false,
                               std::string_view(detail, static_cast<size_t>(d - detail))});
        if (e.container) {
            ends.push_back(end);
            pos = body;
        } else {
            pos = end;
        }
    }
    printer.End();
    output.Flush();
    return printer.Lines();
}

} // namespace bench
