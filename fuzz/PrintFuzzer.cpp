// Arbitrary bytes through the reader into kivrel-dump's text and JSON printers. Beyond crashes,
// it stops on output that breaks what a reader of it relies on: one text line per item, no raw
// control byte, valid UTF-8, JSON that parses into the same items as the text, in the same
// order, with the same depth, offset, size, text and reason and values that agree with the
// text, and JSON Lines that hold the same items, each with its index and its parent's. With
// --values the same again: the tree, the diagnostics and the items unchanged, a values object on
// exactly the chunks whose payload has a layout, each element of the text in the JSON.
#include "text/JsonWriter.h"
#include "text/OutputBuffer.h"
#include "text/SchemaVersions.h"
#include "dump/Printers.h"
#include "dump/ValuePrinter.h"
#include "fuzz/ScratchFile.h"
#include "reader/ChunkReader.h"
#include "reader/ChunkVocabulary.h"
#include "values/PayloadLayouts.h"

#include <nlohmann/json.hpp>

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

void SetValues(CTextPrinter& printer, uint32_t limit) { printer.SetValues(limit); }
void SetValues(CJsonPrinter& printer, uint32_t) { printer.SetValues(); }

// Runs the walk into a printer whose buffer writes to a memory file, and gives what it wrote;
// with values when a limit is given.
template <typename MakePrinter>
std::string Print(const std::string& path, MakePrinter make, int64_t limit = -1)
{
    static const int fd = memfd_create("kivrel-fuzz-out", MFD_CLOEXEC);
    Check(fd >= 0 && ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0);
    {
        COutputBuffer out(fd);
        auto printer = make(out);
        if (limit >= 0)
            SetValues(printer, static_cast<uint32_t>(limit));
        CChunkReader().Load(path.c_str(), printer);
        Check(out.Flush());
    }
    std::string text(static_cast<size_t>(lseek(fd, 0, SEEK_END)), '\0');
    Check(pread(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()));
    return text;
}

// UTF-8 as a JSON parser or a terminal takes it: no overlong form, surrogate, or code point past
// U+10FFFF; and, outside the line breaks, no control character (C0, DEL, C1).
bool IsCleanUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const unsigned c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F)
            return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        unsigned cp;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            const unsigned b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (b & 0x3F);
        }
        const unsigned least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (cp < least || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF || (cp >= 0x80 && cp < 0xA0))
            return false;
        i += length;
    }
    return true;
}

// A text line taken apart: the two columns, the depth and the text.
struct TextLine {
    std::string offset;  // "#HEX", or empty
    std::string size;
    int depth;
    std::string text;
};

std::string Trimmed(const std::string& column)
{
    const size_t start = column.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : column.substr(start);
}

TextLine ParseTextLine(const std::string& line)
{
    Check(line.size() > 24 && line[10] == ' ');
    TextLine parsed{Trimmed(line.substr(0, 10)), Trimmed(line.substr(11, 11)), 0, {}};
    const size_t textStart = line.find_first_not_of(' ', 22);
    Check(textStart != std::string::npos && (textStart - 22) % 2 == 0);
    parsed.depth = static_cast<int>(textStart - 24) / 2;
    parsed.text = line.substr(textStart);
    if (parsed.depth == CTextPrinter::MAX_INDENT && parsed.text.compare(0, 7, "(depth ") == 0) {
        const size_t end = parsed.text.find(") ");
        Check(end != std::string::npos);
        parsed.depth = std::stoi(parsed.text.substr(7, end - 7));
        Check(parsed.depth > CTextPrinter::MAX_INDENT);
        parsed.text = parsed.text.substr(end + 2);
    }
    return parsed;
}

// The JSON text as the text line shows it: controls, and the C1 code points that stand for the
// bytes Windows-1252 leaves unassigned, as \xNN.
std::string AsDisplayed(const std::string& utf8)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string shown;
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned c = static_cast<unsigned char>(utf8[i]);
        if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0)
            c = static_cast<unsigned char>(utf8[++i]);
        else if (c >= 0x20 && c != 0x7F) {
            shown.push_back(static_cast<char>(c));
            continue;
        }
        shown += "\\x";
        shown.push_back(digits[c >> 4]);
        shown.push_back(digits[c & 15]);
    }
    return shown;
}

std::string OffsetColumn(long long offset)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex;
    do {
        hex.insert(hex.begin(), digits[offset & 15]);
        offset >>= 4;
    } while (offset);
    return "#" + hex;
}

