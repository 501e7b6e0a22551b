/*
 * Builds the constant table that describes each known chunk payload, and looks rows up in it.
 * Small field lists are declared first, then combined by Row, TRACK and MAP into rows of
 * g_payloadLayouts, which hold pointers to those lists rather than copies. Field names come from
 * g_fieldNames by id, and the names of payloads and elements from the chunk vocabulary.
 * FindPayloadLayout turns a chunk id into its row through an index built on the first call.
 * ElementSize and HasNumberElements then tell from a row whether its elements have one fixed size.
 */
#include "values/PayloadLayouts.h"

#include "reader/ChunkTables.h"

#include <array>
#include <iterator>

// A list of fields and its length, for a row.
#define FIELDS(list) list, static_cast<uint8_t>(std::size(list))
// Stands for two arguments, as FIELDS does, so it fills both the list and its length in a Row
// call.
#define NO_FIELDS nullptr, 0
// Stands for three arguments: the count rule, the element list and its length. With FIELDS before
// it and the subChunks flag after it, Row gets its seven arguments.
#define NO_ELEMENTS COUNT_NONE, NO_FIELDS

// Indexed by FieldId, so the strings must stay in the order of that enum: an id inserted in the
// middle needs its name at the same place here. One string too many does not compile, but one too
// few leaves a null name at the end. It is constexpr because F reads it in constant expressions.
constexpr LPCTSTR g_fieldNames[FIELD_IDS] = {
    "rgb",
    "version",
    "count",
    "x axis",
    "y axis",
    "z axis",
    "origin",
    "name",
    "range",
    "scale",
    "offset",
    "frame",
    "flags",
    "reserved",
    "key count",
    "x",
    "y",
    "z",
    "a",
    "b",
    "c",
    "face",
    "u",
    "v",
    "groups",
    "terms",
    "value",
    "angle",
    "axis",
    "object",
    "percent",
    "material",
    "colour",
    "type",
    "tiling",
    "icon position",
    "icon scale",
    "planar size",
    "cylinder height",
    "position",
    "target",
    "hotspot",
    "falloff",
    "roll",
    "multiplier",
    "bank",
    "lens",
    "near",
    "far",
    "size",
    "shading",
    "file name",
    "blur",
    "revision",
    "length",
    "first",
    "last",
    "flags 1",
    "flags 2",
    "parent",
    "pivot",
    "min",
    "max",
    "id",
    "tension",
    "continuity",
    "bias",
    "ease-to",
    "ease-from",
};

