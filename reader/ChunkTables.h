// What Kivrel knows of chunk ids, as one constant table: a row per id with the tree's label, the
// decoder's name for its payload, its roles, the fewest bytes of its body, where it stands and
// what the walk summarises of it. The tree's lists (names, containers, named chunks, payload
// kinds) are selected from it; ChunkVocabulary.h holds the lookups.
#pragma once

#include "platform/core/WinTypes.h"
#include "reader/ChunkIds.h"

#include <cstdint>

// What a chunk is, beyond its name.
enum ChunkRole : uint16_t {
    ROLE_CONTAINER = 1 << 0,      // its body (after any leading payload) is walked for sub-chunks
    ROLE_NAMED = 1 << 1,          // its body begins with a name up to a 0, shown in its label
    ROLE_NODE = 1 << 2,           // a keyframer node, whose body opens with its node header
    ROLE_COLOUR = 1 << 3,         // a colour, read only as the value of the block that holds it
    ROLE_PERCENT = 1 << 4,        // a percentage, likewise
    ROLE_COLOUR_BLOCK = 1 << 5,   // a material's colour, whose first sub-chunk is its value
    ROLE_PERCENT_BLOCK = 1 << 6,  // a material's percentage, likewise
    ROLE_VALUE = ROLE_COLOUR | ROLE_PERCENT,
    ROLE_VALUE_BLOCK = ROLE_COLOUR_BLOCK | ROLE_PERCENT_BLOCK,
};

// Where a chunk stands, by the kinds exporters nest: the parents it may have.
enum ChunkPlace : uint8_t {
    PLACE_ANY,  // anywhere below the file's level: its kind does not say
    IN_FILE,
    IN_ROOT,
    IN_EDIT,
    IN_OBJECT,
    IN_MESH,
    IN_FACES,
    IN_LIGHT,
    IN_CAMERA,
    IN_MAP,
    IN_MATERIAL,
    IN_KEYFRAMER,
    IN_NODE,
};

enum ChunkPayload : uint8_t {
    PAYLOAD_NONE,
    PAYLOAD_VERSION,   // a 4-byte signed version value, shown as a detail line
    PAYLOAD_ARRAY,     // a 2-byte element count and the elements, the count shown as a detail line
    PAYLOAD_POSITION,  // a fixed-size leading field that is passed over (a light's position)
};

struct ChunkIdFacts {
    WORD id;
    LPCTSTR label = nullptr;     // the tree's name; none: "<unknown>"
    LPCTSTR what = nullptr;      // what its payload is, in the decoder's words; none where it decodes none
    uint16_t roles = 0;          // ChunkRole bits
    ChunkPlace place = PLACE_ANY;
    // The fewest bytes a leaf's body holds for the fixed part of its payload (a colour's three
    // values, a node header's flags and parent, a track's header), under which readers of the
    // format fail on it; 0 where none is known.
    uint8_t minimum = 0;
    ChunkPayload payload = PAYLOAD_NONE;  // what the walk reads of its body's start
    uint8_t size = 0;            // the walk's array element, or the passed-over field, in bytes
    LPCTSTR word = nullptr;      // the walk's array's word in its detail line
    LPCTSTR element = nullptr;   // one of its elements: "vertex"
    LPCTSTR elements = nullptr;  // more of them: "vertices"
};

// The parents of a place, as a range of ids; the file's level is -1.
struct ChunkPlaceParents {
    int lowest;
    int highest;
};
inline constexpr ChunkPlaceParents g_placeParents[] = {
    {0, 0xFFFF},                       // PLACE_ANY
    {-1, -1},                          // IN_FILE
    {ChunkId::MAIN3DS, ChunkId::MAIN3DS},
    {ChunkId::EDIT3DS, ChunkId::EDIT3DS},
    {ChunkId::EDIT_OBJECT, ChunkId::EDIT_OBJECT},
    {ChunkId::OBJ_TRIMESH, ChunkId::OBJ_TRIMESH},
    {ChunkId::TRI_FACELIST, ChunkId::TRI_FACELIST},
    {ChunkId::LIGHT, ChunkId::LIGHT},
    {ChunkId::CAMERA, ChunkId::CAMERA},
    {ChunkId::MAP_TEXTURE, 0xA34F},    // IN_MAP: a map or a mask
    {ChunkId::MAT_BLOCK, ChunkId::MAT_BLOCK},
    {ChunkId::KEY_FRAMER, ChunkId::KEY_FRAMER},
    {ChunkId::AMBIENT_NODE, ChunkId::SPOTLIGHT_NODE},
};
static_assert(sizeof g_placeParents / sizeof g_placeParents[0] == IN_NODE + 1, "a row for each place, in its order");