// A text line of values: no columns, neither a detail line nor a diagnostic.
bool IsValueLine(const TextLine& line)
{
    return line.offset.empty() && line.size.empty() && line.text.compare(0, 2, "--") != 0 && line.text[0] != '#';
}

// The elements a values object of the chunk id holds, its chunks' included: the array under the
// key its layout names.
size_t Elements(const nlohmann::json& values, WORD id)
{
    const PayloadLayout* layout = FindPayloadLayout(id);
    Check(layout && values.at("payload") == layout->what);
    size_t count = 0;
    if (layout->count != COUNT_NONE) {
        const std::string key = JsonKey(layout->elements);
        if (values.contains(key))
            count += values[key].size();
    }
    for (const auto& chunk : values.value("chunks", nlohmann::json::array()))
        if (chunk.contains("values"))
            count += Elements(chunk["values"], static_cast<WORD>(chunk.at("id").get<unsigned>()));
    return count;
}

// --values: the same tree and items as without, values exactly where a layout is known, and
// as many elements in the text as in the JSON.
void CheckValues(const std::string& path, const std::string& text, const std::string& json)
{
    const std::string valuedText = Print(path, [](COutputBuffer& out) { return CTextPrinter(out, std::string()); },
                                         CTextValuePrinter::ALL);
    const std::string valuedJson = Print(path, [&](COutputBuffer& out) { return CJsonPrinter(out, path); }, 0);
    const std::string valuedLines = Print(
        path, [&](COutputBuffer& out) { return CJsonPrinter(out, path, CJsonPrinter::LINE_PER_ITEM); }, 0);
    Check(IsCleanUtf8(valuedText) && IsCleanUtf8(valuedJson) && IsCleanUtf8(valuedLines));

    std::string kept;
    size_t textElements = 0;
    int chunkDepth = -1;
    for (size_t start = 0, end; (end = valuedText.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = valuedText.substr(start, end - start);
        const TextLine parsed = ParseTextLine(line);
        if (!IsValueLine(parsed)) {
            kept += line + '\n';
            if (!parsed.size.empty())
                chunkDepth = parsed.depth;
            continue;
        }
        // Values stand under their chunk, one level deeper or more.
        Check(chunkDepth >= 0 && parsed.depth > chunkDepth);
        // "[index]" and its fields, if any came before a note.
        const size_t close = parsed.text.find_first_not_of("0123456789", 1);
        if (parsed.text[0] == '[' && close > 1 && close != std::string::npos && parsed.text[close] == ']' &&
            (close + 1 == parsed.text.size() || parsed.text[close + 1] == ' '))
            ++textElements;
    }
    Check(kept == text);

    nlohmann::json plain, valued;
    try {
        plain = nlohmann::json::parse(json);
        valued = nlohmann::json::parse(valuedJson);
    } catch (const nlohmann::json::exception&) {
        std::abort();
    }
    nlohmann::json& items = valued["items"];
    Check(items.size() == plain["items"].size());
    size_t jsonElements = 0;
    std::vector<nlohmann::json> values(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        nlohmann::json& item = items[i];
        const bool known = item["kind"] == "chunk" && FindPayloadLayout(static_cast<WORD>(item["id"].get<unsigned>()));
        Check(item.contains("values") == known);
        if (known) {
            jsonElements += Elements(item["values"], static_cast<WORD>(item["id"].get<unsigned>()));
            values[i] = item["values"];
        }
        item.erase("values");
        Check(item == plain["items"][i]);
    }
    Check(textElements == jsonElements);

    // JSON Lines: the same values objects, line for line.
    size_t index = 0;
    for (size_t start = 0, end; (end = valuedLines.find('\n', start)) != std::string::npos; start = end + 1) {
        nlohmann::json line;
        try {
            line = nlohmann::json::parse(valuedLines.substr(start, end - start));
        } catch (const nlohmann::json::exception&) {
            std::abort();
        }
        if (line.contains("index")) {
            Check(index < values.size());
            const nlohmann::json& expected = values[index++];
            Check(line.contains("values") == !expected.is_null());
            if (!expected.is_null())
                Check(line["values"] == expected);
        }
    }
    Check(index == items.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = WriteScratchFile(data, size);
    const std::string text = Print(path, [](COutputBuffer& out) { return CTextPrinter(out, std::string()); });
    const std::string json = Print(path, [&](COutputBuffer& out) { return CJsonPrinter(out, path); });
    const std::string jsonLines =
        Print(path, [&](COutputBuffer& out) { return CJsonPrinter(out, path, CJsonPrinter::LINE_PER_ITEM); });

    Check(IsCleanUtf8(text) && IsCleanUtf8(json) && IsCleanUtf8(jsonLines));
    Check(!text.empty() && text.back() == '\n');
    Check(!json.empty() && json.back() == '\n' && json.find('\n') == json.size() - 1);

    std::vector<TextLine> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(ParseTextLine(text.substr(start, end - start)));

    nlohmann::json parsed;
    std::vector<nlohmann::json> perItem;
    try {
        parsed = nlohmann::json::parse(json);
        for (size_t start = 0, end; (end = jsonLines.find('\n', start)) != std::string::npos; start = end + 1)
            perItem.push_back(nlohmann::json::parse(jsonLines.substr(start, end - start)));
    } catch (const nlohmann::json::exception&) {
        std::abort();
    }
    Check(parsed.is_object() && parsed.size() == 4 && parsed["file"] == path);
    Check(parsed.at("format_version") == DUMP_FORMAT_VERSION);
    Check(parsed.at("file_size") == size);
    const nlohmann::json& items = parsed["items"];
    Check(items.is_array() && items.size() == lines.size());
    Check(!perItem.empty() && perItem.size() == items.size() + 1);
    std::vector<size_t> lastAt;  // the index of the last item at each depth
    int previousDepth = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        const nlohmann::json& item = items[i];
        const TextLine& line = lines[i];
        const std::string kind = item.at("kind");
        const int depth = item.at("depth");
        // Each item lies at most one level under the one before it: the tree can be rebuilt.
        Check(depth == line.depth && depth >= 0 && depth <= previousDepth + 1);
        previousDepth = depth;
        std::string shown = AsDisplayed(item.at("text"));
        const std::string reason = kind == "diagnostic" ? item.at("reason").get<std::string>() : std::string();
        if (!reason.empty() && !item.at("text").get<std::string>().ends_with(reason))
            shown += " (" + AsDisplayed(reason) + ")";
        Check(shown == line.text);
        const bool located = item.contains("offset");
        Check(line.offset == (located ? OffsetColumn(item["offset"].get<long long>()) : std::string()));
        if (kind == "chunk") {
            Check(item.at("size").is_number_integer() && line.size == std::to_string(item["size"].get<long long>()));
            Check(item.at("id").is_number_unsigned() && item.at("name").is_string() && located);
            const unsigned id = item["id"].get<unsigned>();
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04x", id);
            Check(item.at("id_hex") == hex);
            // The four named kinds carry the name as stored, which ends their label.
            const bool named = depth > 0 && IsNamedChunk(static_cast<WORD>(id));
            Check(item.contains("stored_name") == named);
            if (named) {
                const std::string stored = " - \"" + AsDisplayed(item["stored_name"]) + "\"";
                Check(line.text.size() >= stored.size() &&
                      line.text.compare(line.text.size() - stored.size(), stored.size(), stored) == 0);
            }
        } else {
            Check(kind == "detail" || kind == "diagnostic");
            Check(line.size.empty() && !item.contains("size") && !item.contains("id"));
            Check((kind == "diagnostic") == item.contains("reason"));
        }
        if (kind == "detail") {
            // The value as a field says what the text says.
            if (item.contains("version"))
                Check(item["text"] == "--version=" + std::to_string(item["version"].get<long long>()));
            else
                Check(item.at("text") == "--" + item.at("array").get<std::string>() + "[" +
                                             std::to_string(item.at("count").get<long long>()) + "]");
        }
        // The same item in JSON Lines, with its file, its place and its parent's.
        nlohmann::json own = perItem[i];
        Check(own.at("format_version") == DUMP_FORMAT_VERSION && own.at("file") == path && own.at("index") == i);
        lastAt.resize(static_cast<size_t>(depth) + 1);
        lastAt[static_cast<size_t>(depth)] = i;
        if (depth > 0)
            Check(own.at("parent") == lastAt[static_cast<size_t>(depth) - 1]);
        else
            Check(!own.contains("parent"));
        for (const char* key : {"format_version", "file", "index", "parent"})
            own.erase(key);
        Check(own == item);
    }
    const nlohmann::json& end = perItem.back();
    Check(end.size() == 5 && end.at("kind") == "end" && end.at("file") == path &&
          end.at("item_count") == items.size() && end.at("file_size") == size &&
          end.at("format_version") == DUMP_FORMAT_VERSION);
    CheckValues(path, text, json);
    return 0;
}