namespace {

// A field of an id, under its id's name.
constexpr FieldLayout F(FieldId id, FieldType type, uint8_t count, const ValueName* names = nullptr)
{
    // The arguments follow the order of FieldLayout's members, where the id comes last, after
    // names. F(FIELD_ID_RGB, FIELD_BYTE, 3) gives the name "rgb", three components and null names.
    return FieldLayout{g_fieldNames[id], type, count, names, id};
}

// A row, its names taken from the vocabulary's row of its id (which every layout must have: a
// row without one does not compile).
constexpr PayloadLayout Row(WORD id, const FieldLayout* fields, uint8_t fieldCount, CountRule count,
                            const FieldLayout* elementFields, uint8_t elementFieldCount, bool subChunks)
{
    // The constinit on g_payloadLayouts forces this to run at compile time, where dereferencing a
    // null row is an error; a call evaluated at run time would have no such check.
    const ChunkIdFacts& facts = *FindChunkIdRow(id);
    // A row without elements gets null element names even when the vocabulary has some for its id,
    // so those names are set only along with a count rule.
    const bool elements = count != COUNT_NONE;
    return PayloadLayout{id,
                         facts.what,
                         fields,
                         fieldCount,
                         count,
                         elements ? facts.element : nullptr,
                         elements ? facts.elements : nullptr,
                         elementFields,
                         elementFieldCount,
                         subChunks};
}

// Bit names of the words that have them.
const ValueName g_faceBits[] = {
    {0x0004, "edge-ab"}, {0x0002, "edge-bc"}, {0x0001, "edge-ca"}, {0x0008, "wrap-u"}, {0x0010, "wrap-v"},
    {0x2000, "selection-3"}, {0x4000, "selection-2"}, {0x8000, "selection-1"}, {0, nullptr},
};
// Each entry is one bit, so a word may match several: 0x0011 is "decal" (0x0001) and "no-tiling"
// (0x0010). Bit 0x0004 has no name here.
const ValueName g_tilingBits[] = {
    {0x0001, "decal"}, {0x0002, "mirror"}, {0x0008, "negative"}, {0x0010, "no-tiling"},
    {0x0020, "summed-area"}, {0x0040, "alpha-source"}, {0x0080, "tint"}, {0x0100, "ignore-alpha"},
    {0x0200, "rgb-tint"}, {0, nullptr},
};
const ValueName g_trackBits[] = {
    {0x0001, "repeat"}, {0x0002, "smooth"}, {0x0008, "lock-x"}, {0x0010, "lock-y"}, {0x0020, "lock-z"},
    {0x0100, "unlink-x"}, {0x0200, "unlink-y"}, {0x0400, "unlink-z"}, {0, nullptr},
};
// A node header holds two separate flag words, each with its own list: 0x0800 is "hidden" in the
// first word and has no name in the second.
const ValueName g_nodeBits1[] = {{0x0800, "hidden"}, {0, nullptr}};
const ValueName g_nodeBits2[] = {
    {0x0001, "show-path"}, {0x0002, "smoothing"}, {0x0010, "motion-blur"}, {0x0040, "morph-materials"}, {0, nullptr},
};
// Value names.
const ValueName g_shadings[] = {
    {0, "wire"}, {1, "flat"}, {2, "Gouraud"}, {3, "Phong"}, {4, "metal"}, {0, nullptr},
};
// 0 is a real value here ("planar"), so only the null name marks the end of the list; a search
// that stopped at value 0 would find nothing.
const ValueName g_mappingTypes[] = {{0, "planar"}, {1, "cylindrical"}, {2, "spherical"}, {0, nullptr}};

// Fields shared by several rows.
const FieldLayout g_rgbFloat[] = {F(FIELD_ID_RGB, FIELD_FLOAT, 3)};
// Has the same id as the float form, so a search by id finds either, but the type decides which
// member of ValueNumber is filled: whole for these 3 bytes, real for the 12 bytes of floats.
const FieldLayout g_rgbByte[] = {F(FIELD_ID_RGB, FIELD_BYTE, 3)};
const FieldLayout g_version[] = {F(FIELD_ID_VERSION, FIELD_LONG, 1)};
// Used with COUNT_LAST_FIELD, so it gives the number of elements that follow. As an unsigned
// 16-bit word it can announce 65535 of them at most.
const FieldLayout g_count[] = {F(FIELD_ID_COUNT, FIELD_WORD, 1)};
const FieldLayout g_axes[] = {
    F(FIELD_ID_X_AXIS, FIELD_FLOAT, 3), F(FIELD_ID_Y_AXIS, FIELD_FLOAT, 3), F(FIELD_ID_Z_AXIS, FIELD_FLOAT, 3), F(FIELD_ID_ORIGIN, FIELD_FLOAT, 3),
};
// The count is 0 because the text runs up to its 0 byte; no length is known from the layout.
const FieldLayout g_name[] = {F(FIELD_ID_NAME, FIELD_NAME, 0)};
const FieldLayout g_floatRange[] = {F(FIELD_ID_RANGE, FIELD_FLOAT, 1)};
const FieldLayout g_scale[] = {F(FIELD_ID_SCALE, FIELD_FLOAT, 1)};
const FieldLayout g_offset[] = {F(FIELD_ID_OFFSET, FIELD_FLOAT, 1)};
const FieldLayout g_frame[] = {F(FIELD_ID_FRAME, FIELD_LONG, 1)};
// A track: its flags, 8 bytes that hold nothing known, and its count of keys.
const FieldLayout g_track[] = {
    F(FIELD_ID_FLAGS, FIELD_FLAGS, 1, g_trackBits), F(FIELD_ID_RESERVED, FIELD_RESERVED, 8), F(FIELD_ID_KEY_COUNT, FIELD_DWORD, 1),
};

// Elements.
const FieldLayout g_vertex[] = {F(FIELD_ID_X, FIELD_FLOAT, 1), F(FIELD_ID_Y, FIELD_FLOAT, 1), F(FIELD_ID_Z, FIELD_FLOAT, 1)};
// No list of bit names is given, so names stays null; whoever prints a FIELD_FLAGS word must allow
// for that.
const FieldLayout g_vertexFlags[] = {F(FIELD_ID_FLAGS, FIELD_FLAGS, 1)};
// Four 16-bit words, 8 bytes a face: three vertex numbers, then the flags.
const FieldLayout g_face[] = {
    F(FIELD_ID_A, FIELD_WORD, 1), F(FIELD_ID_B, FIELD_WORD, 1), F(FIELD_ID_C, FIELD_WORD, 1), F(FIELD_ID_FLAGS, FIELD_FLAGS, 1, g_faceBits),
};
const FieldLayout g_faceIndex[] = {F(FIELD_ID_FACE, FIELD_WORD, 1)};
const FieldLayout g_mappingCoordinate[] = {F(FIELD_ID_U, FIELD_FLOAT, 1), F(FIELD_ID_V, FIELD_FLOAT, 1)};
// No count is stored before these words. Their row uses COUNT_BODY, so at 4 bytes each a body of
// 40 bytes holds 10.
const FieldLayout g_smoothing[] = {F(FIELD_ID_GROUPS, FIELD_GROUPS, 1)};

// A key: its frame, which spline terms it holds, those terms, then its value.
#define KEY_HEAD F(FIELD_ID_FRAME, FIELD_LONG, 1), F(FIELD_ID_FLAGS, FIELD_FLAGS, 1, g_splineTermBits), F(FIELD_ID_TERMS, FIELD_TERMS, 0)
// The flags must stand directly before the terms, since FIELD_TERMS takes its bits from the field
// before it. A vector key with flags 0x0005 holds tension and bias: 4 + 2 + 8 + 12 = 26 bytes;
// with no bits set it takes 18.
const FieldLayout g_vectorKey[] = {KEY_HEAD, F(FIELD_ID_VALUE, FIELD_FLOAT, 3)};
const FieldLayout g_floatKey[] = {KEY_HEAD, F(FIELD_ID_VALUE, FIELD_FLOAT, 1)};
const FieldLayout g_rotationKey[] = {KEY_HEAD, F(FIELD_ID_ANGLE, FIELD_FLOAT, 1), F(FIELD_ID_AXIS, FIELD_FLOAT, 3)};
const FieldLayout g_morphKey[] = {KEY_HEAD, F(FIELD_ID_OBJECT, FIELD_NAME, 0)};
// This key has no value after its head, so with no term bits set it is just 6 bytes.
const FieldLayout g_hideKey[] = {KEY_HEAD};
#undef KEY_HEAD

// The key count is the last field of g_track, as COUNT_LAST_FIELD needs; a field added after it
// would be taken for the count.
#define TRACK(id, key) Row(id, FIELDS(g_track), COUNT_LAST_FIELD, FIELDS(key), false)

// Rows with fields of their own.
const FieldLayout g_percentWord[] = {F(FIELD_ID_PERCENT, FIELD_SHORT, 1)};
const FieldLayout g_percentFloat[] = {F(FIELD_ID_PERCENT, FIELD_FLOAT, 1)};
// The count must stay last, after the name, because COUNT_LAST_FIELD takes the number of face
// indices from it.
const FieldLayout g_materialGroup[] = {F(FIELD_ID_MATERIAL, FIELD_NAME, 0), F(FIELD_ID_COUNT, FIELD_WORD, 1)};
const FieldLayout g_meshColour[] = {F(FIELD_ID_COLOUR, FIELD_BYTE, 1)};
// The fields follow each other without padding: 2 + 8 + 12 + 4 + 48 + 8 + 4 = 86 bytes. A C++
// struct of the same members could be laid out differently.
const FieldLayout g_mapping[] = {
    F(FIELD_ID_TYPE, FIELD_CHOICE, 1, g_mappingTypes), F(FIELD_ID_TILING, FIELD_FLOAT, 2), F(FIELD_ID_ICON_POSITION, FIELD_FLOAT, 3),
    F(FIELD_ID_ICON_SCALE, FIELD_FLOAT, 1), F(FIELD_ID_X_AXIS, FIELD_FLOAT, 3), F(FIELD_ID_Y_AXIS, FIELD_FLOAT, 3),
    F(FIELD_ID_Z_AXIS, FIELD_FLOAT, 3), F(FIELD_ID_ORIGIN, FIELD_FLOAT, 3), F(FIELD_ID_PLANAR_SIZE, FIELD_FLOAT, 2),
    F(FIELD_ID_CYLINDER_HEIGHT, FIELD_FLOAT, 1),
};
const FieldLayout g_position[] = {F(FIELD_ID_POSITION, FIELD_FLOAT, 3)};
const FieldLayout g_spotlight[] = {
    F(FIELD_ID_TARGET, FIELD_FLOAT, 3), F(FIELD_ID_HOTSPOT, FIELD_FLOAT, 1), F(FIELD_ID_FALLOFF, FIELD_FLOAT, 1),
};
const FieldLayout g_roll[] = {F(FIELD_ID_ROLL, FIELD_FLOAT, 1)};
const FieldLayout g_multiplier[] = {F(FIELD_ID_MULTIPLIER, FIELD_FLOAT, 1)};
// These 32 bytes are followed by chunks, as the row for 0x4700 says with subChunks; the
// spotlight's row does the same after its 20 bytes.
const FieldLayout g_camera[] = {
    F(FIELD_ID_POSITION, FIELD_FLOAT, 3), F(FIELD_ID_TARGET, FIELD_FLOAT, 3), F(FIELD_ID_BANK, FIELD_FLOAT, 1), F(FIELD_ID_LENS, FIELD_FLOAT, 1),
};
const FieldLayout g_cameraRanges[] = {F(FIELD_ID_NEAR, FIELD_FLOAT, 1), F(FIELD_ID_FAR, FIELD_FLOAT, 1)};
const FieldLayout g_wireSize[] = {F(FIELD_ID_SIZE, FIELD_FLOAT, 1)};
const FieldLayout g_shading[] = {F(FIELD_ID_SHADING, FIELD_CHOICE, 1, g_shadings)};
const FieldLayout g_fileName[] = {F(FIELD_ID_FILE_NAME, FIELD_NAME, 0)};
const FieldLayout g_tiling[] = {F(FIELD_ID_FLAGS, FIELD_FLAGS, 1, g_tilingBits)};
const FieldLayout g_blur[] = {F(FIELD_ID_BLUR, FIELD_FLOAT, 1)};
const FieldLayout g_angle[] = {F(FIELD_ID_ANGLE, FIELD_FLOAT, 1)};
// The name in the middle has no fixed length, so the offset of the last field varies: after a name
// of 8 characters and its 0 byte it starts at 2 + 9 = 11.
const FieldLayout g_keyframerHeader[] = {
    F(FIELD_ID_REVISION, FIELD_WORD, 1), F(FIELD_ID_FILE_NAME, FIELD_NAME, 0), F(FIELD_ID_LENGTH, FIELD_LONG, 1),
};
const FieldLayout g_frames[] = {F(FIELD_ID_FIRST, FIELD_LONG, 1), F(FIELD_ID_LAST, FIELD_LONG, 1)};
// The parent is a FIELD_NODE, so that 0xFFFF reads as -1, no parent, instead of 65535.
const FieldLayout g_nodeHeader[] = {
    F(FIELD_ID_NAME, FIELD_NAME, 0), F(FIELD_ID_FLAGS_1, FIELD_FLAGS, 1, g_nodeBits1), F(FIELD_ID_FLAGS_2, FIELD_FLAGS, 1, g_nodeBits2),
    F(FIELD_ID_PARENT, FIELD_NODE, 1),
};
const FieldLayout g_pivot[] = {F(FIELD_ID_PIVOT, FIELD_FLOAT, 3)};
const FieldLayout g_boundingBox[] = {F(FIELD_ID_MIN, FIELD_FLOAT, 3), F(FIELD_ID_MAX, FIELD_FLOAT, 3)};
// A plain word, unlike the parent in a node header: 0xFFFF here is the number 65535, not "no
// node".
const FieldLayout g_nodeId[] = {F(FIELD_ID_ID, FIELD_WORD, 1)};

// A map block: the chunks of a map, read as values of the block.
#define MAP(id) Row(id, NO_FIELDS, NO_ELEMENTS, true)

} // namespace

