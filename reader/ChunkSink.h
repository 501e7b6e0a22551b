// Where the chunk walk's output goes. The walk hands on each line as it finds it, in tree order
// (an item before its children, children in file order), with the facts behind it: the window's
// item tree and records (CTreeSink) and kivrel-dump's printers, which keep nothing, take it alike.
#pragma once

#include "platform/core/ItemTree.h"
#include "platform/core/WinTypes.h"

#include <string_view>

// What a chunk's line stands for.
struct ChunkFacts {
    WORD id;
    LPCTSTR name;                // the vocabulary's name: "MAIN3DS", "NULL_CHUNK", "<unknown>" ...
    LONGLONG offset;             // where its header starts
    LONG size;                   // its length field as read, header included
    bool named;                  // one of the kinds whose body begins with a name
    std::string_view storedName; // that name, byte for byte, when named
};

// Where a diagnostic line's fault lies and why, in one short sentence.
struct DiagnosticFacts {
    static constexpr LONGLONG NO_OFFSET = -1;
    LONGLONG offset;  // NO_OFFSET where the fault is not in the file (it cannot be opened)
    std::string_view reason;
};

class CChunkSink {
public:
    virtual ~CChunkSink() = default;

    // Each adds one line under parent (TVI_ROOT: at the top level). Only a chunk's line can
    // have lines under it, so only AddChunk gives a handle back. A sink that cannot take a
    // line (its store is full) answers nullptr or false; the walk then stops and ends with
    // AddOutOfMemory.
    virtual HTREEITEM AddChunk(std::string_view label, HTREEITEM parent, const ChunkFacts& chunk) = 0;
    virtual bool AddDetail(std::string_view text, HTREEITEM parent) = 0;
    virtual bool AddDiagnostic(std::string_view text, HTREEITEM parent, const DiagnosticFacts& facts) = 0;
    // The last line of a walk that was refused a line: a sink must find room for this one.
    virtual void AddOutOfMemory(std::string_view text, HTREEITEM parent) = 0;

    // A sink that shows no chunk's label (one that only answers whether the file is whole)
    // says so, and the walk then hands it empty labels instead of writing them.
    virtual bool WantsLabels() const { return true; }
};
