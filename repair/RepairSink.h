// kivrel-repair's sink: it takes the walk's lines as they come and writes the sound copy at
// once. A chunk line opens a container (its header and leading payload are written, its length
// set once its end is known: at the next line at its depth or above, or at the walk's end) or
// copies a leaf byte for byte from the input, through a second stream on the same file; a
// diagnostic drops what the walk could not read as sound. It keeps one entry per open
// container, so its memory grows with the nesting alone.
#pragma once

#include "platform/core/FileStream.h"
#include "reader/ChunkSink.h"
#include "repair/CopyWriter.h"
#include "repair/RepairReport.h"

#include <deque>
#include <string>

class CRepairSink : public CChunkSink {
public:
    enum Outcome {
        SOUND,       // nothing changed: the copy is the input, byte for byte
        REPAIRED,    // changes were made, each one reported
        NO_ROOT,     // nothing to rescue: the file holds no 3DS root
        UNREADABLE,  // the file cannot be opened, read, or changed while it was read
    };

    // input: a stream open on the file the walk reads, for the bytes that are copied.
    CRepairSink(CFileStream& input, CCopyWriter& out, CRepairReport& report);

    void AddChunk(int depth, std::string_view label, const ChunkFacts& chunk) override;
    void AddDetail(int, std::string_view, const PayloadFacts&) override {}
    void AddDiagnostic(int depth, std::string_view text, const DiagnosticFacts& facts) override;
    void End(LONGLONG size) override;
    bool WantsLabels() const override { return false; }

    Outcome GetOutcome() const;
    // Why the outcome is NO_ROOT or UNREADABLE.
    const std::string& GetFailure() const { return m_failure; }
    int GetChanges() const { return m_changes; }
    int GetWarnings() const { return m_warnings; }

private:
    // A container whose end is not known yet. One per level of nesting, so kept small.
    struct Open {
        LONGLONG offset;     // in the input
        LONGLONG bodyEnd;    // where the walk takes its body to end, in the input
        LONGLONG outOffset;  // where its header is in the copy
        LONGLONG next;       // in the input, where its next child begins
        LONG length;         // its length field as read
        LONG vertices;       // a mesh: the vertex count of its vertex list as kept, -1 before one
        LONG faces;          // a mesh or a face list: the faces kept in it
        int changes;         // the changes reported before it opened
        WORD id;
        bool dropped : 1;          // not in the copy; nor is anything under it
        bool noChildren : 1;       // a face list whose array was cut: none of its sub-chunks are kept
        bool reported : 1;         // its length's change is reported already
        bool verticesLost : 1;     // a mesh: the repair took every vertex of its vertex list
        bool verticesLowered : 1;  // a mesh: the repair took vertices of its vertex list
        bool nodeHeader : 1;       // a keyframer node: its header (OBJ_PARAM) is in the copy
        bool lostPart : 1;         // the repair dropped a part of its body
    };
    Open MakeOpen(WORD id, LONGLONG offset, LONG length, LONGLONG bodyEnd, LONGLONG next) const;

    void OpenContainer(Open& parent, const ChunkFacts& chunk);
    void OpenFaceList(Open& parent, const ChunkFacts& chunk, Open& entry);
    void AddLeaf(Open& parent, const ChunkFacts& chunk);
    void AddCountedArray(Open& parent, const ChunkFacts& chunk);
    void AddMaterialGroup(Open& parent, const ChunkFacts& chunk);
    void AddSmoothing(Open& parent, const ChunkFacts& chunk);
    void OutOfBound(Open& parent, LONGLONG offset, std::string_view reason);
    bool EndName(Open& parent, LONGLONG offset, WORD id, LONG length);
    void CutAtEnd(Open& parent);
    void CloseTo(int depth);
    void Close(Open& entry);

    void Change(LONGLONG offset, int id, std::string reason, std::string action);
    void Warning(LONGLONG offset, int id, std::string reason);
    void Fail(Outcome outcome, std::string why);

    // The input's bytes: a header, a word, a run copied into the copy.
    bool ReadAt(LONGLONG offset, void* bytes, size_t count);
    bool ReadHeaderAt(LONGLONG offset, WORD& id, LONG& length);
    void Copy(LONGLONG offset, LONGLONG count);
    void CopyFaces(LONGLONG offset, LONG count, LONG vertices, LONGLONG listOffset);
    bool HasZero(LONGLONG offset, LONGLONG count);
    void WriteHeader(WORD id, LONG length);

    CFileStream& m_input;
    CCopyWriter& m_out;
    CRepairReport& m_report;
    LONGLONG m_size;  // the input's size when the repair began
    std::deque<Open> m_open;  // the containers from the root down; entry n is at depth n
    bool m_root = false;
    LONGLONG m_rootEnd = 0;
    bool m_bandLine = false;  // the next line is the out-of-band line of an array just handled
    LONGLONG m_faces = 0;     // faces kept in the whole copy
    int m_changes = 0;
    int m_warnings = 0;
    Outcome m_failed = SOUND;
    std::string m_failure;
    unsigned char m_block[1 << 16];
};
