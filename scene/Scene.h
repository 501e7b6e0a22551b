// The scene a file makes, as readers build it: objects with their meshes, materials with their
// maps, lights, cameras, the keyframer's nodes placed in the world at frame 0, and what of the
// file could not be used. Plain data: the builder (SceneBuilder.h) fills it in one pass of the
// walk; each object, material and node holds a fixed handful of numbers and its names, nothing
// per vertex or per face.
#pragma once

#include "scene/TextureSearch.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Names are kept up to this many bytes; a longer one is cut and says so.
constexpr size_t SCENE_NAME_LIMIT = 1024;

struct SceneName {
    std::string text;  // the stored bytes (Windows-1252), up to SCENE_NAME_LIMIT
    uint64_t length = 0;
    bool terminated = true;  // the body held its 0
    bool Cut() const { return length > text.size(); }
    // Keeps the first SCENE_NAME_LIMIT bytes of a name of length bytes.
    void Set(std::string_view bytes, uint64_t whole, bool ended)
    {
        text.assign(bytes.substr(0, std::min(bytes.size(), SCENE_NAME_LIMIT)));
        length = std::max<uint64_t>(whole, text.size());
        terminated = ended;
    }
};

// A box; empty until a point is added.
struct SceneBox {
    float min[3] = {0, 0, 0};
    float max[3] = {0, 0, 0};
    bool empty = true;

    void Add(const float p[3]);
    void Add(const SceneBox& box);
};

// A 4 by 3 matrix: three axes (the columns of the rotation and scale) and an origin, as a mesh's
// local axes are stored; a point p goes to axis[0]*x + axis[1]*y + axis[2]*z + origin.
struct SceneMatrix {
    float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float origin[3] = {0, 0, 0};

    float Determinant() const;
    void Apply(const float p[3], float out[3]) const;
    SceneMatrix Times(const SceneMatrix& right) const;
    // False where the matrix has no inverse.
    bool Inverse(SceneMatrix& out) const;
    bool Near(const SceneMatrix& other, float tolerance) const;
};

struct SceneMaterialGroup {
    SceneName material;
    uint32_t faces = 0;
};

struct SceneMesh {
    uint32_t vertices = 0;
    uint32_t faces = 0;
    uint32_t mappingCoordinates = 0;
    SceneBox local;  // the points in the mesh's own axes (its matrix undone)
    SceneBox world;  // the points as stored, in the file's world
    bool hasMatrix = false;
    SceneMatrix matrix;
    float determinant = 1;
    bool hasSmoothing = false;
    uint32_t smoothingGroups = 0;  // bit n: group n + 1 is used
    uint32_t facesInGroupZero = 0;
    std::vector<SceneMaterialGroup> materialGroups;
    uint32_t facesInNoMaterial = 0;
    SceneBox uv;  // u and v in min[0..1], max[0..1]
    // The mapping coordinates go past 0..1, so a texture tiles.
    bool UvTiles() const;
};

struct SceneLight {
    float position[3] = {0, 0, 0};
    bool hasColour = false;
    float colour[3] = {1, 1, 1};
    bool spot = false;
    float target[3] = {0, 0, 0};
    float hotspot = 0;
    float falloff = 0;
    float roll = 0;
    bool off = false;
    bool hasAttenuation = false;
    float innerRange = 0;
    float outerRange = 0;
    bool hasMultiplier = false;
    float multiplier = 1;
};

struct SceneCamera {
    float position[3] = {0, 0, 0};
    float target[3] = {0, 0, 0};
    float roll = 0;
    float lens = 0;
    bool hasRanges = false;
    float nearRange = 0;
    float farRange = 0;
    // The horizontal field of view in degrees, as readers make it from the lens: 2400 / lens.
    float FieldOfView() const;
};

struct SceneObject {
    enum Kind { MESH, LIGHT, CAMERA, EMPTY };
    Kind kind = EMPTY;
    SceneName name;
    long long offset = 0;  // its EDIT_OBJECT chunk
    SceneMesh mesh;
    SceneLight light;
    SceneCamera camera;
    bool whole = true;  // the walk found its chunk whole
};

