// Generated chunk files, whole and damaged, for the tests that check a promise over thousands of
// them: trees over the ids the reader treats differently, with lengths that are sometimes wrong,
// names sometimes unterminated, counts sometimes too large, files sometimes cut or followed by
// more bytes; and scenes whose meshes are sound chunks with wrong contents (faces naming vertices
// past their mesh, material groups naming faces past their list or materials nobody defines,
// smoothing lists of the wrong length, floats that are not finite, names too long or given twice,
// empty colour blocks), sometimes cut or with a junk chunk among them, and now and then a keyframer
// whose nodes lack their header or hold tracks that count millions of keys, or keys out of order.
// The same seed gives the same file.
#pragma once

#include "reader/ChunkTables.h"
#include "tests/support/ChunkWriter.h"

#include <random>
#include <string>

namespace fixture {

// Whether a zero-terminated id list holds id, searched front to back.
bool InList(const WORD* list, WORD id);
// The payload row of an id, searched front to back; nullptr for none.
const ChunkPayloadKind* PayloadOf(WORD id);
// A 64-bit value as the 32-bit two's complement a length field holds.
LONG Wrap(int64_t value);

class CDamagedFiles {
public:
    explicit CDamagedFiles(unsigned seed) : m_random(seed), m_keys(seed ^ 0x5bd1e995u) {}

    Bytes File();
    Bytes SceneFile();

private:
    bool Chance(int oneIn);
    int Pick(int low, int high);
    Bytes Body(int depth);
    Bytes One(int depth);
    float Real();
    Bytes MeshObject(int index, const std::string* materials, int materialCount);
    Bytes Keyframer(int objects);
    Bytes Track(WORD id, int floats);

    std::mt19937 m_random;
    // The keyframer's own draws, so that the meshes of a seed stay what they were without it.
    std::mt19937 m_keys;
};

} // namespace fixture
