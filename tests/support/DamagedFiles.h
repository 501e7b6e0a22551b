// Generated chunk files, whole and damaged, for the tests that check a promise over thousands of
// them: trees over the ids the reader treats differently, with lengths that are sometimes wrong,
// names sometimes unterminated, counts sometimes too large, files sometimes cut or followed by
// more bytes. The same seed gives the same file.
#pragma once

#include "reader/ChunkTables.h"
#include "tests/support/ChunkWriter.h"

#include <random>

namespace fixture {

// Whether a zero-terminated id list holds id, searched front to back.
bool InList(const WORD* list, WORD id);
// The payload row of an id, searched front to back; nullptr for none.
const ChunkPayloadKind* PayloadOf(WORD id);
// A 64-bit value as the 32-bit two's complement a length field holds.
LONG Wrap(int64_t value);

class CDamagedFiles {
public:
    explicit CDamagedFiles(unsigned seed) : m_random(seed) {}

    Bytes File();

private:
    bool Chance(int oneIn);
    int Pick(int low, int high);
    Bytes Body(int depth);
    Bytes One(int depth);

    std::mt19937 m_random;
};

} // namespace fixture
