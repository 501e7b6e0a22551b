#include "tests/support/DamagedFiles.h"

#include <iterator>
#include <string>

namespace fixture {

bool InList(const WORD* list, WORD id)
{
    for (; *list; ++list)
        if (*list == id)
            return true;
    return false;
}

const ChunkPayloadKind* PayloadOf(WORD id)
{
    for (const ChunkPayloadKind* row = g_payloadChunks; row->id; ++row)
        if (row->id == id)
            return row;
    return nullptr;
}

LONG Wrap(int64_t value) { return static_cast<LONG>(static_cast<uint32_t>(value)); }

Bytes CDamagedFiles::File()
{
    Bytes body = Body(0);
    Bytes file = Chunk(0x4D4D, body);
    if (Chance(4))
        file.replace(2, 4, I32(Wrap(static_cast<int64_t>(file.size()) + Pick(-12, 12))));
    if (Chance(4))
        file.resize(static_cast<size_t>(Pick(0, static_cast<int>(file.size()))));
    else if (Chance(8))
        file += Chance(2) ? Bytes(static_cast<size_t>(Pick(1, 9)), '\0') : Chunk(0x4D4D, Body(3));
    return file;
}

bool CDamagedFiles::Chance(int oneIn) { return Pick(1, oneIn) == 1; }

int CDamagedFiles::Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

Bytes CDamagedFiles::Body(int depth)
{
    Bytes body;
    for (int n = Pick(0, depth < 4 ? 4 : 1); n > 0; --n)
        body += One(depth);
    return body;
}

Bytes CDamagedFiles::One(int depth)
{
    static const WORD ids[] = {0x0002, 0x3D3E, 0x0010, 0x0000, 0xB00A, 0x3D3D, 0x4000, 0x4100,
                               0x4110, 0x4120, 0x4140, 0x4130, 0xA000, 0xB010, 0xAFFF, 0xA010,
                               0x4600, 0x4700, 0xB000, 0xB002};
    const WORD id = ids[Pick(0, static_cast<int>(std::size(ids)) - 1)];
    Bytes body;
    if (id == 0x0002 || id == 0x3D3E)
        body = I32(Pick(-5, 5)).substr(0, static_cast<size_t>(Chance(5) ? Pick(0, 3) : 4));
    if (const ChunkPayloadKind* payload = PayloadOf(id); payload && payload->payload == PAYLOAD_ARRAY) {
        const int n = Pick(0, 3);
        body = U16(static_cast<uint16_t>(Chance(5) ? n + Pick(1, 3) : n)) +
               Bytes(static_cast<size_t>(n * payload->size), 'e');
    }
    if (id == 0x4600)
        body = Bytes(static_cast<size_t>(Chance(5) ? Pick(0, 11) : 12), 'p');
    if (InList(g_namedChunks, id))
        body = Chance(5) ? Bytes("Unterminated") : Name(std::string(static_cast<size_t>(Pick(0, 5)), 'N'));
    if (InList(g_containerChunks, id) && depth < 6)
        body += Body(depth + 1);
    else
        body += Bytes(static_cast<size_t>(Pick(0, 3)), 'x');
    if (!Chance(6))
        return Chunk(id, body);
    const int length = Chance(2) ? Pick(-2, 9) : static_cast<int>(body.size()) + 6 + Pick(-8, 8);
    return ChunkWithLength(id, length, body);
}

} // namespace fixture
