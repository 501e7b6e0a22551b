// Builds the scene from one pass of the walk: a sink that reads the bodies of the chunks it cares
// for through the decoder (SceneValues.h), and after the walk places the nodes at frame 0 and
// finds the maps on disk. A mesh's points are kept while its mesh is open, for its box in its own
// axes, and let go when it closes; everything else it keeps is per object, material and node.
#pragma once

#include "reader/ChunkSink.h"
#include "scene/Scene.h"
#include "scene/SceneValues.h"

#include <span>
#include <string>
#include <vector>

class CSceneBuilder final : public CChunkSink, private CSceneValueSink {
public:
    // folder: where the 3DS file lies, for its maps (empty for none); searchPath: the folders
    // the user names, in order.
    CSceneBuilder(Scene& scene, std::string folder, std::vector<std::string> searchPath);

    void AddChunk(int depth, std::string_view label, const ChunkFacts& chunk) override;
    void EndChunk(int depth) override;
    void AddDetail(int, std::string_view, const PayloadFacts&) override {}
    void AddDiagnostic(int depth, std::string_view text, const DiagnosticFacts& facts) override;
    void End(LONGLONG size) override;
    bool WantsBodies() const override { return true; }
    // No chunk's label is shown: the walk need build none (a named chunk's stored name comes all
    // the same).
    bool WritesChunkLabels() const override { return true; }
    void AddBody(int depth, const ChunkFacts& chunk, CBodyReader& body) override;
    // The part of AddBody before the decoding, for a sink that decodes a body once for the scene
    // and for itself: what the scene takes of the chunk's body without its values, and the sink
    // its values go to, nullptr where the scene wants none; layout is then the payload's.
    CValueSink* BodyValues(const ChunkFacts& chunk, CBodyReader& body, const PayloadLayout*& layout);

    // The points of the open mesh's vertex lists as they came (x, y and z of each in turn), for
    // a rule that judges its faces by their corners; empty when no mesh is open.
    std::span<const float> MeshPoints() const { return {m_points.data(), m_mesh ? m_points.size() : 0}; }

    // The keyframer's nodes counted, none kept or placed: for a command that asks of the scene
    // what it holds and where, not how it moves, and keeps what it needs of the nodes itself.
    void CountNodesOnly() { m_keepNodes = false; }
    // No mesh's smoothing groups, faces per material or mapping range: the arrays they come
    // from passed over (Scene::surfaces says so). The counts, the boxes and the points stay.
    void LeaveOutSurfaces()
    {
        m_surfaces = false;
        m_scene.surfaces = false;
    }

    // The most problems a scene lists; past them it counts.
    static constexpr size_t MAX_PROBLEMS = 200;

private:
    void OnValue(const SceneValue& value) override;
    void OnVertices(const float* xyz, uint32_t count) override;
    void OnMappings(const float* uv, uint32_t count) override;
    void OnSmoothings(const uint32_t* groups, uint32_t count) override;
    void OnGroupFaces(const uint32_t* faces, uint32_t count) override;
    bool WantsSurfaces() const override { return m_surfaces; }
    void MeshValue(const SceneValue& value);
    void MaterialValue(const SceneValue& value);
    void NodeValue(const SceneValue& value);
    void Problem(long long offset, std::string text);
    // The chunk whose body the decoder reads, or the walk's innermost open one.
    WORD Holder(const SceneValue& value) const;
    SceneObject* Object();
    SceneMaterial* Material();
    SceneMap* Map();
    SceneNode* Node();
    void CloseMesh();
    // After the walk: the nodes placed, the maps found, the world's box.
    void Finish();


    Scene& m_scene;
    CSceneValues m_values;
    std::string m_folder;
    std::vector<std::string> m_searchPath;
    std::vector<WORD> m_open;  // the ids of the chunks the walk has open, outermost first
    long long m_bodyOffset = 0;  // the chunk whose body is being decoded
    WORD m_bodyId = 0;
    bool m_inObject = false, m_inMesh = false, m_inMaterial = false, m_inNode = false;
    bool m_keepNodes = true;
    bool m_surfaces = true;
    bool m_mapOpen = false;  // a map inside a body, or MAP_TEXTURE's container
    // The open mesh: its points and which faces a material group holds, let go when it closes.
    SceneMesh* m_mesh = nullptr;
    std::vector<float> m_points;
    size_t m_pointsWritten = 0;  // of m_points, for which a vertex list's count reserves room
    std::vector<bool> m_grouped;
    uint32_t m_smoothed = 0;  // faces with a smoothing word
    // The boxes of the points and of the mapping coordinates so far; a NaN takes no part.
    float m_min[3], m_max[3], m_uvMin[2], m_uvMax[2];
    // The track whose keys come, and the key at frame 0 found so far.
    WORD m_track = 0;
    bool m_trackKey = false;
    long m_trackFrame = 0;
};

// The kind of map a chunk id is ("texture", "bump", ...), nullptr for one that is no map.
const char* MapKindOf(WORD id);

// Places each node at frame 0: its object, its parent, its local and world matrices, and
// whether the world matrix (pivot taken off) agrees with its mesh's own.
void PlaceNodes(Scene& scene);
