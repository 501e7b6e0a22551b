/*
 * Builds the text for one chunk or fault by reading the file again at the offset its record or tip
 * gives. The helpers append to one string: values through the payload decoder, findings from the
 * finished check, and rows of hexadecimal. Asking for findings waits for the check's thread, so
 * the first tip or pane can block until it is done. The pane opens the file once and shares that
 * stream among its parts; since seeks are relative to the current position, each part first works
 * out its distance from where the last one stopped.
 */
#include "viewer/ChunkDetails.h"

#include "platform/core/FileStream.h"
#include "reader/BodyReader.h"
#include "reader/ChunkBytes.h"
#include "reader/ChunkVocabulary.h"
#include "values/PayloadDecoder.h"
#include "viewer/ChunkFindings.h"
#include "viewer/ValueLines.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// "… N more values (kivrel-dump --values=all)": the ellipsis is one byte in the ANSI text.
constexpr char g_ellipsis[] = "\x85";

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // vsnprintf returns the length the text wanted, or a negative number on failure. The clamp
    // makes a failure an empty string and cuts long text to what the buffer holds: a wanted length
    // of 600 gives 511 characters.
    return std::string(text, static_cast<size_t>(std::clamp<int>(n, 0, sizeof text - 1)));
}

// A finding's message is UTF-8 for a terminal; the window's texts are ANSI. Code points that
// Windows-1252 has at their own number pass; the rest become '?', as the platform's ANSI
// interfaces make them.
std::string AnsiOfUtf8(std::string_view utf8)
{
    std::string ansi;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte's top bits give the sequence's length: 110 is two bytes, 1110 three, 11110
        // four. A stray continuation byte counts as one and becomes '?', so the loop moves on
        // whatever the input.
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
        if (length == 1) {
            ansi += lead < 0x80 ? static_cast<char>(lead) : '?';
            ++i;
            continue;
        }
        // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9, which passes as one byte. A sequence cut
        // off by the end of the text uses the bytes there are.
        unsigned point = lead & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + static_cast<size_t>(k) < utf8.size(); ++k)
            point = point << 6 | (static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]) & 0x3F);
        ansi += point >= 0xA0 && point <= 0xFF ? static_cast<char>(point) : '?';
        i += static_cast<size_t>(length);
    }
    return ansi;
}

// A chunk's file, kept open, with the header as the file holds it now. While read is false, id and
// size mean nothing; after a failed Open, error says why.
struct OpenChunk {
    CFileStream stream;
    bool read = false;  // the header could be read again
    WORD id = 0;
    LONG size = 0;
    std::string error;
};

// Opens the file and reads the chunk's header where its record says it starts.
void Open(OpenChunk& chunk, LPCTSTR path, const ChunkRecord& record)
{
    if (!chunk.stream.Open(path)) {
        // A stream that failed without an error number is reported as a missing file, because
        // strerror(0) would describe success.
        chunk.error = std::strerror(chunk.stream.GetError() ? chunk.stream.GetError() : ENOENT);
        return;
    }
    BYTE header[HEADER_SIZE];
    // The stream was just opened and stands at 0, so the relative seek can take the offset as it
    // is.
    chunk.stream.Seek(record.offset);
    if (chunk.stream.Read(header, sizeof header) != sizeof header) {
        chunk.error = "the file no longer holds the chunk's header";
        return;
    }
    chunk.id = ReadWord(header);
    chunk.size = ReadLong(header + 2);
    chunk.read = true;
}

// Where the part of the body that the decoder reads ends: a leaf's whole body; a container's
// leading payload only (a face list's count and faces, a light's position), as the walk reads
// it before the sub-chunks.
LONGLONG DecodedEnd(OpenChunk& chunk, const ChunkRecord& record)
{
    const LONGLONG start = record.offset + HEADER_SIZE;
    // The record's size counts the header too: a chunk at 100 with size 26 has its body from 106
    // to 126. The cast reads the size as unsigned, so one with its top bit set cannot put the end
    // before the chunk.
    const LONGLONG end = record.offset + static_cast<uint32_t>(record.size);
    if (!IsContainerChunk(chunk.id))
        return end;
    const ChunkPayloadKind* kind = FindPayloadKind(chunk.id);
    // A container with no payload of its own holds sub-chunks straight after the header; returning
    // start makes AppendValues take the empty path.
    if (!kind)
        return start;
    if (kind->payload != PAYLOAD_ARRAY)
        return std::min(end, start + kind->size);
    BYTE count[2];
    chunk.stream.Seek(start - chunk.stream.Tell());
    if (chunk.stream.Read(count, 2) != 2)
        return end;
    // Elements that do not fit take what is left of the body, as the walk passes over them.
    const LONGLONG elements = LONGLONG{ReadWord(count)} * kind->size;
    return std::min(end, start + 2 + elements);
}

