// Arbitrary bytes as the body of one payload, through the decoder alone. The first two bytes
// pick the layout, the third how far the body reaches past the file's end (the file's end
// inside the body), and the rest is the body. Beyond crashes, it stops where the decoder reads
// outside a body (the stream past the innermost open chunk's end, a chunk inside the body that
// does not fit its parent), where it does not end at the body's end, where the elements it
// says it gave are not those it gave, and where what the printers of --values write does not
// parse: text lines, one per value, in the forms the manual shows, and JSON.
#include "text/OutputBuffer.h"
#include "dump/Printers.h"
#include "dump/ValuePrinter.h"
#include "fuzz/ScratchFile.h"
#include "platform/core/FileStream.h"
#include "reader/BodyReader.h"
#include "values/PayloadDecoder.h"
#include "values/PayloadLayouts.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The decoder's events, each checked against the bounds of the body and of the chunks inside it
// that are open.
class CBoundsSink final : public CValueSink {
public:
    CBoundsSink(const CBodyReader& body, LONGLONG fileSize) : m_body(body), m_fileSize(fileSize)
    {
        m_ends.push_back(body.End());
    }

    void BeginPayload(const PayloadLayout&) override { Within(); }
    void EndPayload() override { Within(); }
    void Field(const FieldLayout& field, const ValueNumber*) override
    {
        Check(field.id < FIELD_IDS);
        Within();
    }
    void BeginName(const FieldLayout& field) override
    {
        Check(field.type == FIELD_NAME);
        Within();
    }
    void NamePiece(std::string_view bytes) override
    {
        Check(!bytes.empty() && bytes.find('\0') == std::string_view::npos);
        Within();
    }
    void EndName() override { Within(); }
    void BeginElements(const PayloadLayout& layout) override
    {
        Check(layout.count != COUNT_NONE);
        m_given.push_back(0);
        Within();
    }
    void Element(uint32_t index, const ValueNumber*) override { Given(index); }
    void BeginElement(uint32_t index) override { Given(index); }
    void EndElement() override { Within(); }
    void EndElements(uint32_t count) override
    {
        Check(!m_given.empty() && m_given.back() == count);
        m_given.pop_back();
        Within();
    }
    void Note(std::string_view text) override
    {
        Check(!text.empty());
        Within();
    }
    void BeginSubChunk(WORD, LONGLONG offset, LONG length, const PayloadLayout*) override
    {
        // Its header is read, and it ends inside the chunk that holds it.
        Check(offset >= m_body.Start() && length >= 6 && offset + length <= m_ends.back());
        Check(m_body.Tell() == offset + 6);
        m_ends.push_back(offset + length);
        Within();
    }
    void EndSubChunk() override
    {
        Within();
        // Where the file holds it, the decoding goes on from its end.
        Check(m_ends.size() > 1 && (m_body.Tell() == m_ends.back() || m_ends.back() > m_fileSize));
        m_ends.pop_back();
    }

private:
    void Within() const { Check(m_body.Tell() >= m_body.Start() && m_body.Tell() <= m_ends.back()); }
    void Given(uint32_t index)
    {
        Check(!m_given.empty() && m_given.back() == index);
        ++m_given.back();
        Within();
    }

    const CBodyReader& m_body;
    LONGLONG m_fileSize;
    std::vector<LONGLONG> m_ends;
    std::vector<uint32_t> m_given;  // the elements given of each open array
};

// The body of the input, as a file, decoded into a sink.
struct Input {
    const PayloadLayout* layout;
    std::string path;
    LONGLONG size;  // of the file
    LONGLONG end;   // of the body, past the file's end where the input says so
};

template <typename Run>
void Decode(const Input& input, Run run)
{
    CFileStream stream;
    Check(stream.Open(input.path.c_str()));
    CBodyReader body(stream, 0, input.end);
    run(body);
    Check(body.Tell() <= input.end);
}

// What a printer wrote into a memory file.
template <typename Print>
std::string Printed(Print print)
{
    static const int fd = memfd_create("kivrel-fuzz-values", MFD_CLOEXEC);
    Check(fd >= 0 && ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0);
    {
        COutputBuffer out(fd);
        print(out);
        Check(out.Flush());
    }
    std::string text(static_cast<size_t>(lseek(fd, 0, SEEK_END)), '\0');
    Check(pread(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()));
    return text;
}

// No control byte but the line breaks, and valid UTF-8 with no C1 code point: what a terminal
// and a JSON parser take.
bool IsCleanUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const unsigned c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || (c >= 0x20 && c < 0x7F)) {
            ++i;
            continue;
        }
        size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        unsigned cp = c & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
        for (size_t k = 1; k < length; ++k) {
            const unsigned b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (b & 0x3F);
        }
        const unsigned least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (cp < least || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF || cp < 0xA0)
            return false;
        i += length;
    }
    return true;
}

bool IsDigits(const std::string& text, size_t from, size_t to, bool hex)
{
    if (from >= to || to > text.size())
        return false;
    for (size_t i = from; i < to; ++i)
        if (!(std::isdigit(static_cast<unsigned char>(text[i])) || (hex && text[i] >= 'a' && text[i] <= 'f')))
            return false;
    return true;
}

bool IsFieldName(const std::string& name)
{
    for (LPCTSTR known : g_fieldNames)
        if (name == known)
            return true;
    return false;
}

// The JSON key of a field or an array: its name with '_' for ' ' and '-'.
std::string JsonKey(std::string name)
{
    for (char& c : name)
        if (c == ' ' || c == '-')
            c = '_';
    return name;
}

