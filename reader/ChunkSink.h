// Where the chunk walk's output goes. The walk hands on each line as it finds it, in tree order
// (an item before its children, children in file order), with its depth (0 at the top level; a
// line's children follow it one deeper) and the facts behind it. A chunk is a scope: AddChunk
// opens it, its own lines follow (its detail line, its body for a sink that reads bodies, its
// sub-chunks, a diagnostic inside its body), and EndChunk closes it. Every chunk opened is
// closed, innermost first, also when the walk ends early; lines outside every chunk (no root,
// bytes after the root, a file that changed) come at depth 0. The window's item tree and
// records (CTreeSink), kivrel-dump's printers and kivrel-repair take it alike.
#pragma once

#include "platform/core/WinTypes.h"

class CBodyReader;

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

// Where a diagnostic line's fault lies and why, in one short sentence, and what the walk found
// there, so that no sink reads the file again to learn it.
struct DiagnosticFacts {
    static constexpr LONGLONG NO_OFFSET = -1;
    // A chunk a diagnostic concerns, its header as read.
    struct Chunk {
        WORD id;
        LONGLONG offset;  // NO_OFFSET where there is none
        LONG length;
    };
    LONGLONG offset;  // NO_OFFSET where the fault is not at a place in the file
    std::string_view reason;
    DiagnosticCause cause;
    // CAUSE_STRUCTURE: the chunk that does not fit where it stands (an array's own chunk for an
    // array that does not fit its body). CAUSE_FILE_END: the deepest chunk that the file's end
    // cuts, as the reason names it, or none where the end falls between chunks.
    Chunk chunk = {0, NO_OFFSET, 0};
    // CAUSE_TRAILING: the bytes after the root's end, and the length of another 3DS root that
    // begins there (0 when none does).
    LONGLONG trailing = 0;
    LONG nextRoot = 0;
};

// Why a sink takes no more lines.
enum SinkRefusal {
    REFUSAL_NONE,
    REFUSAL_MEMORY,  // its store is full: the walk ends with the out-of-memory line
    REFUSAL_OUTPUT,  // what it writes to failed (a closed pipe, a full disk)
    REFUSAL_COPY,    // the copy it writes cannot be made
};

class CChunkSink {
public:
    virtual ~CChunkSink() = default;

    // Opens a chunk at depth; its lines follow at depth + 1 until EndChunk(depth).
    virtual void AddChunk(int depth, std::string_view label, const ChunkFacts& chunk) = 0;
    virtual void EndChunk(int /*depth*/) {}
    // A chunk with no lines inside it: a leaf whose body begins with nothing the walk reads (no
    // payload, no name) and whose body the sink does not read. The walk hands it on in this one
    // call, which opens and closes it, as AddChunk then EndChunk do unless a sink has a shorter
    // way; it asks IsRefused after it.
    virtual void AddPlainLeaf(int depth, std::string_view label, const ChunkFacts& chunk)
    {
        AddChunk(depth, label, chunk);
        EndChunk(depth);
    }
    virtual void AddDetail(int depth, std::string_view text, const PayloadFacts& payload) = 0;
    // A line of cause CAUSE_MEMORY comes last inside the root, also to a full sink, which must
    // find room for it.
    virtual void AddDiagnostic(int depth, std::string_view text, const DiagnosticFacts& facts) = 0;
    // After the last line: the file's size as it was read, or -1 when it could not be opened.
    virtual void End(LONGLONG /*size*/) {}

    // A sink that reads what bodies hold says so, and the walk hands it each chunk's body right
    // after the chunk's detail line and before its sub-chunks, with the depth of the chunk's
    // lines: a leaf's whole body, a container's body up to its first sub-chunk (its leading
    // name and payload); an empty body is not handed on. The sink reads as much of it as it
    // likes; the walk then goes on where it was.
    virtual bool WantsBodies() const { return false; }
    virtual void AddBody(int /*depth*/, const ChunkFacts& /*chunk*/, CBodyReader& /*body*/) {}
    // Such a sink also gets, right after a structure diagnostic whose chunk lies whole inside its
    // parent (a body too short for its payload, a name with no 0 before the body's end), that
    // chunk's whole body, with the diagnostic's depth; nothing of the chunk was opened.
    virtual void AddFaultyBody(int /*depth*/, const DiagnosticFacts& /*facts*/, CBodyReader& /*body*/) {}

    // A sink that cannot go on (its store is full, its output or its copy failed) says so from
    // then on, as a stream cursor keeps its first error; the walk asks once per chunk and
    // stops. Only a full store gets a last line, the out-of-memory line.
    bool IsRefused() const { return m_refusal != REFUSAL_NONE; }
    SinkRefusal GetRefusal() const { return m_refusal; }

    // A sink that shows no chunk's label (one that only answers whether the file is whole)
    // says so, and the walk then hands it empty labels and no stored names.
    virtual bool WantsLabels() const { return true; }
    // A sink that writes a chunk's label "[id]:body - NAME" itself, from the chunk's facts (with
    // PutChunkLabel), says so, and the walk then hands it an empty label for every chunk below
    // the root that has no stored name, and builds none. A named chunk's label, which holds the
    // stored name, and the root's come as ever.
    virtual bool WritesChunkLabels() const { return false; }

protected:
    // The first refusal stands.
    void Refuse(SinkRefusal why)
    {
        if (m_refusal == REFUSAL_NONE)
            m_refusal = why;
    }

private:
    SinkRefusal m_refusal = REFUSAL_NONE;
};
