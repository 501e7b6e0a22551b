// kivrel-dump --values: a payload's decoded values printed as the decoder hands them on, under
// the chunk's line. Nothing is kept but where the output stands: an array of any size is
// printed one element at a time.
#pragma once

#include "text/JsonWriter.h"
#include "text/OutputBuffer.h"
#include "values/PayloadDecoder.h"
#include "values/ValueSink.h"
#include "values/ValueText.h"

#include <cstdint>
#include <string>

class CTextPrinter;

// Text: lines in the detail lines' style, one indent deeper than the chunk: "payload: what",
// then a field a line ("position: (0, -50, 20)"), an element a line with its index
// ("[0] x=-1 y=-1 z=-1"), limit elements of each array and then a line saying how many more; a
// chunk inside the body as "[a300]:10 map file name" with its values one deeper.
class CTextValuePrinter final : public CValueSink {
public:
    // Every element of an array.
    static constexpr uint32_t ALL = UINT32_MAX;

    CTextValuePrinter(COutputBuffer& out, CTextPrinter& lines, int depth, uint32_t limit);

    void BeginPayload(const PayloadLayout& layout) override;
    void EndPayload() override {}
    void Field(const FieldLayout& field, const ValueNumber* numbers) override;
    void BeginName(const FieldLayout& field) override;
    void NamePiece(std::string_view bytes) override;
    void EndName() override;
    void BeginElements(const PayloadLayout& layout) override;
    void Element(uint32_t index, const ValueNumber* numbers) override;
    // The elements a run at a time, from their bytes: no call for each one.
    bool WantsElementRuns() const override { return true; }
    void ElementRun(uint32_t first, const BYTE* bytes, uint32_t count) override;
    void BeginElement(uint32_t index) override;
    void EndElement() override;
    void EndElements(uint32_t count) override;
    void Note(std::string_view text) override;
    void BeginSubChunk(WORD id, LONGLONG offset, LONG length, const PayloadLayout* layout) override;
    void EndSubChunk() override;

private:
    // Starts a line at the current depth with room for more after it.
    char* Line(size_t room);
    // The head of every line at the current depth, made once for it: the prefix, the blank
    // columns and the indentation.
    void SetDepth(int depth);
    void EndLine(char* p);
    // Whether the element being given is shown.
    bool Shown() const { return m_element < m_limit; }

    // What each element field's value follows: " x=".
    struct Prefix {
        char text[32];
        size_t length;
    };

    void WriteElement(uint32_t index, const ValueNumber* numbers);
    // Writes an element's index, "[12]": the next index after the last is the last's text
    // counted up by one, as the elements of an array come.
    char* Index(char* p, uint32_t index);
    void CountIndex(uint32_t index);

    // A line head is copied whole in one fixed-size move while it fits this many bytes.
    static constexpr size_t HEAD_COPY = 64;

    COutputBuffer& m_out;
    CTextPrinter& m_lines;
    int m_depth = 0;
    uint32_t m_limit;
    std::string m_head;
    char m_headCopy[HEAD_COPY];  // m_head, when it fits
    Prefix m_prefixes[16];
    // The last element index written, and its decimal digits (0 where they are more than 8).
    uint32_t m_index = UINT32_MAX;
    uint64_t m_indexDigits = 0;
    size_t m_indexLength = 0;
    // The text of the last flag or smoothing word of an element, which the next one most often
    // repeats.
    struct LastFlags {
        const FieldLayout* field = nullptr;
        int64_t word = -1;
        char text[VALUE_TEXT];
        size_t length = 0;
    } m_lastFlags;
    int m_nesting = 0;          // the chunks inside the body now open
    const PayloadLayout* m_layout = nullptr;  // the array being printed
    CElementDecoder m_decoder;  // its elements' numbers from their bytes
    size_t m_elementSize = 0;
    uint32_t m_element = 0;     // the element being given
    bool m_inElement = false;   // an element's line is open: its fields follow on it
    bool m_lineOpen = false;    // a line is open and waits for its end
};

// JSON: a chunk's "values" object, {"payload": "what", "field": value, ..., "elements": [...],
// "chunks": [...], "notes": [...]}, arrays whole; written after the chunk's other keys.
class CJsonValuePrinter final : public CValueSink {
public:
    // Inside the chunk's object, which holds its other keys already.
    explicit CJsonValuePrinter(COutputBuffer& out) : m_out(out), m_json(JSON_SPACED, 1) {}

    void BeginPayload(const PayloadLayout& layout) override;
    void EndPayload() override;
    void Field(const FieldLayout& field, const ValueNumber* numbers) override;
    void BeginName(const FieldLayout& field) override;
    void NamePiece(std::string_view bytes) override;
    void EndName() override;
    void BeginElements(const PayloadLayout& layout) override;
    void Element(uint32_t index, const ValueNumber* numbers) override;
    void BeginElement(uint32_t index) override;
    void EndElement() override;
    void EndElements(uint32_t count) override;
    void Note(std::string_view text) override;
    void BeginSubChunk(WORD id, LONGLONG offset, LONG length, const PayloadLayout* layout) override;
    void EndSubChunk() override;

private:
    // One open values object: whether its "chunks" array is open, and its notes so far, which
    // go last (a payload has a few at most), as the array they make.
    struct Level {
        bool chunks = false;
        std::string notes;
        CJsonPlace noteList{JSON_SPACED};
    };

    COutputBuffer& m_out;
    CJsonPlace m_json;  // where the values stand, written in place into the output's room
    Level m_levels[16];
    int m_level = -1;
    const PayloadLayout* m_layout = nullptr;
    bool m_bareElements = false;  // an element of one number is that number, not an array
};
