// The rule book over one file: a sink of the walk that reads the bodies of the payloads it needs
// through the payload decoder and hands each finding on as it is made, with whether its rule's
// fix applies; the findings that need the whole file (names defined later, nodes) come at the
// end. kivrel-check prints them; kivrel-repair reads them first and applies their fixes. It
// judges what readers and the repair take (a face list straight in a mesh, a node with its
// header) and leaves what the file's end cuts to the structure's finding. It keeps names and
// counts of the objects, materials and nodes, never an array. Beside its own rules it builds the
// scene from the same walk (scene/SceneBuilder.h), one decoding of each body serving both, and
// the rules that judge what readers build from the file read it.
#pragma once

#include "check/Finding.h"
#include "check/LeafSize.h"
#include "check/KeyRules.h"
#include "reader/ChunkSink.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CPayloadWatch;
class CSceneBuilder;
struct Scene;

class CCheckSink : public CChunkSink {
public:
    // folder: where the file's map file names are looked for first; texturePath: the folders
    // searched after it, in order.
    CCheckSink(CFindingSink& findings, std::string folder, std::vector<std::string> texturePath = {});
    ~CCheckSink() override;

    void AddChunk(int depth, std::string_view label, const ChunkFacts& chunk) override;
    void EndChunk(int depth) override;
    void AddPlainLeaf(int depth, std::string_view label, const ChunkFacts& chunk) override;
    void AddDetail(int depth, std::string_view text, const PayloadFacts& payload) override;
    void AddDiagnostic(int depth, std::string_view text, const DiagnosticFacts& facts) override;
    void End(LONGLONG size) override;
    bool WantsBodies() const override { return true; }
    // Names come with the chunks' facts; no label is shown.
    bool WritesChunkLabels() const override { return true; }
    void AddBody(int depth, const ChunkFacts& chunk, CBodyReader& body) override;

    // Only the findings whose fix the repair applies are wanted: the walk hands no stored names
    // (a name's length is where it ends; an object's is read from its body, for node-missing),
    // no map file is looked for, and the rules that judge by names alone (duplicate-name,
    // node-object, material-missing, map-missing, map-case), which have no fix, make none, and
    // no scene is built.
    void FindFixesOnly();
    bool WantsLabels() const override { return !m_fixesOnly; }

    // The path of the file the walk reads, for the rules that look at what no line holds (the
    // line ends of a file longer than its root); without it they look at none.
    void SetInputPath(std::string path) { m_leafSize.SetInputPath(std::move(path)); }

    // Whether a chunk of this id is one the checks look at, by its line or its body.
    static bool Concerns(WORD id);

    // Why the file could not be read (opened, or read to its end), or empty.
    const std::string& GetReadError() const { return m_readError; }
    LONGLONG GetFileSize() const { return m_fileSize; }
    // The scene the file makes, as readers build it, whole once the walk has ended; nullptr
    // where only the fixes were wanted.
    const Scene* GetScene() const { return m_scene.get(); }

private:
    friend class CPayloadWatch;
    friend class CLeafSizeRule;
    friend class CKeyRules;

    // A face list that came before its mesh's vertex list: judged when the mesh closes.
    struct EarlyFaces {
        LONGLONG offset;
        int64_t maxIndex;  // the highest corner, and the first face naming it
        uint32_t maxFace;
        LONGLONG maxFaceOffset;
    };
    // A scope that some checks keep: the depth of its chunk's lines, -1 when none is open.
    struct Mesh {
        int depth = -1;
        LONGLONG offset = 0;
        int64_t vertices = -1;  // none yet
        int64_t mapping = -1;
        LONGLONG mappingOffset = 0;
        int64_t faces = -1;
        LONGLONG facesOffset = 0;
        std::vector<EarlyFaces> early;
        bool verticesLost = false;  // a vertex list that lists vertices, none of them whole
    };
    // The innermost open face list: its groups and smoothing are judged by its faces.
    struct FaceList {
        int depth = -1;  // of its lines, -1 when none is open
        LONGLONG offset = 0;
        int64_t faces = -1;
        bool fits = false;      // its count fits its body
        bool straight = false;  // it stands straight in a mesh, where readers take its faces
    };
    struct ValueBlock {
        int depth = -1;
        WORD id = 0;
        LONGLONG offset = 0;
        bool colour = false;
        bool hasValue = false;
    };
    struct Node {
        WORD kind;
        LONGLONG offset;
        std::string name;
        bool named = false;
        int64_t id = -1;      // its node id chunk, -1 when it has none
        int64_t parent = -1;  // -1: none
        LONGLONG parentOffset = 0;
        LONGLONG headerOffset = 0;  // its node header (OBJ_PARAM)
        // Whether the header is whole: a node without one is no node to readers (lib3ds crashes
        // on it) and the repair drops it, so that it is no parent either.
        bool header = false;
        int64_t shortFields = -1;  // a header short of its fields: the bytes after its name
    };
    // A camera or light, for the nodes it needs.
    struct Emitter {
        std::string name;
        LONGLONG offset;
        WORD id;
        LONGLONG valuesEnd;  // where the values a node is built from end; -1 where they are short
    };
    struct GroupUse {
        std::string material;
        std::string object;
        LONGLONG offset;
        LONGLONG chunkOffset;
    };