// Entry i belongs to g_splineTerms[i] and has the bit 1 << i, so both lists must keep the same
// order, which is also the order the terms are stored in. Flags 0x0012 mean continuity, then
// ease-from: two floats, 8 bytes.
const ValueName g_splineTermBits[] = {
    {0x0001, "tension"}, {0x0002, "continuity"}, {0x0004, "bias"}, {0x0008, "ease-to"}, {0x0010, "ease-from"},
    {0, nullptr},
};

// The header fixes the size at 5, so a new term means changing it there, here and in the bit list
// together.
const FieldLayout g_splineTerms[5] = {
    F(FIELD_ID_TENSION, FIELD_FLOAT, 1), F(FIELD_ID_CONTINUITY, FIELD_FLOAT, 1), F(FIELD_ID_BIAS, FIELD_FLOAT, 1),
    F(FIELD_ID_EASE_TO, FIELD_FLOAT, 1), F(FIELD_ID_EASE_FROM, FIELD_FLOAT, 1),
};

// Filled at compile time, so code that runs during static initialization can already read it. Each
// id should have one row, and the row of id 0 must stay last, because it ends the loop in
// FindPayloadLayout. A row with neither fields nor elements (0x4620) still matters: it marks a
// known payload that holds no values, where a missing row means an unknown one. The closing row is
// written out because Row would look for id 0 in the vocabulary.
constinit const PayloadLayout g_payloadLayouts[] = {
    // Colours, percentages, scale and versions.
    Row(0x0002, FIELDS(g_version), NO_ELEMENTS, false),
    Row(0x3D3E, FIELDS(g_version), NO_ELEMENTS, false),
    Row(0x0010, FIELDS(g_rgbFloat), NO_ELEMENTS, false),
    Row(0x0011, FIELDS(g_rgbByte), NO_ELEMENTS, false),
    Row(0x0012, FIELDS(g_rgbByte), NO_ELEMENTS, false),
    Row(0x0013, FIELDS(g_rgbFloat), NO_ELEMENTS, false),
    Row(0x0030, FIELDS(g_percentWord), NO_ELEMENTS, false),
    Row(0x0031, FIELDS(g_percentFloat), NO_ELEMENTS, false),
    Row(0x0100, FIELDS(g_scale), NO_ELEMENTS, false),
    // Meshes.
    Row(0x4110, FIELDS(g_count), COUNT_LAST_FIELD, FIELDS(g_vertex), false),
    Row(0x4111, FIELDS(g_count), COUNT_LAST_FIELD, FIELDS(g_vertexFlags), false),
    Row(0x4120, FIELDS(g_count), COUNT_LAST_FIELD, FIELDS(g_face), false),
    Row(0x4130, FIELDS(g_materialGroup), COUNT_LAST_FIELD, FIELDS(g_faceIndex), false),
    Row(0x4140, FIELDS(g_count), COUNT_LAST_FIELD, FIELDS(g_mappingCoordinate), false),
    Row(0x4150, NO_FIELDS, COUNT_BODY, FIELDS(g_smoothing), false),
    Row(0x4160, FIELDS(g_axes), NO_ELEMENTS, false),
    Row(0x4165, FIELDS(g_meshColour), NO_ELEMENTS, false),
    Row(0x4170, FIELDS(g_mapping), NO_ELEMENTS, false),
    // Lights and cameras.
    Row(0x4600, FIELDS(g_position), NO_ELEMENTS, false),
    Row(0x4610, FIELDS(g_spotlight), NO_ELEMENTS, true),
    Row(0x4620, NO_FIELDS, NO_ELEMENTS, false),
    Row(0x4656, FIELDS(g_roll), NO_ELEMENTS, false),
    Row(0x4659, FIELDS(g_floatRange), NO_ELEMENTS, false),
    Row(0x465A, FIELDS(g_floatRange), NO_ELEMENTS, false),
    Row(0x465B, FIELDS(g_multiplier), NO_ELEMENTS, false),
    Row(0x4700, FIELDS(g_camera), NO_ELEMENTS, true),
    Row(0x4710, NO_FIELDS, NO_ELEMENTS, false),
    Row(0x4720, FIELDS(g_cameraRanges), NO_ELEMENTS, false),
    // Materials and their maps.
    Row(0xA000, FIELDS(g_name), NO_ELEMENTS, false),
    Row(0xA081, NO_FIELDS, NO_ELEMENTS, false),
    Row(0xA087, FIELDS(g_wireSize), NO_ELEMENTS, false),
    Row(0xA100, FIELDS(g_shading), NO_ELEMENTS, false),
    MAP(0xA204),
    MAP(0xA210),
    MAP(0xA220),
    MAP(0xA230),
    MAP(0xA33A),
    MAP(0xA33C),
    MAP(0xA33D),
    MAP(0xA33E),
    MAP(0xA340),
    MAP(0xA342),
    MAP(0xA344),
    MAP(0xA346),
    MAP(0xA348),
    MAP(0xA34A),
    MAP(0xA34C),
    Row(0xA300, FIELDS(g_fileName), NO_ELEMENTS, false),
    Row(0xA351, FIELDS(g_tiling), NO_ELEMENTS, false),
    Row(0xA353, FIELDS(g_blur), NO_ELEMENTS, false),
    Row(0xA354, FIELDS(g_scale), NO_ELEMENTS, false),
    Row(0xA356, FIELDS(g_scale), NO_ELEMENTS, false),
    Row(0xA358, FIELDS(g_offset), NO_ELEMENTS, false),
    Row(0xA35A, FIELDS(g_offset), NO_ELEMENTS, false),
    Row(0xA35C, FIELDS(g_angle), NO_ELEMENTS, false),
    // The keyframer.
    Row(0xB00A, FIELDS(g_keyframerHeader), NO_ELEMENTS, false),
    Row(0xB008, FIELDS(g_frames), NO_ELEMENTS, false),
    Row(0xB009, FIELDS(g_frame), NO_ELEMENTS, false),
    Row(0xB010, FIELDS(g_nodeHeader), NO_ELEMENTS, false),
    Row(0xB011, FIELDS(g_name), NO_ELEMENTS, false),
    Row(0xB013, FIELDS(g_pivot), NO_ELEMENTS, false),
    Row(0xB014, FIELDS(g_boundingBox), NO_ELEMENTS, false),
    Row(0xB015, FIELDS(g_angle), NO_ELEMENTS, false),
    TRACK(0xB020, g_vectorKey),
    TRACK(0xB021, g_rotationKey),
    TRACK(0xB022, g_vectorKey),
    TRACK(0xB023, g_floatKey),
    TRACK(0xB024, g_floatKey),
    TRACK(0xB025, g_vectorKey),
    TRACK(0xB026, g_morphKey),
    TRACK(0xB027, g_floatKey),
    TRACK(0xB028, g_floatKey),
    TRACK(0xB029, g_hideKey),
    Row(0xB030, FIELDS(g_nodeId), NO_ELEMENTS, false),
    {0, nullptr, NO_FIELDS, COUNT_NONE, nullptr, nullptr, NO_FIELDS, false},
};

