// A payload's decoded values as lines of text, as kivrel-dump --values shows them under a chunk
// (each value written by the commands' one value formatter)
// ("payload: faces", "face count: 12", "[0] a=0 b=1 c=2 flags=0x0007 (...)", "note: ..."), one
// indent deeper for a chunk inside the body; every element is a line of its own. The window's
// tip and details pane keep the first lines and count the rest; a value past the kept ones is
// counted, not written.
#pragma once

#include "values/ValueSink.h"

#include <cstdint>
#include <string>

class CValueLines final : public CValueSink {
public:
    explicit CValueLines(size_t keptLines) : m_keptLines(keptLines) {}

    // The kept lines, each ended by '\n', in the program's ANSI text.
    const std::string& Lines() const { return m_text; }
    size_t LineCount() const { return m_lines; }
    size_t KeptCount() const { return m_lines < m_keptLines ? m_lines : m_keptLines; }

    void BeginPayload(const PayloadLayout& layout) override;
    void EndPayload() override {}
    void Field(const FieldLayout& field, const ValueNumber* numbers) override;
    void BeginName(const FieldLayout& field) override;
    void NamePiece(std::string_view bytes) override;
    void EndName() override;
    void BeginElements(const PayloadLayout& layout) override { m_layout = &layout; }
    void Element(uint32_t index, const ValueNumber* numbers) override;
    void BeginElement(uint32_t index) override;
    void EndElement() override;
    void EndElements(uint32_t) override {}
    void Note(std::string_view text) override;
    void BeginSubChunk(WORD id, LONGLONG offset, LONG length, const PayloadLayout* layout) override;
    void EndSubChunk() override
    {
        --m_depth;
        --m_nesting;
    }

private:
    // Starts a line at the current depth; false when it is past the kept ones (counted only).
    bool BeginLine();
    void EndLine();

    size_t m_keptLines;
    size_t m_lines = 0;
    std::string m_text;
    int m_depth = 0;
    int m_nesting = 0;  // chunks inside the body open: their payloads say what they are already
    const PayloadLayout* m_layout = nullptr;
    bool m_open = false;       // a line is being written
    bool m_kept = false;       // and is one of the kept ones
    bool m_inElement = false;  // an element's fields follow on its line
};
