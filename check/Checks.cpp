/*
 * Keeps the constant data that describes the rules, and turns text into entries of it. A rule's id
 * is matched against the table's rows and gives back a pointer to the row itself, while a
 * severity's name is matched against the header's list of names and gives back its position as an
 * enum value. Both searches go from the front and compare exactly, letter case included, and both
 * report an unknown text to the caller instead of picking a default. Nothing here is written after
 * start-up, so the lookups can come in whatever order.
 */
#include "check/Checks.h"

// The row of a check must stand at the index its CheckId has: CHECK_FACE_VERTEX is 2, so its row
// is the third. The compiler rejects more rows than CHECK_COUNT but not two rows swapped, and it
// fills a forgotten place at the end with nulls, whose null id FindCheck would then compare as a
// string. A new check therefore needs its enumerator and its row at the same position.
const CheckInfo g_checks[CHECK_COUNT] = {
    {CHECK_STRUCTURE, "structure", SEVERITY_ERROR, "a chunk that does not fit where it stands", nullptr},
    {CHECK_SHORT_BODY, "short-body", SEVERITY_ERROR, "a body too short for its payload's fields", "the chunk dropped"},
    {CHECK_FACE_VERTEX, "face-vertex", SEVERITY_ERROR, "a face names a vertex past its mesh's vertices",
     "those faces dropped, the material groups and smoothing of their list renumbered"},
    {CHECK_GROUP_FACE, "group-face", SEVERITY_ERROR, "a material group names a face past its face list",
     "those entries dropped from the group"},
    {CHECK_GROUP_COUNT, "group-count", SEVERITY_ERROR, "a material group's count does not match its length",
     "the count set to the entries its length holds"},
    {CHECK_FACES_WITHOUT_VERTICES, "faces-without-vertices", SEVERITY_ERROR, "a face list in a mesh without vertices",
     "the mesh dropped"},
    {CHECK_SMOOTHING_COUNT, "smoothing-count", SEVERITY_ERROR, "a smoothing list that is not one word per face",
     "padded with 0 (no group) or cut to one word per face"},
    {CHECK_EMPTY_VALUE, "empty-value", SEVERITY_ERROR, "a colour or percentage block without its value",
     "the block dropped"},
    {CHECK_NODE_MISSING, "node-missing", SEVERITY_ERROR, "a camera or light that the keyframer has no node for",
     "a node added for it, built from its position (and a camera's target node at its target)"},
    {CHECK_NODE_CYCLE, "node-cycle", SEVERITY_ERROR, "a keyframer node that is its own ancestor",
     "the parent cut: the node becomes a root"},
    {CHECK_CAMERA_RANGE, "camera-range", SEVERITY_ERROR, "a camera whose far range is not past its near range", nullptr},
    {CHECK_NON_FINITE, "non-finite", SEVERITY_ERROR, "a float that is not finite",
     "set to 0 in a vertex or a mapping coordinate"},
    {CHECK_LONG_NAME, "long-name", SEVERITY_ERROR, "a name longer than the 63 bytes of a 64-byte field",
     "cut to its first 63 bytes"},
    {CHECK_MATERIAL_MISSING, "material-missing", SEVERITY_WARNING, "a material group names a material no block defines",
     nullptr},
    {CHECK_MAP_MISSING, "map-missing", SEVERITY_WARNING, "a map file that is not in the file's folder", nullptr},
    {CHECK_MAP_CASE, "map-case", SEVERITY_WARNING, "a map file found only in another letter case", nullptr},
    {CHECK_DUPLICATE_NAME, "duplicate-name", SEVERITY_WARNING, "two objects with one name", nullptr},
    {CHECK_NODE_OBJECT, "node-object", SEVERITY_WARNING, "a keyframer node that names no object", nullptr},
    {CHECK_NODE_PARENT, "node-parent", SEVERITY_WARNING, "a parent id that names no node", nullptr},
    {CHECK_MAPPING_COUNT, "mapping-count", SEVERITY_WARNING, "mapping coordinates not one per vertex", nullptr},
    {CHECK_DEGENERATE_FACE, "degenerate-face", SEVERITY_WARNING, "a face with two equal vertex indices", nullptr},
    {CHECK_MIRRORED, "mirrored", SEVERITY_WARNING, "a local matrix with a negative determinant", nullptr},
    {CHECK_UNKNOWN_CONTAINER, "unknown-container", SEVERITY_ERROR,
     "a leaf's id one bit or byte from a container's, its body that container's", "the container's id restored"},
    // An error where readers misread what follows the leaf (its length is the wrong one, a name
    // runs past its body, a text-mode transfer moved every length), else a warning: the bytes
    // past its layout are skipped.
    {CHECK_LEAF_SIZE, "leaf-size", SEVERITY_ERROR, "a leaf whose body does not match its payload's layout",
     "a name without its 0 ended in the body's last byte where it is the last field, else the chunk dropped"},
    {CHECK_KEY_COUNT, "key-count", SEVERITY_ERROR, "a track whose key count exceeds the keys its body holds",
     "the count lowered to the whole keys, and what follows them cut"},
    {CHECK_KEY_ORDER, "key-order", SEVERITY_WARNING, "a track's keys out of frame order, or two at one frame", nullptr},
    {CHECK_KEY_RANGE, "key-range", SEVERITY_WARNING, "a key at a frame outside the keyframer's segment", nullptr},
    {CHECK_TRACK_MISSING, "track-missing", SEVERITY_WARNING,
     "a mesh node with a position track and no rotation or scale track", nullptr},
    {CHECK_NODE_HEADER, "node-header", SEVERITY_ERROR, "a keyframer node without its node header, or one short of its fields",
     "the node dropped, with what it holds"},
    // An error for a mesh none of whose faces has area (the finding says so).
    {CHECK_ZERO_AREA, "zero-area", SEVERITY_WARNING, "faces whose corners are one point or on one line", nullptr},
    {CHECK_EMPTY_SCENE, "empty-scene", SEVERITY_ERROR, "a file that holds no mesh with faces a reader will load", nullptr},
    {CHECK_MESH_WITHOUT_FACES, "mesh-without-faces", SEVERITY_WARNING, "a mesh that holds no face", nullptr},
};

const CheckInfo* FindCheck(std::string_view id)
{
    // The reference binds to the table's own element, not to a copy, so the address returned stays
    // valid for the whole run. Ids have to be unique, since of two equal ones only the first could
    // be found.
    for (const CheckInfo& info : g_checks)
        if (id == info.id)
            return &info;
    return nullptr;
}

// On false, severity keeps whatever value the caller had in it, so the result has to be looked at
// first.
bool FindSeverity(std::string_view name, Severity& severity)
{
    for (int i = 0; i < SEVERITY_COUNT; ++i) {
        if (name == g_severityNames[i]) {
            // The cast holds because the names stand in the enum's order: "warning" matches at 1,
            // which is SEVERITY_WARNING.
            severity = static_cast<Severity>(i);
            return true;
        }
    }
    return false;
}