// Appends nothing when the header cannot be read or the id has no layout; ChunkPane relies on that
// to tell that nothing was decoded. With open null it opens the file itself, otherwise it uses the
// caller's stream and leaves it at another position.
void AppendValues(std::string& out, LPCTSTR path, const ChunkRecord& record, size_t maxLines, OpenChunk* open)
{
    OpenChunk own;
    OpenChunk& chunk = open ? *open : own;
    if (!open)
        Open(chunk, path, record);
    if (!chunk.read)
        return;
    const PayloadLayout* layout = FindPayloadLayout(chunk.id);
    if (!layout)
        return;
    CValueLines values(maxLines);
    const LONGLONG start = record.offset + HEADER_SIZE;
    const LONGLONG end = DecodedEnd(chunk, record);
    if (end <= start) {
        CPayloadDecoder::DecodeEmpty(*layout, values);
    } else {
        chunk.stream.Seek(start - chunk.stream.Tell());
        CBodyReader body(chunk.stream, start, end);
        CPayloadDecoder::Decode(*layout, body, values);
    }
    out += values.Lines();
    // The sink counts lines past its limit without keeping them: 20 lines with 12 kept end in "8
    // more values".
    if (values.LineCount() > values.KeptCount()) {
        const size_t more = values.LineCount() - values.KeptCount();
        out += Printf("%s %zu more value%s (kivrel-dump --values=all)\n", g_ellipsis, more, more == 1 ? "" : "s");
    }
}

void AppendFindings(std::string& out, const ChunkRecord& record, CChunkFindings& findings)
{
    // The pointers lead into the list that findings owns, so they are used here and not kept.
    std::vector<const Finding*> at = findings.At(record.offset);
    // The file's own findings, which lie in no chunk, are the root's.
    if (record.offset == 0) {
        std::vector<const Finding*> file = findings.At(Finding::NO_OFFSET);
        at.insert(at.begin(), file.begin(), file.end());
    }
    for (const Finding* finding : at) {
        if (finding->offset != Finding::NO_OFFSET)
            out += Printf("#%llX: ", static_cast<unsigned long long>(finding->offset));
        out += SeverityName(finding->severity);
        out += ": ";
        // The message is appended directly, since Printf would cut a long one at its buffer's
        // size.
        out += AnsiOfUtf8(finding->message);
        out += " [";
        out += finding->check->id;
        out += "]\n";
    }
}

// One row of the hexadecimal view: the offset, up to 16 bytes, and the same as characters.
void HexRow(std::string& out, LONGLONG offset, const BYTE* bytes, size_t count)
{
    out += Printf("#%08llX ", static_cast<unsigned long long>(offset));
    for (size_t i = 0; i < 16; ++i) {
        if (i == 8)
            out += ' ';
        // A missing byte takes three blanks, the width of " %02X", so the character column of a
        // short last row stays in line.
        out += i < count ? Printf(" %02X", bytes[i]) : std::string("   ");
    }
    out += "  ";
    for (size_t i = 0; i < count; ++i)
        out += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
    out += '\n';
}

// Rows of 16 from offset, count bytes at most; how many the file held.
LONGLONG HexRows(std::string& out, CFileStream& stream, LONGLONG offset, LONGLONG count)
{
    stream.Seek(offset - stream.Tell());
    LONGLONG done = 0;
    BYTE row[16];
    while (done < count) {
        const size_t want = static_cast<size_t>(std::min<LONGLONG>(16, count - done));
        const size_t got = stream.Read(row, want);
        if (got)
            HexRow(out, offset + done, row, got);
        done += static_cast<LONGLONG>(got);
        // A short read is taken as the end of the file; the count returned then tells the caller
        // how much was there.
        if (got < want)
            break;
    }
    return done;
}

} // namespace

