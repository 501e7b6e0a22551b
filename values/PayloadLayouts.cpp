/*
 * Holds the constant tables that describe chunk bodies and the lookups on them. Small lists of
 * fields and of bit or value names are built first, and the rows of g_payloadLayouts point into
 * them, so one list can serve several chunk ids. FindPayloadLayout turns an id into its row
 * through an index built from that table on the first call. ElementSize adds up a row's element
 * fields, and HasNumberElements rests on its result. Macros fill neighbouring members of a row, so
 * they depend on the member order of PayloadLayout.
 */
#include "values/PayloadLayouts.h"

#include <array>
#include <iterator>

// A list of fields and its length, for a row.
#define FIELDS(list) list, static_cast<uint8_t>(std::size(list))
// Stands in for the pointer and length pair that FIELDS gives, so a row without fields still fills
// both members.
#define NO_FIELDS nullptr, 0
// Fills five members in a row: count, element, elements, elementFields and elementFieldCount. Only
// subChunks is left for the row to give after it.
#define NO_ELEMENTS COUNT_NONE, nullptr, nullptr, NO_FIELDS

namespace {

// Bit names of the words that have them.
const ValueName g_faceBits[] = {
    {0x0004, "edge-ab"}, {0x0002, "edge-bc"}, {0x0001, "edge-ca"}, {0x0008, "wrap-u"}, {0x0010, "wrap-v"},
    {0x2000, "selection-3"}, {0x4000, "selection-2"}, {0x8000, "selection-1"}, {0, nullptr},
};
const ValueName g_tilingBits[] = {
    {0x0001, "decal"}, {0x0002, "mirror"}, {0x0008, "negative"}, {0x0010, "no-tiling"},
    {0x0020, "summed-area"}, {0x0040, "alpha-source"}, {0x0080, "tint"}, {0x0100, "ignore-alpha"},
    {0x0200, "rgb-tint"}, {0, nullptr},
};
const ValueName g_trackBits[] = {
    {0x0001, "repeat"}, {0x0002, "smooth"}, {0x0008, "lock-x"}, {0x0010, "lock-y"}, {0x0020, "lock-z"},
    {0x0100, "unlink-x"}, {0x0200, "unlink-y"}, {0x0400, "unlink-z"}, {0, nullptr},
};
const ValueName g_nodeBits1[] = {{0x0800, "hidden"}, {0, nullptr}};
const ValueName g_nodeBits2[] = {
    {0x0001, "show-path"}, {0x0002, "smoothing"}, {0x0010, "motion-blur"}, {0x0040, "morph-materials"}, {0, nullptr},
};
// Value names.
const ValueName g_shadings[] = {
    {0, "wire"}, {1, "flat"}, {2, "Gouraud"}, {3, "Phong"}, {4, "metal"}, {0, nullptr},
};
// Value 0 is a real entry here and in the shadings, so the end of a list has to be told by its
// null name, not by its value.
const ValueName g_mappingTypes[] = {{0, "planar"}, {1, "cylindrical"}, {2, "spherical"}, {0, nullptr}};

// Fields shared by several rows.
const FieldLayout g_rgbFloat[] = {{"rgb", FIELD_FLOAT, 3}};
const FieldLayout g_rgbByte[] = {{"rgb", FIELD_BYTE, 3}};
const FieldLayout g_version[] = {{"version", FIELD_LONG, 1}};
// Used with COUNT_LAST_FIELD, so this word is the element count, at most 65535. With a count of 8,
// a vertex body is 2 + 8 * 12 = 98 bytes.
const FieldLayout g_count[] = {{"count", FIELD_WORD, 1}};
// Twelve floats, 48 bytes: three axes and then the origin.
const FieldLayout g_axes[] = {
    {"x axis", FIELD_FLOAT, 3}, {"y axis", FIELD_FLOAT, 3}, {"z axis", FIELD_FLOAT, 3}, {"origin", FIELD_FLOAT, 3},
};
const FieldLayout g_name[] = {{"name", FIELD_NAME, 0}};
const FieldLayout g_floatRange[] = {{"range", FIELD_FLOAT, 1}};
const FieldLayout g_scale[] = {{"scale", FIELD_FLOAT, 1}};
const FieldLayout g_offset[] = {{"offset", FIELD_FLOAT, 1}};
const FieldLayout g_frame[] = {{"frame", FIELD_LONG, 1}};
// A track: its flags, 8 bytes that hold nothing known, and its count of keys.
const FieldLayout g_track[] = {
    {"flags", FIELD_FLAGS, 1, g_trackBits}, {"reserved", FIELD_RESERVED, 8}, {"key count", FIELD_DWORD, 1},
};

// Elements.
const FieldLayout g_vertex[] = {{"x", FIELD_FLOAT, 1}, {"y", FIELD_FLOAT, 1}, {"z", FIELD_FLOAT, 1}};
const FieldLayout g_vertexFlags[] = {{"flags", FIELD_FLAGS, 1}};
const FieldLayout g_face[] = {
    {"a", FIELD_WORD, 1}, {"b", FIELD_WORD, 1}, {"c", FIELD_WORD, 1}, {"flags", FIELD_FLAGS, 1, g_faceBits},
};
const FieldLayout g_faceIndex[] = {{"face", FIELD_WORD, 1}};
const FieldLayout g_mappingCoordinate[] = {{"u", FIELD_FLOAT, 1}, {"v", FIELD_FLOAT, 1}};
// The row that uses this has no count field and takes COUNT_BODY: at 4 bytes a face, a 40-byte
// body holds 10 faces.
const FieldLayout g_smoothing[] = {{"groups", FIELD_GROUPS, 1}};

// A key: its frame, which spline terms it holds, those terms, then its value.
#define KEY_HEAD {"frame", FIELD_LONG, 1}, {"flags", FIELD_FLAGS, 1, g_splineTermBits}, {"terms", FIELD_TERMS, 0}
// Shared by the position, scale and colour tracks. The place of the value depends on the flags:
// with 0x0005 set, tension and bias take 8 bytes, so the key is 4 + 2 + 8 + 12 = 26 bytes long.
const FieldLayout g_vectorKey[] = {KEY_HEAD, {"value", FIELD_FLOAT, 3}};
const FieldLayout g_floatKey[] = {KEY_HEAD, {"value", FIELD_FLOAT, 1}};
// The angle is stored before the axis, so the value is four floats, not a vector followed by its
// angle.
const FieldLayout g_rotationKey[] = {KEY_HEAD, {"angle", FIELD_FLOAT, 1}, {"axis", FIELD_FLOAT, 3}};
// The value is text, so the length of this key varies with the name as well as with the spline
// terms.
const FieldLayout g_morphKey[] = {KEY_HEAD, {"object", FIELD_NAME, 0}};
// A key with no value: it ends after its spline terms, and the next key starts there.
const FieldLayout g_hideKey[] = {KEY_HEAD};
#undef KEY_HEAD

// Makes the row of a track. COUNT_LAST_FIELD takes the count from the end of g_track, so "key
// count" must stay its last field. The keys start after 2 + 8 + 4 = 14 bytes.
#define TRACK(id, what, key) {id, what, FIELDS(g_track), COUNT_LAST_FIELD, "key", "keys", FIELDS(key), false}

// Rows with fields of their own.
const FieldLayout g_percentWord[] = {{"percent", FIELD_SHORT, 1}};
const FieldLayout g_percentFloat[] = {{"percent", FIELD_FLOAT, 1}};
// The count has to stay last for COUNT_LAST_FIELD. It has no fixed offset, as the name before it
// ends at its 0 byte.
const FieldLayout g_materialGroup[] = {{"material", FIELD_NAME, 0}, {"count", FIELD_WORD, 1}};
const FieldLayout g_meshColour[] = {{"colour", FIELD_BYTE, 1}};
// The fields are read in sequence, so a wrong type or count here would shift each later one.
// Together they take 86 bytes: a 2-byte type and 21 floats.
const FieldLayout g_mapping[] = {
    {"type", FIELD_CHOICE, 1, g_mappingTypes}, {"tiling", FIELD_FLOAT, 2}, {"icon position", FIELD_FLOAT, 3},
    {"icon scale", FIELD_FLOAT, 1}, {"x axis", FIELD_FLOAT, 3}, {"y axis", FIELD_FLOAT, 3},
    {"z axis", FIELD_FLOAT, 3}, {"origin", FIELD_FLOAT, 3}, {"planar size", FIELD_FLOAT, 2},
    {"cylinder height", FIELD_FLOAT, 1},
};
const FieldLayout g_position[] = {{"position", FIELD_FLOAT, 3}};
// This row has sub-chunks, so these 20 bytes must cover everything before the first of them; a
// missing field would make its bytes read as a chunk header.
const FieldLayout g_spotlight[] = {
    {"target", FIELD_FLOAT, 3}, {"hotspot", FIELD_FLOAT, 1}, {"falloff", FIELD_FLOAT, 1},
};
const FieldLayout g_roll[] = {{"roll", FIELD_FLOAT, 1}};
const FieldLayout g_multiplier[] = {{"multiplier", FIELD_FLOAT, 1}};
// Sub-chunks follow here too, after 32 bytes: two points of 12 bytes, then bank and lens.
const FieldLayout g_camera[] = {
    {"position", FIELD_FLOAT, 3}, {"target", FIELD_FLOAT, 3}, {"bank", FIELD_FLOAT, 1}, {"lens", FIELD_FLOAT, 1},
};
const FieldLayout g_cameraRanges[] = {{"near", FIELD_FLOAT, 1}, {"far", FIELD_FLOAT, 1}};
const FieldLayout g_wireSize[] = {{"size", FIELD_FLOAT, 1}};
const FieldLayout g_shading[] = {{"shading", FIELD_CHOICE, 1, g_shadings}};
const FieldLayout g_fileName[] = {{"file name", FIELD_NAME, 0}};
const FieldLayout g_tiling[] = {{"flags", FIELD_FLAGS, 1, g_tilingBits}};
const FieldLayout g_blur[] = {{"blur", FIELD_FLOAT, 1}};
// Shared by the map angle and the morph smoothing rows, both a single float.
const FieldLayout g_angle[] = {{"angle", FIELD_FLOAT, 1}};
const FieldLayout g_keyframerHeader[] = {
    {"revision", FIELD_WORD, 1}, {"file name", FIELD_NAME, 0}, {"length", FIELD_LONG, 1},
};
const FieldLayout g_frames[] = {{"first", FIELD_LONG, 1}, {"last", FIELD_LONG, 1}};
// The two flag words have separate name lists, since the same bit means something else in each.
// After a name such as "Box", 4 bytes with its 0, the words and the parent take 6 more.
const FieldLayout g_nodeHeader[] = {
    {"name", FIELD_NAME, 0}, {"flags 1", FIELD_FLAGS, 1, g_nodeBits1}, {"flags 2", FIELD_FLAGS, 1, g_nodeBits2},
    {"parent", FIELD_NODE, 1},
};
const FieldLayout g_pivot[] = {{"pivot", FIELD_FLOAT, 3}};
const FieldLayout g_boundingBox[] = {{"min", FIELD_FLOAT, 3}, {"max", FIELD_FLOAT, 3}};
const FieldLayout g_nodeId[] = {{"id", FIELD_WORD, 1}};

// A map block: the chunks of a map, read as values of the block.
#define MAP(id, what) {id, what, NO_FIELDS, NO_ELEMENTS, true}

} // namespace

