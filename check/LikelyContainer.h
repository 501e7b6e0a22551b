// An id against its body and its place. One flipped bit or byte in a container's id (a face
// list's 4120 read as 4160, the editor's 3D3D as 3D7D) turns the container into a leaf that
// every reader passes over, and with it all it holds: a model loads as nothing, though every byte
// of it is there. Where a leaf's id is one no reader takes there (an id Kivrel does not know, one
// that stands out of its place, or a fixed-size payload whose body is not that size), and a known
// container one bit or one byte away may stand in the leaf's parent, the body is read as that
// container's: its leading payload (a name, a face array) and then a chain of chunks that tiles
// the body exactly, each of a kind the container holds, at least one of them a kind that stands
// in nothing else. No single wrong byte makes such a chain by chance.
#pragma once

#include "platform/core/WinTypes.h"
#include "reader/ChunkVocabulary.h"

#include <cstdint>
#include <string>

class CBodyReader;

struct LikelyContainer {
    WORD id = 0;           // the container the body is, 0 where it is none
    WORD other = 0;        // a second container the body fits as well, 0 for none: no fix then
    // What the body holds, in the vocabulary's names ("MESH_VERSION, MAT_BLOCK and EDIT_OBJECT
    // chunks", "300 faces and a TRI_SMOOTH chunk"), and what it is, in words ("a face list of
    // 300 faces and a smoothing list", a name in it as the file stores it).
    std::string holds;
    std::string body;
    LONG faces = -1;       // a face list's faces, -1 for another container
    int children = 0;      // the chunks of its chain
};

// Whether a leaf of id, standing in a chunk of id parent with a body of body bytes, may be a
// container whose id lost a bit or a byte: a quick test, before its body is read.
bool MayBeFlippedContainer(int parent, WORD id, LONGLONG body);

// The container that the leaf's body is, read from the body's start; the body is read no further
// than its headers, names and a face list's faces, a bounded number of them. vertices: the
// vertices of the mesh the leaf stands in, -1 where none are known, which a face list's faces
// must lie within. hasFaces, hasEditor, hasKeyframer: whether the parent holds a face list, an
// editor or a keyframer before the leaf already, which it holds only one of.
LikelyContainer FindLikelyContainer(int parent, WORD id, CBodyReader& body, int64_t vertices, bool hasFaces,
                                    bool hasEditor, bool hasKeyframer);

// The body read as a container's of id container, from its start, and said as above; id 0 where
// it is none. The repair says by it what the id it restores holds.
LikelyContainer ReadAsContainer(WORD container, CBodyReader& body);