CString ChunkValueLines(LPCTSTR path, const ChunkRecord& record, size_t maxLines)
{
    std::string out;
    AppendValues(out, path, record, maxLines, nullptr);
    return CString(std::string_view(out));
}

CString ChunkFindingLines(const ChunkRecord& record, CChunkFindings& findings)
{
    std::string out;
    AppendFindings(out, record, findings);
    return CString(std::string_view(out));
}

CString ChunkTip(LPCTSTR path, const ChunkRecord& record, CChunkFindings& findings)
{
    std::string out;
    AppendValues(out, path, record, TIP_VALUE_LINES, nullptr);
    AppendFindings(out, record, findings);
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return CString(std::string_view(out));
}

CString ChunkPane(LPCTSTR path, const ChunkRecord& record, CChunkFindings& findings)
{
    OpenChunk chunk;
    Open(chunk, path, record);
    std::string out;
    const LONGLONG start = record.offset + HEADER_SIZE;
    const LONGLONG body = static_cast<LONGLONG>(record.size) - HEADER_SIZE;
    if (chunk.read)
        out += Printf("[%x] %s\n", chunk.id, GetReportName(chunk.id));
    out += Printf("length %d (a 6-byte header, a body of %lld), at #%llX\n", record.size, static_cast<long long>(body),
                  static_cast<unsigned long long>(record.offset));
    if (!chunk.read) {
        out += Printf("The file cannot be read again: %s.\n", chunk.error.c_str());
        return CString(std::string_view(out));
    }

    out += "\nvalues:\n";
    // The length before and after shows whether anything was appended, here and for the findings
    // below.
    const size_t before = out.size();
    AppendValues(out, path, record, PANE_VALUE_LINES, &chunk);
    if (out.size() == before)
        out += "none decoded\n";

    out += "\nfindings:\n";
    const size_t findingsAt = out.size();
    AppendFindings(out, record, findings);
    if (out.size() == findingsAt)
        out += "none\n";

    out += "\nbytes:\n";
    // Header and body are dumped apart, so the body begins a row of its own, at offset + 6.
    HexRows(out, chunk.stream, record.offset, HEADER_SIZE);
    // A size below 6 makes body negative; the clamp turns that into no rows at all. A body of
    // 70000 bytes shows 65536 and leaves 4464 for the line that counts the rest.
    const LONGLONG shown = std::clamp<LONGLONG>(body, 0, PANE_BODY_BYTES);
    const LONGLONG got = HexRows(out, chunk.stream, start, shown);
    if (got < shown)
        out += Printf("the file ends at #%llX, inside the body\n", static_cast<unsigned long long>(start + got));
    else if (body > shown)
        out += Printf("%s %lld more bytes of the body, to #%llX\n", g_ellipsis, static_cast<long long>(body - shown),
                      static_cast<unsigned long long>(start + body));
    // Each path to here ends in a line break, so the string is not empty and the last character is
    // that break.
    out.pop_back();
    return CString(std::string_view(out));
}

CString FaultPane(LPCTSTR path, std::string_view label, std::string_view tip)
{
    std::string out(label);
    out += '\n';
    out += tip;
    out += '\n';
    // A located fault's tip begins with its offset: "#1A2B: ".
    unsigned long long offset = 0;
    const size_t colon = tip.find(':');
    if (tip.size() > 1 && tip[0] == '#' && colon != std::string_view::npos) {
        const std::string digits(tip.substr(1, colon - 1));
        char* end = nullptr;
        offset = std::strtoull(digits.c_str(), &end, 16);
        // The digits must be used up to the last one, so a tip such as "#12 x: ..." gets no bytes.
        // The test for empty is needed because "#:" would also stop at the closing zero. "#1A2B: "
        // gives 6699.
        if (!digits.empty() && end && *end == '\0') {
            CFileStream stream;
            out += "\nbytes where the fault lies:\n";
            if (!stream.Open(path))
                out += "The file cannot be read again.\n";
            else if (HexRows(out, stream, static_cast<LONGLONG>(offset), PANE_FAULT_BYTES) == 0)
                out += Printf("none: the file ends at #%llX or before\n", offset);
        }
    }
    out.pop_back();
    return CString(std::string_view(out));
}
