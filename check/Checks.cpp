/*
 * Holds the fixed table that describes the checks and looks a row up by its written id; code that
 * has a CheckId indexes the table directly instead.
 */
#include "check/Checks.h"

// Rows have to stand in the order of CheckId, because CCheckSink::Report indexes by it and a
// swapped pair would give findings the wrong id and severity. The compiler does not notice a
// missing row: the array would be filled up with a zeroed one, whose null id FindCheck would then
// compare.
const CheckInfo g_checks[CHECK_COUNT] = {
    {CHECK_STRUCTURE, "structure", SEVERITY_ERROR, "a chunk that does not fit where it stands"},
    {CHECK_FACE_VERTEX, "face-vertex", SEVERITY_ERROR, "a face names a vertex past its mesh's vertices"},
    {CHECK_GROUP_FACE, "group-face", SEVERITY_ERROR, "a material group names a face past its face list"},
    {CHECK_GROUP_COUNT, "group-count", SEVERITY_ERROR, "a material group's count does not match its length"},
    {CHECK_FACES_WITHOUT_VERTICES, "faces-without-vertices", SEVERITY_ERROR, "a face list in a mesh without vertices"},
    {CHECK_SMOOTHING_COUNT, "smoothing-count", SEVERITY_ERROR, "a smoothing list that is not one word per face"},
    {CHECK_EMPTY_VALUE, "empty-value", SEVERITY_ERROR, "a colour or percentage block without its value"},
    {CHECK_NODE_MISSING, "node-missing", SEVERITY_ERROR, "a camera or light that the keyframer has no node for"},
    {CHECK_CAMERA_RANGE, "camera-range", SEVERITY_ERROR, "a camera whose far range is not past its near range"},
    {CHECK_NON_FINITE, "non-finite", SEVERITY_ERROR, "a float that is not finite"},
    {CHECK_LONG_NAME, "long-name", SEVERITY_ERROR, "a name longer than the 63 bytes of a 64-byte field"},
    {CHECK_MATERIAL_MISSING, "material-missing", SEVERITY_WARNING, "a material group names a material no block defines"},
    {CHECK_MAP_MISSING, "map-missing", SEVERITY_WARNING, "a map file that is not in the file's folder"},
    {CHECK_MAP_CASE, "map-case", SEVERITY_WARNING, "a map file found only in another letter case"},
    {CHECK_DUPLICATE_NAME, "duplicate-name", SEVERITY_WARNING, "two objects with one name"},
    {CHECK_NODE_OBJECT, "node-object", SEVERITY_WARNING, "a keyframer node that names no object"},
    {CHECK_NODE_PARENT, "node-parent", SEVERITY_WARNING, "a parent id that names no node, or a cycle of parents"},
    {CHECK_MAPPING_COUNT, "mapping-count", SEVERITY_WARNING, "mapping coordinates not one per vertex"},
    {CHECK_DEGENERATE_FACE, "degenerate-face", SEVERITY_WARNING, "a face with two equal vertex indices"},
    {CHECK_MIRRORED, "mirrored", SEVERITY_WARNING, "a local matrix with a negative determinant"},
};

// Compares whole ids and minds letter case, so "face-vertex" is found but "face" and "Face-Vertex"
// give nullptr. The result points into g_checks, so it stays valid and is not to be freed.
const CheckInfo* FindCheck(std::string_view id)
{
    for (const CheckInfo& info : g_checks)
        if (id == info.id)
            return &info;
    return nullptr;
}
