// kivrel-repair's sink: it takes the walk's lines as they come and writes the sound copy at
// once. A container's header and leading payload are written when it opens, its length set when
// it closes (EndChunk); a leaf is copied byte for byte from the body the walk hands over, read
// from the walk's own stream; a diagnostic drops what the walk could not read as sound, from the
// facts it carries. It keeps 15 bytes per open container it copies (and 20 more for a mesh or a
// face list; and while a face list that lost faces to a mend is open, 2 bytes for each face it
// listed, for its groups and smoothing), so its memory grows with the nesting alone: the names
// its report gives (the open object's and material's) are one bounded slot each, read from the
// bodies it copies anyway, so that the walk need not format a label for every chunk.
#pragma once

#include "check/Finding.h"
#include "reader/ChunkSink.h"
#include "repair/CopyWriter.h"
#include "repair/IdRestore.h"
#include "repair/LengthWeighing.h"
#include "repair/RepairReport.h"
#include "text/NameCut.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CRepairSink : public CChunkSink {
public:
    enum Outcome {
        SOUND,       // nothing changed: the copy is the input, byte for byte
        REPAIRED,    // changes were made, each one reported
        NO_ROOT,     // nothing to rescue: the file holds no 3DS root
        UNREADABLE,  // the file cannot be opened, read, or changed while it was read
    };

    // size: the length of the file the walk reads, as its stream has it when the repair begins
    // (-1 when it has none); where a chunk reaches past it, the file's end cuts the chunk.
    CRepairSink(LONGLONG size, CCopyWriter& out, CRepairReport& report);

    void AddChunk(int depth, std::string_view label, const ChunkFacts& chunk) override;
    void EndChunk(int depth) override;
    void AddDetail(int, std::string_view, const PayloadFacts&) override {}
    void AddDiagnostic(int depth, std::string_view text, const DiagnosticFacts& facts) override;
    void End(LONGLONG size) override;
    bool WantsLabels() const override { return false; }
    bool WantsBodies() const override { return true; }
    void AddBody(int depth, const ChunkFacts& chunk, CBodyReader& body) override;
    void AddFaultyBody(int depth, const DiagnosticFacts& facts, CBodyReader& body) override;

    // The lengths the weighing mended in the stream the walk reads, by offset: each is said as
    // a change where its chunk opens.
    void SetMends(const std::vector<LengthMend>* mends) { m_mends = mends; }
    // A text-mode transfer undone before the walk (which reads the file without it): said where
    // the root opens.
    void SetTextTransfer(const TextTransfer* transfer) { m_transfer = transfer; }
    // Says a text-mode transfer: one undone as a change, one only likely as a warning.
    void SayTextTransfer(const TextTransfer& transfer);

    // The ids restored in the stream the walk reads, by offset (repair/IdRestore.h): each is
    // said as a change where its chunk opens.
    void SetIdMends(const std::vector<IdMend>* mends) { m_idMends = mends && !mends->empty() ? mends : nullptr; }
    // The rule book's findings over the stream the walk reads that carry a fix (by the offset of
    // the chunk they lie in): the mends the repair makes of what the checks find are theirs, each
    // said with its rule's id (repair/CopyCheck.cpp reads them). fd and base as the weighing's.
    void ReadFixes(int fd, LONGLONG base);
    const std::vector<Finding>& GetFixes() const { return m_fixes; }

    Outcome GetOutcome() const;
    // Why the outcome is NO_ROOT or UNREADABLE.
    const std::string& GetFailure() const { return m_failure; }
    int GetChanges() const { return m_changes; }
    int GetWarnings() const { return m_warnings; }
    // What the input holds as the walk read it (a chunk that does not fit counted by its
    // header), and what the copy holds.
    const RepairHoldings& GetInputHoldings() const { return m_inputHolds; }
    const RepairHoldings& GetCopyHoldings() const { return m_copyHolds; }
    // Whether the copy holds a chunk the checks may look at (check/CheckRules.h): without one,
    // running them on it finds nothing.
    bool CopyHoldsChecked() const { return m_checked; }

