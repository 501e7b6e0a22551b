// Where the chunk walk's output goes. The walk hands on each line as it finds it, in tree order
// (an item before its children, children in file order), with its depth (0 at the top level; a
// line's children follow it one deeper) and the facts behind it. The window's item tree and
// records (CTreeSink), kivrel-dump's printers and kivrel-repair take it alike; a sink keeps what
// nesting it needs itself.
#pragma once

#include "platform/core/WinTypes.h"

#include <string_view>

// What a chunk's body begins with, as the walk read it; its detail line shows it.
// For a chunk with no payload (kind NONE) only the kind is set.
struct PayloadFacts {
    enum Kind { NONE, VERSION, ARRAY };
    Kind kind;
    LONGLONG offset;  // where the version value or the array's 2-byte count lies
    LONG version;     // VERSION: the value
    LPCTSTR word;     // ARRAY: "vertex", "facelist" or "mapcoors"
    int elementSize;  // ARRAY
    int count;        // ARRAY: the count as stored
    bool fits;        // ARRAY: false when the elements do not fit in the body
};

// What a chunk's line stands for.
struct ChunkFacts {
    WORD id;
    LPCTSTR name;                // the vocabulary's name: "MAIN3DS", "NULL_CHUNK", "<unknown>" ...
    LONGLONG offset;             // where its header starts
    LONG size;                   // its length field as read, header included
    bool named;                  // one of the kinds whose body begins with a name
    std::string_view storedName; // that name, byte for byte, when named (and labels are wanted)
    LONGLONG rest;               // where what follows its payload and name begins: a container's
                                 // first sub-chunk
    PayloadFacts payload;
};

// Why a diagnostic line was added.
enum DiagnosticCause {
    CAUSE_OPEN,        // the file cannot be opened
    CAUSE_FORMAT,      // it holds no 3DS root
    CAUSE_STRUCTURE,   // a chunk that does not fit where it stands
    CAUSE_FILE_END,    // the file ends where its structure goes on
    CAUSE_TRAILING,    // bytes after the root's end
    CAUSE_CHANGED,     // the file changed while it was read
    CAUSE_READ_ERROR,  // the system could not read the file
    CAUSE_MEMORY,      // the walk ran out of memory: the last line
};

// Where a diagnostic line's fault lies and why, in one short sentence.
struct DiagnosticFacts {
    static constexpr LONGLONG NO_OFFSET = -1;
    LONGLONG offset;  // NO_OFFSET where the fault is not at a place in the file
    std::string_view reason;
    DiagnosticCause cause;
};

class CChunkSink {
public:
    virtual ~CChunkSink() = default;

    virtual void AddChunk(int depth, std::string_view label, const ChunkFacts& chunk) = 0;
    virtual void AddDetail(int depth, std::string_view text, const PayloadFacts& payload) = 0;
    // A line of cause CAUSE_MEMORY comes last, also to a full sink, which must find room for it.
    virtual void AddDiagnostic(int depth, std::string_view text, const DiagnosticFacts& facts) = 0;
    // After the last line: the file's size as it was read, or -1 when it could not be opened.
    virtual void End(LONGLONG /*size*/) {}

    // A sink that cannot take more lines (its store is full) says so from then on, as a stream
    // cursor keeps its first error; the walk asks once per chunk, stops, and ends with the
    // out-of-memory line.
    bool IsFull() const { return m_full; }

    // A sink that shows no chunk's label (one that only answers whether the file is whole)
    // says so, and the walk then hands it empty labels and no stored names.
    virtual bool WantsLabels() const { return true; }

protected:
    void SetFull() { m_full = true; }

private:
    bool m_full = false;
};
