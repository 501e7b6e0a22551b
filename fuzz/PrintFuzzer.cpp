// Arbitrary bytes through the reader into kivrel-dump's text and JSON printers. Beyond crashes,
// it stops on output that breaks what a reader of it relies on: one text line per item, no raw
// control byte, valid UTF-8, and JSON that parses into the same items as the text, in the same
// order, with the same depth, offset, size and text.
#include "dump/OutputBuffer.h"
#include "dump/Printers.h"
#include "fuzz/ScratchFile.h"
#include "reader/ChunkReader.h"
#include "reader/ChunkVocabulary.h"

#include <nlohmann/json.hpp>

#include <cstdint>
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

// Runs the walk into a printer whose buffer writes to a memory file, and gives what it wrote.
template <typename MakePrinter>
std::string Print(const std::string& path, MakePrinter make)
{
    static const int fd = memfd_create("kivrel-fuzz-out", MFD_CLOEXEC);
    Check(fd >= 0 && ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0);
    {
        COutputBuffer out(fd);
        auto printer = make(out);
        CChunkReader().Load(path.c_str(), printer);
        if constexpr (requires { printer.End(); })
            printer.End();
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = WriteScratchFile(data, size);
    const std::string text = Print(path, [](COutputBuffer& out) { return CTextPrinter(out, std::string()); });
    const std::string json = Print(path, [&](COutputBuffer& out) { return CJsonPrinter(out, path); });

    Check(IsCleanUtf8(text) && IsCleanUtf8(json));
    Check(!text.empty() && text.back() == '\n');
    Check(!json.empty() && json.back() == '\n' && json.find('\n') == json.size() - 1);

    std::vector<TextLine> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(ParseTextLine(text.substr(start, end - start)));

    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(json);
    } catch (const nlohmann::json::exception&) {
        std::abort();
    }
    Check(parsed.is_object() && parsed.size() == 2 && parsed["file"] == path);
    const nlohmann::json& items = parsed["items"];
    Check(items.is_array() && items.size() == lines.size());
    int previousDepth = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        const nlohmann::json& item = items[i];
        const TextLine& line = lines[i];
        const std::string kind = item.at("kind");
        const int depth = item.at("depth");
        // Each item lies at most one level under the one before it: the tree can be rebuilt.
        Check(depth == line.depth && depth >= 0 && depth <= previousDepth + 1);
        previousDepth = depth;
        Check(AsDisplayed(item.at("text")) == line.text);
        const bool located = item.contains("offset");
        Check(line.offset == (located ? OffsetColumn(item["offset"].get<long long>()) : std::string()));
        if (kind == "chunk") {
            Check(item.at("size").is_number_integer() && line.size == std::to_string(item["size"].get<long long>()));
            Check(item.at("id").is_number_unsigned() && item.at("name").is_string() && located);
            // The four named kinds carry the name as stored, which ends their label.
            const bool named = depth > 0 && IsNamedChunk(static_cast<WORD>(item["id"].get<unsigned>()));
            Check(item.contains("stored_name") == named);
            if (named) {
                const std::string shown = " - \"" + AsDisplayed(item["stored_name"]) + "\"";
                Check(line.text.size() >= shown.size() &&
                      line.text.compare(line.text.size() - shown.size(), shown.size(), shown) == 0);
            }
        } else {
            Check(kind == "detail" || kind == "diagnostic");
            Check(line.size.empty() && !item.contains("size") && !item.contains("id"));
            Check((kind == "diagnostic") == item.contains("reason"));
        }
    }
    return 0;
}
