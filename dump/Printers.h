// kivrel-dump's sinks for the chunk walk: each line is printed as the reader finds it, and
// nothing is kept per item, so memory does not grow with the file.
#pragma once

#include "dump/OutputBuffer.h"
#include "reader/ChunkSink.h"

#include <string>
#include <string_view>

class CDumpSink : public CChunkSink {
public:
    void AddChunk(int depth, std::string_view label, const ChunkFacts& chunk) override;
    void AddDetail(int depth, std::string_view text, const PayloadFacts& payload) override;
    void AddDiagnostic(int depth, std::string_view text, const DiagnosticFacts& facts) override;

    // Whether any diagnostic line came, and the reason when the file could not be opened.
    bool IsDamaged() const { return m_damaged; }
    const std::string& GetOpenError() const { return m_openError; }

protected:
    enum Kind { KIND_CHUNK, KIND_DETAIL, KIND_DIAGNOSTIC };
    // One line: chunk is set for a chunk, facts for a diagnostic.
    virtual void Print(Kind kind, int depth, std::string_view text, const ChunkFacts* chunk,
                       const DiagnosticFacts* facts) = 0;

private:
    bool m_damaged = false;
    std::string m_openError;
};

// Prints nothing; the exit status answers.
class CQuietSink final : public CDumpSink {
    bool WantsLabels() const override { return false; }
    void Print(Kind, int, std::string_view, const ChunkFacts*, const DiagnosticFacts*) override {}
};

// One line per item: the offset and size columns, the label indented by depth (up to
// MAX_INDENT levels; deeper lines say their depth), each line after an optional prefix.
class CTextPrinter final : public CDumpSink {
public:
    static constexpr int MAX_INDENT = 50;
    CTextPrinter(COutputBuffer& out, std::string prefix) : m_out(out), m_prefix(std::move(prefix)) {}

private:
    void Print(Kind kind, int depth, std::string_view text, const ChunkFacts* chunk,
               const DiagnosticFacts* facts) override;

    COutputBuffer& m_out;
    std::string m_prefix;
};

// One JSON object per file on one line: {"file": ..., "items": [...]}. Begins in the
// constructor; End closes it.
class CJsonPrinter final : public CDumpSink {
public:
    CJsonPrinter(COutputBuffer& out, std::string_view file);
    void End();

private:
    void Print(Kind kind, int depth, std::string_view text, const ChunkFacts* chunk,
               const DiagnosticFacts* facts) override;

    COutputBuffer& m_out;
    bool m_first = true;
};
