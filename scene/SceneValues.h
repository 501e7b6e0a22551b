// What the scene takes of a payload's decoded values: the decoder hands its fields here, and this
// one place, which alone knows the layouts' fields (by their ids), turns them into values of the scene's own
// kinds (a vertex, a colour, a camera), handed to the builder one at a time. Nothing per vertex
// is kept here: an element goes on as it comes.
#pragma once

#include "values/PayloadDecoder.h"

#include "values/ValueSink.h"

#include <cstdint>
#include <string>
#include <string_view>

struct SceneValue {
    enum Kind {
        ELEMENTS_BEGIN,  // whole[0]: how many elements the count says, of the payload chunk
        GROUP,           // a material group: name; whole[0] its count
        ELEMENTS_END,    // whole[0]: how many elements came, of the payload chunk
        LOCAL_AXES,      // f[0..11]: x, y, z axes and origin
        COLOUR,          // f[0..2] in 0..1; word: the encoding
        PERCENT,         // f[0]
        MASTER_SCALE,    // f[0]
        VERSION,         // whole[0]; chunk says which
        LIGHT,           // f[0..2]: position
        SPOTLIGHT,       // f[0..2]: target, f[3]: hotspot, f[4]: falloff
        SPOT_ROLL,       // f[0]
        LIGHT_OFF,
        LIGHT_RANGE,     // f[0]; chunk: inner or outer
        LIGHT_MULTIPLIER,  // f[0]
        CAMERA,          // f[0..2] position, f[3..5] target, f[6] bank, f[7] lens
        CAMERA_RANGES,   // f[0] near, f[1] far
        MATERIAL_NAME,   // name
        TWO_SIDED,
        SHADING,         // whole[0]; word: its name
        MAP,             // a map block opens inside a body: chunk its id
        MAP_END,
        MAP_FILE_NAME,   // name
        MAP_TILING,      // whole[0]
        MAP_FLOAT,       // f[0]; chunk: blur, u/v scale, u/v offset, angle
        KEYFRAMER_HEADER,  // whole[0] revision, name, whole[1] length
        FRAMES,          // whole[0], whole[1]
        CURRENT_FRAME,   // whole[0]
        NODE_HEADER,     // name; whole[0] parent
        INSTANCE_NAME,   // name
        PIVOT,           // f[0..2]
        NODE_ID,         // whole[0]
        TRACK,           // chunk: which; whole[0] the key count
        KEY,             // chunk: the track; whole[0] frame; f[0..3] its value (angle, axis for a rotation)
        NOTE,            // name: the decoder's sentence
    };
    Kind kind;
    WORD chunk = 0;   // the payload the value is of
    WORD parent = 0;  // the payload that holds that one inside its body, 0 for the walk's chunk
    uint32_t index = 0;
    float f[12] = {};
    int64_t whole[4] = {};
    std::string_view name;
    uint64_t nameLength = 0;  // the whole name's bytes (name holds at most the limit)
    bool nameEnded = true;
    const char* word = nullptr;
};

// Where the values go. The elements of a mesh's arrays, of which a file holds millions, come
// in runs, in order, with only their numbers: a call for each element cost as much as the rest
// of the scene.
class CSceneValueSink {
public:
    virtual ~CSceneValueSink() = default;
    virtual void OnValue(const SceneValue& value) = 0;
    // count points, three floats each (x, y, z).
    virtual void OnVertices(const float* xyz, uint32_t count) = 0;
    // count mapping coordinates, two floats each (u, v).
    virtual void OnMappings(const float* uv, uint32_t count) = 0;
    // count faces' smoothing words.
    virtual void OnSmoothings(const uint32_t* groups, uint32_t count) = 0;
    // count face numbers of a material group.
    virtual void OnGroupFaces(const uint32_t* faces, uint32_t count) = 0;
    // Whether mapping coordinates, smoothing words and a group's faces are wanted at all: where
    // not, their runs are passed over, never decoded.
    virtual bool WantsSurfaces() const { return true; }
};

class CSceneValues final : public CValueSink {
public:
    // Names are kept up to limit bytes.
    CSceneValues(CSceneValueSink& sink, size_t nameLimit) : m_sink(sink), m_nameLimit(nameLimit) {}
    // Ready for the next body, whatever became of the last.
    void Reset()
    {
        m_depth = -1;
        m_elements = OTHER;
    }

    void BeginPayload(const PayloadLayout& layout) override;
    void EndPayload() override;
    void Field(const FieldLayout& field, const ValueNumber* numbers) override;
    void BeginName(const FieldLayout& field) override;
    void NamePiece(std::string_view bytes) override;
    void EndName() override;
    void BeginElements(const PayloadLayout& layout) override;
    void Element(uint32_t index, const ValueNumber* numbers) override;
    bool WantsElementRuns() const override { return true; }
    void ElementRun(uint32_t first, const BYTE* bytes, uint32_t count) override;
    void BeginElement(uint32_t index) override;
    void EndElement() override;
    void EndElements(uint32_t count) override;
    void Note(std::string_view text) override;
    void BeginSubChunk(WORD id, LONGLONG offset, LONG length, const PayloadLayout* layout) override;
    void EndSubChunk() override {}

private:
    // One payload being decoded: its fields' numbers by their place in the layout, its name.
    struct Frame {
        const PayloadLayout* layout = nullptr;
        ValueNumber numbers[12][4] = {};
        bool seen[12] = {};
        std::string name;
        uint64_t nameLength = 0;
        bool nameEnded = true;
        bool nameSeen = false;
        bool inElements = false;
        // A key being read: its fields by their place among the element's.
        ValueNumber key[8][4] = {};
        bool keySeen[8] = {};
    };
    static constexpr int MAX_FRAMES = 16;

    Frame& Top() { return m_frames[m_depth]; }
    WORD Parent() const { return m_depth > 0 ? m_frames[m_depth - 1].layout->id : 0; }
    SceneValue Value(SceneValue::Kind kind) const;
    // The numbers of the field of that id, nullptr when the payload held none.
    const ValueNumber* Get(const Frame& frame, FieldId id) const;
    const ValueNumber* GetKey(const Frame& frame, FieldId id) const;
    void Emit(const Frame& frame);
    void EmitName(SceneValue::Kind kind, const Frame& frame, SceneValue value);

    CSceneValueSink& m_sink;
    size_t m_nameLimit;
    Frame m_frames[MAX_FRAMES];
    int m_depth = -1;
    uint32_t m_element = 0;  // the key being read
    // What the elements being read are, and how their numbers are read from their bytes.
    enum Elements { OTHER, VERTICES, MAPPING, SMOOTHING, GROUP_FACES } m_elements = OTHER;
    CElementDecoder m_decoder;
    size_t m_elementSize = 0;
};