// Entry n here and entry n of g_splineTerms describe the same term, and its bit is 1 << n: "bias"
// is entry 2 and has bit 0x0004. A change to one list needs the same change in the other.
const ValueName g_splineTermBits[] = {
    {0x0001, "tension"}, {0x0002, "continuity"}, {0x0004, "bias"}, {0x0008, "ease-to"}, {0x0010, "ease-from"},
    {0, nullptr},
};

// The order is that of storage: flags of 0x0011 mean a tension float directly followed by an
// ease-from float, with no gap for the terms left out.
const FieldLayout g_splineTerms[5] = {
    {"tension", FIELD_FLOAT, 1}, {"continuity", FIELD_FLOAT, 1}, {"bias", FIELD_FLOAT, 1},
    {"ease-to", FIELD_FLOAT, 1}, {"ease-from", FIELD_FLOAT, 1},
};

// Lookup does not depend on the order of the rows, but ids must be unique, as a later row with the
// same id would replace the earlier one in the index. The row of id 0 must stay last, because it
// ends the walk.
const PayloadLayout g_payloadLayouts[] = {
    // Colours, percentages, scale and versions.
    {0x0002, "file version", FIELDS(g_version), NO_ELEMENTS, false},
    {0x3D3E, "mesh version", FIELDS(g_version), NO_ELEMENTS, false},
    {0x0010, "colour (float)", FIELDS(g_rgbFloat), NO_ELEMENTS, false},
    {0x0011, "colour (24-bit)", FIELDS(g_rgbByte), NO_ELEMENTS, false},
    {0x0012, "gamma-corrected colour (24-bit)", FIELDS(g_rgbByte), NO_ELEMENTS, false},
    {0x0013, "gamma-corrected colour (float)", FIELDS(g_rgbFloat), NO_ELEMENTS, false},
    {0x0030, "percentage (integer)", FIELDS(g_percentWord), NO_ELEMENTS, false},
    {0x0031, "percentage (float)", FIELDS(g_percentFloat), NO_ELEMENTS, false},
    {0x0100, "master scale", FIELDS(g_scale), NO_ELEMENTS, false},
    // Meshes.
    {0x4110, "vertices", FIELDS(g_count), COUNT_LAST_FIELD, "vertex", "vertices", FIELDS(g_vertex), false},
    {0x4111, "vertex flags", FIELDS(g_count), COUNT_LAST_FIELD, "vertex", "vertices", FIELDS(g_vertexFlags), false},
    {0x4120, "faces", FIELDS(g_count), COUNT_LAST_FIELD, "face", "faces", FIELDS(g_face), false},
    {0x4130, "material group", FIELDS(g_materialGroup), COUNT_LAST_FIELD, "face", "faces", FIELDS(g_faceIndex), false},
    {0x4140, "mapping coordinates", FIELDS(g_count), COUNT_LAST_FIELD, "mapping coordinate", "mapping coordinates",
     FIELDS(g_mappingCoordinate), false},
    {0x4150, "smoothing groups", NO_FIELDS, COUNT_BODY, "face", "faces", FIELDS(g_smoothing), false},
    {0x4160, "local axes", FIELDS(g_axes), NO_ELEMENTS, false},
    {0x4165, "mesh colour", FIELDS(g_meshColour), NO_ELEMENTS, false},
    {0x4170, "mapping parameters", FIELDS(g_mapping), NO_ELEMENTS, false},
    // Lights and cameras.
    {0x4600, "light", FIELDS(g_position), NO_ELEMENTS, false},
    {0x4610, "spotlight", FIELDS(g_spotlight), NO_ELEMENTS, true},
    {0x4620, "light off", NO_FIELDS, NO_ELEMENTS, false},
    {0x4656, "spotlight roll", FIELDS(g_roll), NO_ELEMENTS, false},
    {0x4659, "light inner range", FIELDS(g_floatRange), NO_ELEMENTS, false},
    {0x465A, "light outer range", FIELDS(g_floatRange), NO_ELEMENTS, false},
    {0x465B, "light multiplier", FIELDS(g_multiplier), NO_ELEMENTS, false},
    {0x4700, "camera", FIELDS(g_camera), NO_ELEMENTS, true},
    {0x4710, "camera cone shown", NO_FIELDS, NO_ELEMENTS, false},
    {0x4720, "camera ranges", FIELDS(g_cameraRanges), NO_ELEMENTS, false},
    // Materials and their maps.
    {0xA000, "material name", FIELDS(g_name), NO_ELEMENTS, false},
    {0xA081, "two-sided", NO_FIELDS, NO_ELEMENTS, false},
    {0xA087, "wire size", FIELDS(g_wireSize), NO_ELEMENTS, false},
    {0xA100, "shading", FIELDS(g_shading), NO_ELEMENTS, false},
    MAP(0xA204, "specular map"),
    MAP(0xA210, "opacity map"),
    MAP(0xA220, "reflection map"),
    MAP(0xA230, "bump map"),
    MAP(0xA33A, "second texture map"),
    MAP(0xA33C, "shininess map"),
    MAP(0xA33D, "self-illumination map"),
    MAP(0xA33E, "texture mask"),
    MAP(0xA340, "second texture mask"),
    MAP(0xA342, "opacity mask"),
    MAP(0xA344, "bump mask"),
    MAP(0xA346, "shininess mask"),
    MAP(0xA348, "specular mask"),
    MAP(0xA34A, "self-illumination mask"),
    MAP(0xA34C, "reflection mask"),
    {0xA300, "map file name", FIELDS(g_fileName), NO_ELEMENTS, false},
    {0xA351, "map tiling", FIELDS(g_tiling), NO_ELEMENTS, false},
    {0xA353, "map blur", FIELDS(g_blur), NO_ELEMENTS, false},
    {0xA354, "map u scale", FIELDS(g_scale), NO_ELEMENTS, false},
    {0xA356, "map v scale", FIELDS(g_scale), NO_ELEMENTS, false},
    {0xA358, "map u offset", FIELDS(g_offset), NO_ELEMENTS, false},
    {0xA35A, "map v offset", FIELDS(g_offset), NO_ELEMENTS, false},
    {0xA35C, "map angle", FIELDS(g_angle), NO_ELEMENTS, false},
    // The keyframer.
    {0xB00A, "keyframer header", FIELDS(g_keyframerHeader), NO_ELEMENTS, false},
    {0xB008, "frames", FIELDS(g_frames), NO_ELEMENTS, false},
    {0xB009, "current frame", FIELDS(g_frame), NO_ELEMENTS, false},
    {0xB010, "node header", FIELDS(g_nodeHeader), NO_ELEMENTS, false},
    {0xB011, "instance name", FIELDS(g_name), NO_ELEMENTS, false},
    {0xB013, "pivot", FIELDS(g_pivot), NO_ELEMENTS, false},
    {0xB014, "bounding box", FIELDS(g_boundingBox), NO_ELEMENTS, false},
    {0xB015, "morph smoothing", FIELDS(g_angle), NO_ELEMENTS, false},
    TRACK(0xB020, "position track", g_vectorKey),
    TRACK(0xB021, "rotation track", g_rotationKey),
    TRACK(0xB022, "scale track", g_vectorKey),
    TRACK(0xB023, "field of view track", g_floatKey),
    TRACK(0xB024, "roll track", g_floatKey),
    TRACK(0xB025, "colour track", g_vectorKey),
    TRACK(0xB026, "morph track", g_morphKey),
    TRACK(0xB027, "hotspot track", g_floatKey),
    TRACK(0xB028, "falloff track", g_floatKey),
    TRACK(0xB029, "hide track", g_hideKey),
    {0xB030, "node id", FIELDS(g_nodeId), NO_ELEMENTS, false},
    {0, nullptr, NO_FIELDS, NO_ELEMENTS, false},
};