// Where an id that no row names stands, by the range it falls in: exporters number a kind's
// chunks next to it. The first range that holds an id wins.
struct ChunkIdRange {
    WORD first;
    WORD last;
    ChunkPlace place;
};
inline constexpr ChunkIdRange g_idRanges[] = {
    {0x4101, 0x41FF, IN_MESH},
    {0x4601, 0x46FF, IN_LIGHT},
    {0x4701, 0x47FF, IN_CAMERA},
    {0xA351, 0xA36F, IN_MAP},  // a map's parameters
    {0xA000, 0xAFFE, IN_MATERIAL},
    {0xB001, 0xB00F, IN_KEYFRAMER},
    {0xB010, 0xB0FF, IN_NODE},
};

#define KIVREL_TRACK(ID, WHAT) \
    {.id = ChunkId::ID, .what = WHAT, .place = IN_NODE, .minimum = 14, .element = "key", .elements = "keys"}
#define KIVREL_MAP(ID, WHAT, LABEL) {.id = ChunkId::ID, .label = LABEL, .what = WHAT, .place = IN_MATERIAL}

// Every id Kivrel knows, each once; ends with a row of id 0.
inline constexpr ChunkIdFacts g_chunkIds[] = {
    // The file, its root and its editor.
    {.id = ChunkId::MAIN3DS, .label = "MAIN3DS", .place = IN_FILE},
    {.id = ChunkId::VERSION, .label = "VERSION", .what = "file version", .place = IN_ROOT,
     .payload = PAYLOAD_VERSION, .size = 4},
    {.id = ChunkId::EDIT3DS, .label = "EDIT3DS", .roles = ROLE_CONTAINER, .place = IN_ROOT},
    {.id = ChunkId::MESH_VERSION, .label = "MESH_VERSION", .what = "mesh version", .place = IN_EDIT,
     .payload = PAYLOAD_VERSION, .size = 4},
    {.id = ChunkId::MASTER_SCALE, .label = "MASTER_SCALE", .what = "master scale", .place = IN_EDIT, .minimum = 4},
    {.id = ChunkId::COLOR_BACKGROUND, .label = "COLOR_BACKGROUND"},
    // Colours and percentages, the values of the blocks that hold them.
    {.id = ChunkId::COLOR_FLOAT, .label = "COLOR_FLOAT", .what = "colour (float)", .roles = ROLE_COLOUR, .minimum = 12},
    {.id = ChunkId::COLOR_24, .label = "COLOR_24", .what = "colour (24-bit)", .roles = ROLE_COLOUR, .minimum = 3},
    {.id = ChunkId::LIN_COLOR_24, .what = "gamma-corrected colour (24-bit)", .roles = ROLE_COLOUR, .minimum = 3},
    {.id = ChunkId::COLOR_LIN_F, .label = "COLOR_LIN_F", .what = "gamma-corrected colour (float)",
     .roles = ROLE_COLOUR, .minimum = 12},
    {.id = ChunkId::INT_PERCENTAGE, .label = "INT_PERCENTAGE", .what = "percentage (integer)", .roles = ROLE_PERCENT,
     .minimum = 2},
    {.id = ChunkId::FLOAT_PERCENTAGE, .label = "FLOAT_PERCENTAGE", .what = "percentage (float)",
     .roles = ROLE_PERCENT, .minimum = 4},
    // Objects and meshes.
    {.id = ChunkId::EDIT_OBJECT, .label = "EDIT_OBJECT", .roles = ROLE_CONTAINER | ROLE_NAMED, .place = IN_EDIT},
    {.id = ChunkId::OBJ_TRIMESH, .label = "OBJ_TRIMESH", .roles = ROLE_CONTAINER, .place = IN_OBJECT},
    {.id = ChunkId::TRI_VERTEXLIST, .label = "TRI_VERTEXLIST", .what = "vertices", .place = IN_MESH,
     .payload = PAYLOAD_ARRAY, .size = 12, .word = "vertex", .element = "vertex", .elements = "vertices"},
    {.id = ChunkId::TRI_VERTEXOPTIONS, .label = "TRI_VERTEXOPTIONS", .what = "vertex flags", .place = IN_MESH,
     .element = "vertex", .elements = "vertices"},
    {.id = ChunkId::TRI_FACELIST, .label = "TRI_FACELIST", .what = "faces", .roles = ROLE_CONTAINER, .place = IN_MESH,
     .payload = PAYLOAD_ARRAY, .size = 8, .word = "facelist", .element = "face", .elements = "faces"},
    {.id = ChunkId::TRI_MATERIAL, .label = "TRI_MATERIAL", .what = "material group", .roles = ROLE_NAMED,
     .place = IN_FACES, .element = "face", .elements = "faces"},
    {.id = ChunkId::TRI_MAPPINGCOORS, .label = "TRI_MAPPINGCOORS", .what = "mapping coordinates", .place = IN_MESH,
     .payload = PAYLOAD_ARRAY, .size = 8, .word = "mapcoors", .element = "mapping coordinate",
     .elements = "mapping coordinates"},
    {.id = ChunkId::TRI_SMOOTH, .label = "TRI_SMOOTH", .what = "smoothing groups", .place = IN_FACES,
     .element = "face", .elements = "faces"},
    {.id = ChunkId::TRI_LOCAL, .label = "TRI_LOCAL", .what = "local axes", .place = IN_MESH, .minimum = 48},
    {.id = ChunkId::TRI_VISIBLE, .label = "TRI_VISIBLE", .what = "mesh colour", .place = IN_MESH},
    {.id = ChunkId::TRI_MAPPINGSTANDARD, .label = "TRI_MAPPINGSTANDARD", .what = "mapping parameters",
     .place = IN_MESH},
    // Lights and cameras. A light's body opens with its position, three floats, before its
    // sub-chunks.
    {.id = ChunkId::LIGHT, .label = "LIGHT", .what = "light", .roles = ROLE_CONTAINER, .place = IN_OBJECT,
     .payload = PAYLOAD_POSITION, .size = 12},
    {.id = ChunkId::SPOTLIGHT, .label = "SPOTLIGHT", .what = "spotlight", .place = IN_LIGHT, .minimum = 20},
    {.id = ChunkId::LIGHT_OFF, .what = "light off", .place = IN_LIGHT},
    {.id = ChunkId::SPOT_ROLL, .what = "spotlight roll", .place = IN_LIGHT},
    {.id = ChunkId::LIGHT_INNER_RANGE, .what = "light inner range", .place = IN_LIGHT},
    {.id = ChunkId::LIGHT_OUTER_RANGE, .what = "light outer range", .place = IN_LIGHT},
    {.id = ChunkId::LIGHT_MULTIPLIER, .what = "light multiplier", .place = IN_LIGHT},
    {.id = ChunkId::CAMERA, .label = "CAMERA", .what = "camera", .place = IN_OBJECT, .minimum = 32},
    {.id = ChunkId::CAMERA_SEE_CONE, .what = "camera cone shown", .place = IN_CAMERA},
    {.id = ChunkId::CAMERA_RANGES, .what = "camera ranges", .place = IN_CAMERA},
    // Materials.
    {.id = ChunkId::MAT_BLOCK, .label = "MAT_BLOCK", .roles = ROLE_CONTAINER, .place = IN_EDIT},
    {.id = ChunkId::MAT_NAME, .label = "MAT_NAME", .what = "material name", .roles = ROLE_NAMED, .place = IN_MATERIAL},
    {.id = ChunkId::COLOR_AMBIENT, .label = "COLOR_AMBIENT", .roles = ROLE_CONTAINER | ROLE_COLOUR_BLOCK,
     .place = IN_MATERIAL},
    {.id = ChunkId::COLOR_DIFFUSE, .label = "COLOR_DIFFUSE", .roles = ROLE_CONTAINER | ROLE_COLOUR_BLOCK,
     .place = IN_MATERIAL},
    {.id = ChunkId::COLOR_SPECULAR, .label = "COLOR_SPECULAR", .roles = ROLE_CONTAINER | ROLE_COLOUR_BLOCK,
     .place = IN_MATERIAL},
    {.id = ChunkId::MAT_SHININESS, .label = "MAT_SHININESS", .roles = ROLE_CONTAINER | ROLE_PERCENT_BLOCK,
     .place = IN_MATERIAL},
    {.id = ChunkId::MAT_SHIN2PCT, .label = "MAT_SHIN2PCT", .roles = ROLE_CONTAINER | ROLE_PERCENT_BLOCK,
     .place = IN_MATERIAL},
    {.id = ChunkId::MAT_TRANSPARENCY, .label = "MAT_TRANSPARENCY", .roles = ROLE_CONTAINER | ROLE_PERCENT_BLOCK,
     .place = IN_MATERIAL},
    {.id = ChunkId::MAT_XPFALL, .label = "MAT_XPFALL", .roles = ROLE_CONTAINER | ROLE_PERCENT_BLOCK,
     .place = IN_MATERIAL},
    {.id = ChunkId::MAT_REFBLUR, .label = "MAT_REFBLUR", .roles = ROLE_CONTAINER | ROLE_PERCENT_BLOCK,
     .place = IN_MATERIAL},
    {.id = ChunkId::MAT_TWO_SIDE, .what = "two-sided", .place = IN_MATERIAL},
    {.id = ChunkId::MAT_SELF_ILLUM, .label = "MAT_SELF_ILLUM", .roles = ROLE_CONTAINER | ROLE_PERCENT_BLOCK,
     .place = IN_MATERIAL},
    {.id = ChunkId::MAT_WIRESIZE, .label = "MAT_WIRESIZE", .what = "wire size", .place = IN_MATERIAL},
    {.id = ChunkId::MAT_XPFALLIN, .label = "MAT_XPFALLIN", .place = IN_MATERIAL},
    {.id = ChunkId::MAT_SHADING, .label = "MAT_SHADING", .what = "shading", .place = IN_MATERIAL, .minimum = 2},
    // Maps and masks, and what they hold.
    {.id = ChunkId::MAP_TEXTURE, .label = "MAP_TEXTURE", .roles = ROLE_CONTAINER, .place = IN_MATERIAL},
    KIVREL_MAP(MAP_SPECULAR, "specular map", nullptr),
    KIVREL_MAP(MAP_OPACITY, "opacity map", nullptr),
    KIVREL_MAP(MAP_REFLECTION, "reflection map", "MAP_REFLECTION"),
    KIVREL_MAP(MAP_BUMP, "bump map", "MAP_BUMP"),
    KIVREL_MAP(MAP_TEXTURE2, "second texture map", nullptr),
    KIVREL_MAP(MAP_SHININESS, "shininess map", nullptr),
    KIVREL_MAP(MAP_SELF_ILLUM, "self-illumination map", nullptr),
    KIVREL_MAP(MASK_TEXTURE, "texture mask", nullptr),
    KIVREL_MAP(MASK_TEXTURE2, "second texture mask", nullptr),
    KIVREL_MAP(MASK_OPACITY, "opacity mask", nullptr),
    KIVREL_MAP(MASK_BUMP, "bump mask", nullptr),
    KIVREL_MAP(MASK_SHININESS, "shininess mask", nullptr),
    KIVREL_MAP(MASK_SPECULAR, "specular mask", nullptr),
    KIVREL_MAP(MASK_SELF_ILLUM, "self-illumination mask", nullptr),
    KIVREL_MAP(MASK_REFLECTION, "reflection mask", nullptr),
    {.id = ChunkId::MAP_FILENAME, .label = "MAP_FILENAME", .what = "map file name", .place = IN_MAP},
    {.id = ChunkId::MAP_PARAMETERS, .label = "MAP_PARAMETERS", .what = "map tiling", .place = IN_MAP},
    {.id = ChunkId::MAP_BLUR, .what = "map blur", .place = IN_MAP},
    {.id = ChunkId::MAP_U_SCALE, .what = "map u scale", .place = IN_MAP},
    {.id = ChunkId::MAP_V_SCALE, .what = "map v scale", .place = IN_MAP},
    {.id = ChunkId::MAP_U_OFFSET, .what = "map u offset", .place = IN_MAP},
    {.id = ChunkId::MAP_V_OFFSET, .what = "map v offset", .place = IN_MAP},
    {.id = ChunkId::MAP_ANGLE, .what = "map angle", .place = IN_MAP},
    // The keyframer and its nodes.
    {.id = ChunkId::KEY_FRAMER, .label = "KEY_FRAMER", .roles = ROLE_CONTAINER, .place = IN_ROOT},
    {.id = ChunkId::AMBIENT_NODE, .label = "INFO_BLOCK", .roles = ROLE_CONTAINER | ROLE_NODE, .place = IN_KEYFRAMER},
    {.id = ChunkId::OBJECT_NODE, .label = "INFO_BLOCK", .roles = ROLE_CONTAINER | ROLE_NODE, .place = IN_KEYFRAMER},
    {.id = ChunkId::CAMERA_NODE, .label = "INFO_BLOCK", .roles = ROLE_CONTAINER | ROLE_NODE, .place = IN_KEYFRAMER},
    {.id = ChunkId::TARGET_NODE, .label = "INFO_BLOCK", .roles = ROLE_CONTAINER | ROLE_NODE, .place = IN_KEYFRAMER},
    {.id = ChunkId::LIGHT_NODE, .label = "INFO_BLOCK", .roles = ROLE_CONTAINER | ROLE_NODE, .place = IN_KEYFRAMER},
    {.id = ChunkId::LIGHT_TARGET_NODE, .label = "INFO_BLOCK", .roles = ROLE_CONTAINER | ROLE_NODE,
     .place = IN_KEYFRAMER},
    {.id = ChunkId::SPOTLIGHT_NODE, .label = "INFO_BLOCK", .roles = ROLE_CONTAINER | ROLE_NODE,
     .place = IN_KEYFRAMER},
    {.id = ChunkId::KEY_FRAMES, .label = "KEY_FRAMES", .what = "frames", .place = IN_KEYFRAMER, .minimum = 8},
    {.id = ChunkId::CURRENT_FRAME, .what = "current frame", .place = IN_KEYFRAMER},
    // Its revision, a name of at least its 0, the length.
    {.id = ChunkId::KEYFRAMER_HEADER, .what = "keyframer header", .place = IN_KEYFRAMER, .minimum = 7},
    // A name of at least its 0, two flag words, the parent.
    {.id = ChunkId::OBJ_PARAM, .label = "OBJ_PARAM", .what = "node header", .roles = ROLE_NAMED, .place = IN_NODE,
     .minimum = 7},
    {.id = ChunkId::INSTANCE_NAME, .what = "instance name", .place = IN_NODE},
    {.id = ChunkId::OBJ_PIVOT, .label = "OBJ_PIVOT", .what = "pivot", .place = IN_NODE, .minimum = 12},
    {.id = ChunkId::BOUNDING_BOX, .what = "bounding box", .place = IN_NODE},
    {.id = ChunkId::MORPH_SMOOTH, .what = "morph smoothing", .place = IN_NODE},
    // A track: its flags, 8 bytes, its key count, then its keys.
    KIVREL_TRACK(POSITION_TRACK, "position track"),
    KIVREL_TRACK(ROTATION_TRACK, "rotation track"),
    KIVREL_TRACK(SCALE_TRACK, "scale track"),
    KIVREL_TRACK(FOV_TRACK, "field of view track"),
    KIVREL_TRACK(ROLL_TRACK, "roll track"),
    KIVREL_TRACK(COLOR_TRACK, "colour track"),
    KIVREL_TRACK(MORPH_TRACK, "morph track"),
    KIVREL_TRACK(HOTSPOT_TRACK, "hotspot track"),
    KIVREL_TRACK(FALLOFF_TRACK, "falloff track"),
    KIVREL_TRACK(HIDE_TRACK, "hide track"),
    {.id = ChunkId::HIERARCHY_POSITION, .label = "HIERARCHY_POSITION", .what = "node id", .place = IN_NODE,
     .minimum = 2},
    {.id = 0},
};

#undef KIVREL_TRACK
#undef KIVREL_MAP

// The row of an id at compile time, nullptr where no row names it; lookups at run time go
// through ChunkVocabulary.h, which answers in one step.
constexpr const ChunkIdFacts* FindChunkIdRow(WORD id)
{
    for (const ChunkIdFacts* row = g_chunkIds; row->id; ++row)
        if (row->id == id)
            return row;
    return nullptr;
}

// The tree's lists, selected from the table in its order; each ends with an entry of id 0, so
// id 0 never matches through a list.
struct ChunkName {
    WORD id;
    LPCTSTR name;
};
struct ChunkPayloadKind {
    WORD id;
    ChunkPayload payload;
    LPCTSTR word;  // the array's word in its detail line
    int size;      // the array's element size, or the size of a passed-over field
    LPCTSTR one;   // an array's element in a reason: "vertex", and more of them: "vertices"
    LPCTSTR many;
};
extern const ChunkName* const g_chunkNames;
extern const WORD* const g_containerChunks;
extern const WORD* const g_namedChunks;
extern const ChunkPayloadKind* const g_payloadChunks;