private:
    // A container in the copy whose end has not come yet: 15 bytes, packed. Offsets fit in 32
    // bits, since every chunk lies in the root's body as the walk takes it (under 2^31 bytes), and
    // the copy is never longer than the input.
#pragma pack(push, 1)
    struct Open {
        uint32_t offset;     // in the input
        uint32_t outOffset;  // where its header is in the copy
        LONG length;         // its length field as read
        WORD id;
        uint8_t flags;
    };
#pragma pack(pop)
    static_assert(sizeof(Open) == 15);
    enum : uint8_t {
        REPORTED = 1,     // its length's change is reported already
        NODE_HEADER = 2,  // a keyframer node: its header (OBJ_PARAM) is in the copy
        LOST_PART = 4,    // the repair dropped a part of its body
        HAS_VALUE = 8,    // a colour or percentage block: its value is in the copy
    };
    // What an open mesh or face list knows of its faces.
    struct Mesh {
        LONG vertices;  // a mesh: the vertex count of its vertex list as kept, -1 before one
        LONG faces;     // the faces kept in it
        int changes;    // the changes reported before it opened
        bool verticesLost;     // a mesh: the repair took every vertex of its vertex list
        bool verticesLowered;  // a mesh: the repair took vertices of its vertex list
        // A mesh: the highest corner of the faces it kept of a face list whose count did not fit,
        // before any vertex list; -1 for none. The weighing had no vertices to end them by.
        LONG earlyCorner;
    };

    // The open containers from the root down, entry n at depth n, in blocks that never move, so
    // that a deep file costs its entries and no copy of them.
    class COpenStack {
    public:
        size_t Size() const { return m_size; }
        Open& operator[](size_t i) { return m_blocks[i / BLOCK][i % BLOCK]; }
        const Open& operator[](size_t i) const { return m_blocks[i / BLOCK][i % BLOCK]; }
        Open& Back() { return (*this)[m_size - 1]; }
        void Push(const Open& entry);
        void Pop() { --m_size; }
        void Clear() { m_size = 0; }

    private:
        static constexpr size_t BLOCK = 4096;
        std::vector<std::unique_ptr<Open[]>> m_blocks;
        size_t m_size = 0;
    };

    // The innermost open object and material, by their stored names, cut as every name shown is:
    // one slot each, not one per level, so that memory still grows with the nesting alone. An
    // object inside an object (no exporter writes one) takes the slot, and the outer one is
    // unnamed from then on. A name is read as far as one byte past what is shown.
    static constexpr size_t NAME_ROOM = CUT_NAME_ROOM;
    static constexpr size_t NAME_KEPT = NAME_SHOWN + 1;
    struct Owner {
        size_t index = SIZE_MAX;  // its entry in m_open; SIZE_MAX while none is open
        size_t size = 0;
        char name[NAME_ROOM];
    };
    // What a container that the repair dropped before its lines came held: its first few
    // children, said when it closes.
    struct Held {
        WORD id;
        LONGLONG offset;
        size_t size;
        bool named;
        char name[NAME_ROOM];
    };
    static constexpr int HELD_ROOM = 4;

    LONGLONG BodyEnd(size_t index);
    void Name(Owner& owner, size_t index, const unsigned char* bytes, size_t count);
    void Note(RepairNote& note);
    void DropWhole(LONGLONG offset, WORD id, std::string reason, int depth, LONGLONG end);
    void SayDropped();
    void Count(RepairHoldings& holds, WORD id, int by);
    void CountInput(const ChunkFacts& chunk);
    [[gnu::noinline]] void Ignored(int depth, const ChunkFacts& chunk);
    void CopyNamed(Owner& owner, CBodyReader& body);
    // The bytes the current material group's name lost to a cut.
    LONGLONG m_groupNameCut = 0;
    void Push(const ChunkFacts& chunk);
    void Ignore(int depth, LONGLONG end);
    void SayMend(const ChunkFacts& chunk);
    [[gnu::noinline]] void SayIdMend(const ChunkFacts& chunk);

    // The root or a container opens, or closes: out of the way of a leaf's few instructions.
    [[gnu::noinline]] void OpenContainer(const ChunkFacts& chunk, int depth);
    [[gnu::noinline]] void EndContainer(int depth);
    void CopyFaceList(Open& list, const ChunkFacts& chunk, CBodyReader& body, int depth);
    size_t SoundChainStart() const;
    void AddLeaf(Open& parent, const ChunkFacts& chunk, CBodyReader& body);
    // The finding of check whose fix applies to the chunk at offset, or nullptr.
    const Finding* FixAt(CheckId check, LONGLONG offset) const;
    // The id of check where the rule book found it in the chunk at offset; nullptr where it did
    // not, and the mend is what another one left (a block whose value the repair dropped).
    LPCTSTR FoundId(CheckId check, LONGLONG offset) const;
    void DropShort(Open& parent, const ChunkFacts& chunk);
    // A leaf whose name has no 0 before its body's end (repair/LeafMends.cpp): ended in its last
    // byte where the name is its layout's last field, else dropped, as the finding's fix says.
    void MendLeafName(Open& parent, const ChunkFacts& chunk, CBodyReader& body, const Finding& fix);
    void CopyNodeHeader(const ChunkFacts& chunk, CBodyReader& body);
    // The keyframer's mends (repair/NodeMends.cpp): a track whose count says more keys than its
    // body holds keeps the whole ones, the count lowered; a node the rule book finds without its
    // header whole goes with all it holds.
    void CopyTrack(const ChunkFacts& chunk, CBodyReader& body, const Finding& fix);
    void DropHeadlessNode(const Open& node, const Finding& fix);
    // A camera or light the rule book finds without its node: copied, its name and values kept
    // for the node it gets in the keyframer, which is written as the keyframer closes.
    void CopyEmitter(const ChunkFacts& chunk, CBodyReader& body, const Finding& fix);
    void AddMissingNodes();
    struct MissingNode {
        WORD id;
        LONGLONG offset;
        int64_t firstId;
        std::string name;
        unsigned char values[24];  // a camera's position and target, a light's position
    };
    std::vector<MissingNode> m_missingNodes;
    // A name that opens the body, where the rule book finds it past a 64-byte field: its first 63
    // bytes and a 0 written, owner named by them, the length of the header at headerAt set (-1: a
    // container's, set when it closes). The bytes taken out; 0 where nothing was cut (nothing
    // read then, or the name written whole).
    LONGLONG CutName(const ChunkFacts& chunk, CBodyReader& body, Owner* owner, LONGLONG headerAt);
    void CopyNameLeaf(const ChunkFacts& chunk, CBodyReader& body, Owner* owner);
    void AddCountedArray(const ChunkFacts& chunk, CBodyReader& body);
    void AddMaterialGroup(const ChunkFacts& chunk, CBodyReader& body);
    // A smoothing list: one word for each face its face list keeps (repair/MeshMends.cpp).
    void AddSmoothing(const ChunkFacts& chunk, CBodyReader& body);
    void OutOfBound(Open& parent, LONGLONG parentEnd, const DiagnosticFacts& facts);
    bool EndName(Open& parent, LONGLONG parentEnd, const DiagnosticFacts::Chunk& chunk, CBodyReader& body);
    void CutAtEnd(LONGLONG parentEnd, const DiagnosticFacts& facts);
    void Close(size_t index);

    void Change(LONGLONG offset, int id, std::string reason, std::string action, LPCTSTR check = nullptr);
    void Warning(LONGLONG offset, int id, std::string reason);
    void Fail(Outcome outcome, std::string why);

    // Copies count bytes of body into the copy; a body the file no longer holds whole fails.
    void Copy(CBodyReader& body, LONGLONG count);
    bool Read(CBodyReader& body, void* bytes, size_t count);
    void BodyFailed(CBodyReader& body);
    // The mends of what the checks find in a mesh (repair/MeshMends.cpp). CopyFaces copies
    // count faces and drops those whose corners lie past the mesh's vertices (where vertices is
    // 0 or more, as the face-vertex finding of the list says), setting the count written at
    // countAt: the faces kept.
    LONG CopyFaces(CBodyReader& body, LONG count, LONGLONG listOffset, LONGLONG countAt);
    // A material group's count face numbers, past its count's 2 bytes at countAt: those its face
    // list does not hold, or whose faces were dropped, go, the rest renumbered. The entries kept.
    LONG CopyGroupEntries(const ChunkFacts& chunk, CBodyReader& body, LONG count, LONGLONG countAt);
    // count elements of a vertex list or mapping coordinates, a float that is not finite set to 0.
    void CopyFloats(const ChunkFacts& chunk, CBodyReader& body, LONG count, int elementSize);
    bool InMeshFaceList() const;
    // A mesh whose faces have no vertex to name, closing: it goes whole, the last of the copy.
    void DropFacesWithoutVertices(const Open& mesh);

    CCopyWriter& m_out;
    CRepairReport& m_report;
    LONGLONG m_size;  // the input's size when the repair began
    COpenStack m_open;
    std::vector<Mesh> m_meshes;  // the open meshes and face lists, innermost last
    std::vector<unsigned char> m_faceBytes;  // a face array whose count is lowered
    // The open face list that dropped faces (its entry in m_open, SIZE_MAX for none), how many it
    // listed, and each listed face's number in the copy (NO_FACE where it was dropped), for its
    // material groups and smoothing list: 2 bytes a face, held while that list is open.
    static constexpr WORD NO_FACE = 0xFFFF;
    size_t m_mapList = SIZE_MAX;
    LONG m_mapListed = 0;
    std::vector<WORD> m_faceMap;
    // A smoothing list's words as they came, while its length stays: where the words kept and
    // the 0s padded give the same bytes, nothing changed (4 bytes a face, at most 65,535 faces).
    std::vector<unsigned char> m_smoothingWords;
    // The colour or percentage block whose value the checks look for (its entry in m_open): the
    // innermost one opened last, SIZE_MAX while none is open or one inside it has closed.
    size_t m_valueBlock = SIZE_MAX;
    bool m_checked = false;
    // Lines deeper than this depth are not copied: they lie in a container the repair dropped (or
    // in a face list whose sub-chunks it dropped), which ends at m_ignoredEnd.
    static constexpr int NONE = 1 << 30;
    int m_ignoreBelow = NONE;
    LONGLONG m_ignoredEnd = 0;
    // In the input, where the innermost open container's next child begins.
    LONGLONG m_next = 0;
    bool m_root = false;
    LONGLONG m_rootEnd = 0;
    // The bytes after the root, as the walk found them; for a root too short for its own header,
    // which the walk does not count, the header that stands at its end.
    bool m_trailingSaid = false;
    LONGLONG m_trailing = 0;
    LONG m_nextRoot = 0;
    DiagnosticFacts::Chunk m_afterRoot = {0, DiagnosticFacts::NO_OFFSET, 0};
    // A named leaf whose name has no end: its body comes next, and with it the mend.
    bool m_pendingName = false;
    std::string m_pendingReason;
    Owner m_object;
    Owner m_material;
    Owner m_node;  // the open keyframer node, named by its header once it is copied
    // A dropped container whose note waits for what it held: the note's facts.
    bool m_dropSaid = true;
    RepairNote m_drop;
    Held m_held[HELD_ROOM];
    int m_heldCount = 0;
    LONGLONG m_heldMore = 0;
    const std::vector<LengthMend>* m_mends = nullptr;
    const std::vector<IdMend>* m_idMends = nullptr;  // none when no id is restored
    const TextTransfer* m_transfer = nullptr;
    std::vector<Finding> m_fixes;
    size_t m_mendAt = 0;
    RepairHoldings m_inputHolds;
    RepairHoldings m_copyHolds;
    int m_changes = 0;
    int m_warnings = 0;
    Outcome m_failed = SOUND;
    std::string m_failure;
    unsigned char m_block[1 << 16];
};