// Returns a pointer into the constant table, so the caller has nothing to free. Id 0 gives
// nullptr, as it marks the table's end and is never indexed.
const PayloadLayout* FindPayloadLayout(WORD id)
{
    // Each id's row, found once: asked of every chunk of a file.
    static const std::array<uint8_t, 65536> rows = [] {
        // Starts at zero throughout, and a zero left in place means that the id has no row.
        std::array<uint8_t, 65536> index{};
        // Rows are numbered from 1 to keep 0 free for unknown ids. Eight bits allow 255 rows; one
        // more would wrap to 0 and be taken for unknown, so a larger table needs a wider type
        // here, in the array and in the lookup below.
        uint8_t row = 0;
        for (const PayloadLayout* layout = g_payloadLayouts; layout->id; ++layout)
            index[layout->id] = ++row;
        return index;
    }();
    // The array has an entry for each of the 65536 values of a 16-bit id, so no bounds check is
    // needed.
    const uint8_t row = rows[id];
    // Undoes the numbering from 1: the file version, first in the table, is stored as 1 and found
    // at position 0.
    return row ? &g_payloadLayouts[row - 1] : nullptr;
}

bool HasNumberElements(const PayloadLayout& layout)
{
    // A row without elements also gives false, since its size comes out as 0.
    return ElementSize(layout) > 0;
}

// Adds component size times component count over the element's fields: a vertex is 3 * 4 = 12
// bytes, a face 4 * 2 = 8. A caller that divides by the result must rule out 0 first.
int ElementSize(const PayloadLayout& layout)
{
    int size = 0;
    for (int i = 0; i < layout.elementFieldCount; ++i) {
        const FieldLayout& field = layout.elementFields[i];
        const int one = FieldTypeSize(field.type);
        // One field of no fixed size makes the whole element variable, so the partial sum is
        // dropped. Otherwise a float key would come out as 4 + 2 + 0 + 4 = 10 bytes, which is
        // right only when it holds no spline terms.
        if (one == 0)
            return 0;
        size += one * field.count;
    }
    return size;
}