    // fixed: whether the rule's fix applies to this finding; by default where the rule has one.
    enum Fixed { AS_THE_RULE, NOT_FIXED };
    Finding Make(CheckId check, LONGLONG offset, WORD chunkId, LONGLONG chunkOffset, std::string message,
                 Finding::Subject subject = Finding::NONE, std::string_view name = {}, Fixed fixed = AS_THE_RULE,
                 int64_t bound = 0);
    void Report(CheckId check, LONGLONG offset, WORD chunkId, LONGLONG chunkOffset, std::string message,
                Finding::Subject subject = Finding::NONE, std::string_view name = {}, Fixed fixed = AS_THE_RULE,
                int64_t bound = 0);
    void Add(Finding finding);
    // The rules over what readers build (check/SceneRules.cpp).
    std::span<const float> MeshPoints() const;
    void CheckMeshFaces(const Mesh& mesh);
    void CheckScene();

    void CheckShortBody(const ChunkFacts& chunk, int64_t fields);
    // A leaf whose body is a known container's, its id a bit or a byte off (check/ContainerIdRule.cpp):
    // true where it is, and the body is no payload of the leaf's own.
    bool CheckContainerId(const ChunkFacts& chunk, CBodyReader& body);
    static long long NameLength(const ChunkFacts& chunk);
    void Hold()
    {
        if (!m_held.empty())
            ReleaseHeld();
        m_holding = true;
    }
    void Release()
    {
        if (!m_held.empty())
            ReleaseHeld();
        m_holding = false;
    }
    void ReleaseHeld();
    void DropCut(LONGLONG chunk, LONGLONG end);
    void ReportFaceVertex(LONGLONG list, LONGLONG faceOffset, uint32_t face, int64_t vertex, int64_t vertices,
                          uint32_t faces);
    void CloseMesh();
    void CloseValueBlock();
    // name: the map file's name as kept (check/CheckText.h), of length bytes in the file.
    void CheckMap(std::string_view name, size_t length, LONGLONG offset, WORD chunkId, LONGLONG chunkOffset,
                  LONGLONG nameChunk);
    // Where a map's file is found, as the scene finds it (check/MapRules.cpp).
    void CheckMapFile(std::string_view name, LONGLONG offset, WORD chunkId, LONGLONG chunkOffset);
    void CheckNodes();

    CFindingSink& m_findings;
    std::string m_folder;
    std::vector<std::string> m_texturePath;  // the folders searched for maps after m_folder
    CLeafSizeRule m_leafSize;
    std::unique_ptr<Scene> m_scene;
    std::unique_ptr<CSceneBuilder> m_sceneBuilder;
    bool m_fixesOnly = false;

    // The file's root, where the walk found one.
    bool m_root = false;
    WORD m_rootId = 0;
    LONGLONG m_rootOffset = 0;
    std::string m_readError;
    LONGLONG m_fileSize = -1;

    // The object being walked. Names are kept as KeptName keeps them (check/CheckText.h).
    int m_objectDepth = -1;
    std::string m_object;
    LONGLONG m_objectOffset = 0;
    Mesh m_mesh;
    FaceList m_faceList;
    ValueBlock m_value;
    int m_materialDepth = -1;
    std::string m_material;
    int m_nodeDepth = -1;
    // The nodes open, innermost last: their index in m_nodes and the depth of their lines.
    struct OpenNode {
        size_t index;
        int depth;
    };
    std::vector<OpenNode> m_openNodes;
    // Whether the root holds an editor, and a keyframer, before the chunk being walked.
    bool m_rootEditor = false;
    bool m_rootKeyframer = false;
    // The ids of the open chunks, the root's first: where a leaf stands decides its smallest body.
    std::vector<WORD> m_path;
    // The smallest body of the last leaf that came with nothing to read, by its id and its
    // parent's: a dense run of such leaves asks the vocabulary once.
    WORD m_leafId = 0;
    WORD m_leafParent = 0;
    int m_leafMinimum = -1;
    // The depth of the chunk whose body is being decoded.
    int m_bodyDepth = -1;
    // The findings since the last chunk's line, while the next line may still say that the
    // file's end cuts a chunk they judge.
    bool m_holding = false;
    // The last chunk opened, and where the bytes its findings judge end.
    LONGLONG m_judgedChunk = -1;
    LONGLONG m_judgedEnd = 0;
    std::vector<Finding> m_held;

    std::unordered_map<std::string, LONGLONG> m_objects;  // name: where its first object starts
    std::unordered_set<std::string> m_materials;
    std::unordered_set<std::string> m_groupMaterials;
    std::vector<GroupUse> m_groupUses;  // the first use of each material that groups name
    std::vector<Emitter> m_emitters;
    // The keyframers straight in the root, by offset: a camera or light before one gets the node
    // it lacks there.
    std::vector<LONGLONG> m_keyframers;
    std::vector<Node> m_nodes;
    CKeyRules m_keys{*this};
};