// The text: a line per value under the chunk, each with blank columns and indented one step
// deeper than its chunk, opening with the payload; then fields and notes ("name: value"),
// elements ("[index] ..."), the count of those left out ("... N more vertices"), and chunks
// inside the body ("[a300]:6 map file name", the id in hexadecimal without leading zeros) with their values one step deeper.
void CheckText(const std::string& text, const PayloadLayout& layout)
{
    Check(IsCleanUtf8(text));
    Check(!text.empty() && text.back() == '\n');
    int lines = 0;
    int depth = 0;
    bool opened = false;  // the line before opened a chunk inside the body
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1, ++lines) {
        const std::string line = text.substr(start, end - start);
        const size_t at = line.find_first_not_of(' ');
        Check(at != std::string::npos && at >= 24 && (at - 24) % 2 == 0);
        const int level = static_cast<int>(at - 24) / 2;
        Check(level <= depth + (opened ? 1 : 0));
        depth = level;
        const std::string value = line.substr(at);
        opened = false;
        if (lines == 0) {
            Check(value == std::string("payload: ") + layout.what);
            continue;
        }
        const size_t close = value.find(']');
        if (value[0] == '[' && close != std::string::npos && close + 1 < value.size() && value[close + 1] == ':') {
            // A chunk inside the body: its id, its body's length and what its payload is.
            const size_t space = value.find(' ', close);
            Check(close >= 2 && close <= 5 && IsDigits(value, 1, close, true) && space != std::string::npos &&
                  IsDigits(value, close + 2, space, false));
            const PayloadLayout* inner =
                FindPayloadLayout(static_cast<WORD>(std::stoul(value.substr(1, close - 1), nullptr, 16)));
            const std::string what = value.substr(space + 1);
            Check(what == (inner ? inner->what : "not decoded") || (inner && what == "not decoded"));
            opened = true;
        } else if (value[0] == '[') {
            // An element, and its fields where any came whole.
            Check(close != std::string::npos && IsDigits(value, 1, close, false) &&
                  (close + 1 == value.size() || value[close + 1] == ' '));
        } else if (value.compare(0, 4, "... ") == 0) {
            Check(value.find(" more ") != std::string::npos);
        } else {
            const size_t colon = value.find(": ");
            Check(colon != std::string::npos);
            const std::string name = value.substr(0, colon);
            Check(name == "note" || IsFieldName(name));
        }
    }
    Check(lines > 0);
}

// A values object: the payload its layout names, and keys of its fields, elements, chunks and
// notes alone; the values of its chunks likewise.
void CheckValues(const nlohmann::json& values, const PayloadLayout& layout)
{
    Check(values.is_object() && values.value("payload", std::string()) == layout.what);
    for (const auto& [key, value] : values.items()) {
        if (key == "payload")
            continue;
        if (key == "notes") {
            Check(value.is_array() && !value.empty());
            for (const nlohmann::json& note : value)
                Check(note.is_string() && !note.get<std::string>().empty());
        } else if (key == "chunks") {
            Check(layout.subChunks && value.is_array());
            for (const nlohmann::json& chunk : value) {
                const unsigned id = chunk.at("id").get<unsigned>();
                char hex[8];
                std::snprintf(hex, sizeof hex, "%04x", id);
                Check(chunk.at("id_hex") == hex && chunk.at("size").get<long long>() >= 6);
                const PayloadLayout* inner = FindPayloadLayout(static_cast<WORD>(id));
                if (chunk.contains("values"))
                    CheckValues(chunk["values"], *inner);
            }
        } else if (layout.count != COUNT_NONE && key == JsonKey(layout.elements)) {
            Check(value.is_array());
        } else {
            bool known = false;
            for (int i = 0; i < layout.fieldCount && !known; ++i)
                known = key == JsonKey(layout.fields[i].name);
            Check(known);
        }
    }
}

// The JSON: one "values" object after a chunk's other keys, which parses.
void CheckJson(const std::string& json, const PayloadLayout& layout)
{
    Check(IsCleanUtf8(json) && json.find('\n') == std::string::npos);
    const nlohmann::json parsed = nlohmann::json::parse("{\"id\":0" + json + "}", nullptr, false);
    Check(!parsed.is_discarded() && parsed.size() == 2 && parsed.contains("values"));
    CheckValues(parsed["values"], layout);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    static const size_t rows = [] {
        size_t n = 0;
        while (g_payloadLayouts[n].id)
            ++n;
        return n;
    }();
    Input input;
    input.layout = &g_payloadLayouts[(data[0] | data[1] << 8) % rows];
    const size_t past = data[2] & 0x80 ? data[2] & 0x7F : 0;
    input.path = WriteScratchFile(data + 3, size - 3);
    input.size = static_cast<LONGLONG>(size - 3);
    input.end = input.size + static_cast<LONGLONG>(past);
    const PayloadLayout& layout = *input.layout;

    Decode(input, [&](CBodyReader& body) {
        CBoundsSink bounds(body, input.size);
        CPayloadDecoder::Decode(layout, body, bounds);
        // A body the file holds is read to its end, and no further.
        Check(input.end > input.size || body.Tell() == input.end);
    });

    const uint32_t limit = data[2] & 0x40 ? CTextValuePrinter::ALL : data[2] & 0x3F;
    const std::string text = Printed([&](COutputBuffer& out) {
        CTextPrinter lines(out, std::string());
        CTextValuePrinter printer(out, lines, 0, limit);
        Decode(input, [&](CBodyReader& body) { CPayloadDecoder::Decode(layout, body, printer); });
    });
    CheckText(text, layout);

    const std::string json = Printed([&](COutputBuffer& out) {
        CJsonValuePrinter printer(out);
        Decode(input, [&](CBodyReader& body) { CPayloadDecoder::Decode(layout, body, printer); });
    });
    CheckJson(json, layout);
    return 0;
}