// A colour of a material, as each encoding the file holds gives it, in 0..1.
struct SceneColour {
    int encodings = 0;  // 0 (none), 1 or 2
    float rgb[2][3] = {};
    const char* encoding[2] = {nullptr, nullptr};  // the payload's own word: "colour (24-bit)"
};

struct SceneMap {
    unsigned id = 0;
    const char* kind = "";  // "texture", "bump", ...
    SceneName fileName;
    bool hasAmount = false;
    float amount = 0;  // percent
    bool hasTiling = false;
    unsigned tiling = 0;
    float blur = 0;
    float scale[2] = {1, 1};
    float offset[2] = {0, 0};
    float rotation = 0;  // degrees
    TextureFound found;
};

struct ScenePercent {
    bool present = false;
    float percent = 0;
};

struct SceneMaterial {
    SceneName name;
    long long offset = 0;
    SceneColour ambient, diffuse, specular;
    ScenePercent shininess, shininessStrength, transparency, transparencyFalloff, reflectionBlur, selfIllumination;
    bool hasShading = false;
    int shading = 0;
    const char* shadingName = nullptr;
    bool twoSided = false;
    std::vector<SceneMap> maps;
    bool whole = true;  // the walk found its chunk whole
};

// A track's value at frame 0 and how many keys it holds.
struct SceneTrack {
    bool present = false;
    uint32_t keys = 0;
};

struct SceneNode {
    unsigned kind = 0;  // its chunk id, 0xB001 to 0xB007
    long long offset = 0;
    SceneName name;
    SceneName instance;
    int id = -1;      // its node id: HIERARCHY_POSITION, else its place among the nodes
    int parentId = -1;
    int parent = -1;  // the parent's index among the nodes, -1 for none or not found
    bool parentMissing = false;  // a parent id that no node has
    int object = -1;  // the object of its name, -1 for none
    float pivot[3] = {0, 0, 0};
    SceneTrack positionTrack, rotationTrack, scaleTrack;
    float position[3] = {0, 0, 0};
    float rotationAngle = 0;  // radians, about rotationAxis
    float rotationAxis[3] = {0, 0, 1};
    float rotation[4] = {0, 0, 0, 1};  // the same as a quaternion (x, y, z, w)
    float scale[3] = {1, 1, 1};
    SceneMatrix world;  // at frame 0, through the parent chain
    // The mesh's own matrix against the node's world matrix with the pivot taken off, as a
    // reader places the mesh: 1 they agree, 0 they differ, -1 nothing to compare.
    int agreesWithMesh = -1;
    bool whole = true;  // the walk found its chunk whole
};

// A fault of the file, or a value the scene could not use, with where it lies.
struct SceneProblem {
    long long offset = -1;  // -1 where it has no place
    std::string text;
};

struct Scene {
    std::string file;
    long long fileSize = -1;
    bool damaged = false;  // the walk had a diagnostic line
    std::string openError;  // why the file could not be opened, empty when it was
    std::string readError;  // why the system could not read it, empty when it could
    bool hasFileVersion = false;
    long fileVersion = 0;
    bool hasMeshVersion = false;
    long meshVersion = 0;
    bool hasMasterScale = false;
    float masterScale = 1;
    // The keyframer.
    bool hasKeyframer = false;
    bool hasHeader = false;
    unsigned revision = 0;
    SceneName sceneName;
    long animationLength = 0;
    bool hasFrames = false;
    long firstFrame = 0, lastFrame = 0;
    bool hasCurrentFrame = false;
    long currentFrame = 0;

    long long editorOffset = -1;  // the first EDIT3DS chunk, -1 where the file has none
    std::vector<SceneObject> objects;
    std::vector<SceneMaterial> materials;
    std::vector<SceneNode> nodes;  // none where the builder was asked to count them alone
    uint64_t nodeCount = 0;        // the keyframer's nodes, kept or not
    std::vector<SceneProblem> problems;
    uint64_t problemsLeftOut = 0;  // past the first many

    SceneBox world;  // of every mesh's points
    // Whether the meshes' smoothing groups, faces per material and mapping ranges were taken (a
    // command that needs none of them has the builder pass over them).
    bool surfaces = true;
};
