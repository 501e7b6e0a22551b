// kivrel-dump's sinks for the chunk walk: each line is printed as the reader finds it, and
// nothing is kept per item, so memory does not grow with the file (JSON Lines keeps one index
// per open chunk, for the parent of each line). A printer whose output failed takes no more.
#pragma once

#include "text/OutputBuffer.h"
#include "platform/core/Array.h"
#include "reader/ChunkSink.h"
#include "values/PayloadLayouts.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CDumpSink : public CChunkSink {
public:
    void AddDiagnostic(int depth, std::string_view text, const DiagnosticFacts& facts) final;

    // Whether any diagnostic line came, the reason when the file could not be opened, and the
    // first read error's reason, for the messages on standard error.
    bool IsDamaged() const { return m_damaged; }
    const std::string& GetOpenError() const { return m_openError; }
    bool SawReadError() const { return m_sawReadError; }
    const std::string& GetReadError() const { return m_readError; }

protected:
    virtual void PrintDiagnostic(int depth, std::string_view text, const DiagnosticFacts& facts) = 0;

private:
    bool m_damaged = false;
    std::string m_openError;
    bool m_sawReadError = false;
    std::string m_readError;
};

// Prints nothing; the exit status answers.
class CQuietSink final : public CDumpSink {
public:
    bool WantsLabels() const override { return false; }
    void AddChunk(int, std::string_view, const ChunkFacts&) override {}
    void AddPlainLeaf(int, std::string_view, const ChunkFacts&) override {}
    void AddDetail(int, std::string_view, const PayloadFacts&) override {}

private:
    void PrintDiagnostic(int, std::string_view, const DiagnosticFacts&) override {}
};

// One line per item: the offset and size columns, the label indented by depth (up to
// MAX_INDENT levels; deeper lines say their depth), each line after an optional prefix. A
// diagnostic line ends with its reason in parentheses.
class CTextPrinter final : public CDumpSink {
public:
    static constexpr int MAX_INDENT = 50;
    CTextPrinter(COutputBuffer& out, std::string prefix) : m_out(out), m_prefix(std::move(prefix)) {}

    void AddChunk(int depth, std::string_view label, const ChunkFacts& chunk) override;
    // A leaf's line is its chunk's line; its close prints nothing.
    void AddPlainLeaf(int depth, std::string_view label, const ChunkFacts& chunk) override
    {
        CTextPrinter::AddChunk(depth, label, chunk);
    }
    void AddDetail(int depth, std::string_view text, const PayloadFacts& payload) override;
    // A chunk's label with no stored name is written here, from its facts.
    bool WritesChunkLabels() const override { return true; }

    // --values: each known payload's values under its chunk, limit elements of each array.
    void SetValues(uint32_t limit)
    {
        m_values = true;
        m_limit = limit;
    }
    bool WantsBodies() const override { return m_values; }
    void AddBody(int depth, const ChunkFacts& chunk, CBodyReader& body) override;
    // A line without columns, for the values: the room its head takes, and the head itself
    // (the prefix, the blank columns and the indentation of depth).
    size_t HeadRoom() const;
    char* Head(char* p, int depth) { return Columns(p, nullptr, nullptr, depth); }

private:
    void PrintDiagnostic(int depth, std::string_view text, const DiagnosticFacts& facts) override;
    // The values of a leaf of no bytes, to which the walk hands no body.
    void AddEmptyBody(int depth, const ChunkFacts& chunk);
    // The prefix, the two columns (blank where the line has none) and the indentation.
    char* Columns(char* p, const LONGLONG* offset, const LONG* size, int depth);

    COutputBuffer& m_out;
    std::string m_prefix;
    bool m_values = false;
    uint32_t m_limit = 0;
};

// The JSON forms: one object per file on one line, {"format_version": 1, "file": ...,
// "items": [...], "file_size": ...}; or JSON Lines, one object per item with its file, its
// index among the file's items and its parent's index, and after the last a line of kind "end"
// with the file's size. Each file's output begins in the constructor and ends in End.
class CJsonPrinter final : public CDumpSink {
public:
    enum Form { OBJECT_PER_FILE, LINE_PER_ITEM };
    CJsonPrinter(COutputBuffer& out, std::string_view file, Form form = OBJECT_PER_FILE);

    void AddChunk(int depth, std::string_view label, const ChunkFacts& chunk) override;
    void AddPlainLeaf(int depth, std::string_view label, const ChunkFacts& chunk) override;
    void EndChunk(int depth) override;
    // A chunk's label with no stored name is written here, from its facts.
    bool WritesChunkLabels() const override { return true; }
    void AddDetail(int depth, std::string_view text, const PayloadFacts& payload) override;
    void End(LONGLONG size) override;

    // --values: each known payload's values in its chunk's object, arrays whole.
    void SetValues() { m_values = true; }
    // The file's modification time in nanoseconds, written beside its size for a later run's
    // --resume; -1 for none.
    void SetModificationTime(long long modified) { m_modified = modified; }
    bool WantsBodies() const override { return m_values; }
    void AddBody(int depth, const ChunkFacts& chunk, CBodyReader& body) override;

private:
    void PrintDiagnostic(int depth, std::string_view text, const DiagnosticFacts& facts) override;
    void EndLine(char* start, char* p);
    // A chunk's object, left open while its values are to come.
    void WriteChunk(int depth, std::string_view label, const ChunkFacts& chunk);
    // The values of a leaf of no bytes, to which the walk hands no body.
    void AddEmptyBody();
    // Ends the chunk whose values were to come, if one waits: asked on every line.
    void ClosePending()
    {
        if (m_pending)
            FinishPending();
    }
    void FinishPending();
    // Opens an item's object up to its depth, with its place in JSON Lines.
    char* Open(char* p, int depth);

    COutputBuffer& m_out;
    Form m_form;
    std::string m_head;  // what opens each line in JSON Lines: the version and the file
    uint64_t m_items = 0;
    // JSON Lines: the index of each open chunk, outermost first. A root's body of at most 2 GiB
    // holds fewer than 2^32 items, so 4 bytes a level hold any index. A chunk that found no room
    // is counted, so that its close pops nothing.
    CArray<uint32_t> m_open;
    INT_PTR m_unkept = 0;
    bool m_ended = false;
    bool m_values = false;
    long long m_modified = -1;
    // The chunk whose object waits for its values, and the lines that came before its body.
    const PayloadLayout* m_pending = nullptr;
    std::string m_deferred;
};