// The index has a place for every 16-bit id, so a lookup needs no range check and no search. It is
// a local static, built once on the first call, even when several threads ask at the same time.
const PayloadLayout* FindPayloadLayout(WORD id)
{
    // Each id's row, found once: asked of every chunk of a file.
    static const std::array<uint8_t, 65536> rows = [] {
        // The braces set every entry to 0, which stands for an id without a row.
        std::array<uint8_t, 65536> index{};
        // Rows are numbered from 1 to keep 0 free, and a byte can number 255 of them; a longer
        // table needs a wider type here and in the array.
        uint8_t row = 0;
        // If an id had two rows, the later one would replace the earlier in the index.
        for (const PayloadLayout* layout = g_payloadLayouts; layout->id; ++layout)
            index[layout->id] = ++row;
        return index;
    }();
    // Id 0x3D3E is in the second row, so it reads 2 here and gives g_payloadLayouts[1]. Id 0 reads
    // 0, since the loop stops before the closing row.
    const uint8_t row = rows[id];
    return row ? &g_payloadLayouts[row - 1] : nullptr;
}

bool HasNumberElements(const PayloadLayout& layout)
{
    // Also false for a payload without elements, whose size is 0 too.
    return ElementSize(layout) > 0;
}

int ElementSize(const PayloadLayout& layout)
{
    // Stays 0 when the row has no element fields, as the loop then does not run.
    int size = 0;
    for (int i = 0; i < layout.elementFieldCount; ++i) {
        const FieldLayout& field = layout.elementFields[i];
        // One field without a fixed component size makes the whole element variable, so the bytes
        // added so far are dropped: a key adds 4 for its frame and 2 for its flags, then its terms
        // give 0. FIELD_RESERVED counts as such a field too, though its count is in bytes.
        const int one = FieldTypeSize(field.type);
        if (one == 0)
            return 0;
        // A vertex adds 4 * 1 three times and comes to 12 bytes; a mapping coordinate comes to 8.
        size += one * field.count;
    }
    return size;
}

