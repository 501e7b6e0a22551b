// What each payload holds, as one constant table: a row per chunk id with the name of what it
// is, its fields and their types, and how the count of its elements is found. One decoder
// (PayloadDecoder.h) reads every row; nothing else knows a payload's layout.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstdint>

// How a field is stored; every number is little-endian.
enum FieldType : uint8_t {
    FIELD_BYTE,      // unsigned 8-bit
    FIELD_WORD,      // unsigned 16-bit
    FIELD_SHORT,     // signed 16-bit
    FIELD_DWORD,     // unsigned 32-bit
    FIELD_LONG,      // signed 32-bit
    FIELD_FLOAT,     // 32-bit IEEE float
    FIELD_FLAGS,     // 16-bit word whose bits have names
    FIELD_CHOICE,    // 16-bit word whose values have names
    FIELD_NODE,      // 16-bit node id, 0xFFFF (no node) shown as -1
    FIELD_GROUPS,    // 32-bit word: bit n set puts the face in smoothing group n + 1
    FIELD_NAME,      // text up to a 0 byte
    FIELD_TERMS,     // a key's spline terms: a float for each term the field before sets
    FIELD_RESERVED,  // bytes that hold nothing known, passed over
};

// What a field is, whatever it is called on output: code that looks for a field asks its id.
enum FieldId : uint8_t {
    FIELD_ID_RGB,
    FIELD_ID_VERSION,
    FIELD_ID_COUNT,
    FIELD_ID_X_AXIS,
    FIELD_ID_Y_AXIS,
    FIELD_ID_Z_AXIS,
    FIELD_ID_ORIGIN,
    FIELD_ID_NAME,
    FIELD_ID_RANGE,
    FIELD_ID_SCALE,
    FIELD_ID_OFFSET,
    FIELD_ID_FRAME,
    FIELD_ID_FLAGS,
    FIELD_ID_RESERVED,
    FIELD_ID_KEY_COUNT,
    FIELD_ID_X,
    FIELD_ID_Y,
    FIELD_ID_Z,
    FIELD_ID_A,
    FIELD_ID_B,
    FIELD_ID_C,
    FIELD_ID_FACE,
    FIELD_ID_U,
    FIELD_ID_V,
    FIELD_ID_GROUPS,
    FIELD_ID_TERMS,
    FIELD_ID_VALUE,
    FIELD_ID_ANGLE,
    FIELD_ID_AXIS,
    FIELD_ID_OBJECT,
    FIELD_ID_PERCENT,
    FIELD_ID_MATERIAL,
    FIELD_ID_COLOUR,
    FIELD_ID_TYPE,
    FIELD_ID_TILING,
    FIELD_ID_ICON_POSITION,
    FIELD_ID_ICON_SCALE,
    FIELD_ID_PLANAR_SIZE,
    FIELD_ID_CYLINDER_HEIGHT,
    FIELD_ID_POSITION,
    FIELD_ID_TARGET,
    FIELD_ID_HOTSPOT,
    FIELD_ID_FALLOFF,
    FIELD_ID_ROLL,
    FIELD_ID_MULTIPLIER,
    FIELD_ID_BANK,
    FIELD_ID_LENS,
    FIELD_ID_NEAR,
    FIELD_ID_FAR,
    FIELD_ID_SIZE,
    FIELD_ID_SHADING,
    FIELD_ID_FILE_NAME,
    FIELD_ID_BLUR,
    FIELD_ID_REVISION,
    FIELD_ID_LENGTH,
    FIELD_ID_FIRST,
    FIELD_ID_LAST,
    FIELD_ID_FLAGS_1,
    FIELD_ID_FLAGS_2,
    FIELD_ID_PARENT,
    FIELD_ID_PIVOT,
    FIELD_ID_MIN,
    FIELD_ID_MAX,
    FIELD_ID_ID,
    FIELD_ID_TENSION,
    FIELD_ID_CONTINUITY,
    FIELD_ID_BIAS,
    FIELD_ID_EASE_TO,
    FIELD_ID_EASE_FROM,
    FIELD_IDS,  // how many there are
};
// The name of each field id, as the printers show it.
extern const LPCTSTR g_fieldNames[FIELD_IDS];

// A named bit of a FIELD_FLAGS word, or a named value of a FIELD_CHOICE word. Each list ends
// with a null name.
struct ValueName {
    unsigned value;
    LPCTSTR name;
};

struct FieldLayout {
    LPCTSTR name;    // "position", "key count" (its id's name); in JSON with '_' for ' ' and '-'
    FieldType type;
    uint8_t count;   // the components of a number field (3 for x, y, z); a RESERVED field's bytes
    const ValueName* names = nullptr;  // FLAGS and CHOICE
    FieldId id = FIELD_IDS;
};

// Where the number of a payload's elements comes from.
enum CountRule : uint8_t {
    COUNT_NONE,        // no elements: the fields alone
    COUNT_LAST_FIELD,  // the last field holds it
    COUNT_BODY,        // as many as the body holds
};

// A row's names (what it is, its elements) are the vocabulary's (reader/ChunkTables.h).
struct PayloadLayout {
    WORD id;
    LPCTSTR what;  // "vertices", "position track": what the payload is, whatever the tree calls the id
    const FieldLayout* fields;
    uint8_t fieldCount;
    CountRule count;
    LPCTSTR element;   // one element: "vertex"
    LPCTSTR elements;  // more than one: "vertices"; in JSON the key of the array
    const FieldLayout* elementFields;
    uint8_t elementFieldCount;
    // Chunks follow the fields inside the body: each is decoded as a value of this one (a map
    // block that the vocabulary keeps as a leaf, a camera's ranges).
    bool subChunks;
};

// Every row, in the order the manual page lists them; ends with a row of id 0.
extern const PayloadLayout g_payloadLayouts[];

// The row of an id, or nullptr when its payload is not known.
const PayloadLayout* FindPayloadLayout(WORD id);

// Whether every element field is a number of fixed size (a vertex, a face); a key, whose spline
// terms vary, is not.
bool HasNumberElements(const PayloadLayout& layout);
// The bytes of such an element, 0 for the others.
int ElementSize(const PayloadLayout& layout);

// The spline terms a key may hold, in the order they are stored, each with its bit in the key's
// flags.
extern const FieldLayout g_splineTerms[5];
extern const ValueName g_splineTermBits[];

// The bytes a number field of this type takes for one component; 0 for the others.
constexpr int FieldTypeSize(FieldType type)
{
    switch (type) {
    case FIELD_BYTE:
        return 1;
    case FIELD_WORD:
    case FIELD_SHORT:
    case FIELD_FLAGS:
    case FIELD_CHOICE:
    case FIELD_NODE:
        return 2;
    case FIELD_DWORD:
    case FIELD_LONG:
    case FIELD_FLOAT:
    case FIELD_GROUPS:
        return 4;
    default:
        return 0;
    }
}
