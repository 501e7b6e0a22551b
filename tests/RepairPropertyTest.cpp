// The repair's promises (tests/support/RepairCheck.h) over thousands of generated files, whole
// and damaged: the same generator as the reader's differential test, of trees over the ids the
// reader treats differently, with lengths sometimes wrong, names unterminated, counts too large,
// files cut; and the real shapes of a scene, cut at every length.
#include "reader/ChunkTables.h"

#include "tests/support/ChunkWriter.h"
#include "tests/support/RepairCheck.h"
#include "tests/support/RepairRun.h"
#include "tests/support/Samples.h"
#include "tests/support/TreeText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace fixture;

namespace {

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

// Generates chunk trees over the ids the reader treats differently, with lengths that are
// sometimes wrong, names sometimes unterminated, counts sometimes too large, files sometimes cut.
class Generator {
public:
    explicit Generator(unsigned seed) : m_random(seed) {}

    Bytes File()
    {
        Bytes body = Body(0);
        Bytes file = Chunk(0x4D4D, body);
        if (Chance(4))
            file.replace(2, 4, I32(Wrap(static_cast<int64_t>(file.size()) + Pick(-12, 12))));
        if (Chance(4))
            file.resize(static_cast<size_t>(Pick(0, static_cast<int>(file.size()))));
        return file;
    }

private:
    bool Chance(int oneIn) { return Pick(1, oneIn) == 1; }
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    Bytes Body(int depth)
    {
        Bytes body;
        for (int n = Pick(0, depth < 4 ? 4 : 1); n > 0; --n)
            body += One(depth);
        return body;
    }

    Bytes One(int depth)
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

    std::mt19937 m_random;
};

TEST(RepairProperty, GeneratedFiles)
{
    int repaired = 0, sound = 0;
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        const Bytes bytes = Generator(seed).File();
        CRepairSink::Outcome outcome;
        ASSERT_EQ(CheckRepair(bytes, &outcome), "") << "seed " << seed << "\n" << LoadAndRender(bytes) << Repair(bytes).report;
        repaired += outcome == CRepairSink::REPAIRED;
        sound += outcome == CRepairSink::SOUND;
    }
    // The generator must reach both sides.
    EXPECT_GT(repaired, 600);
    EXPECT_GT(sound, 100);
}

TEST(RepairProperty, SamplesCutAtEveryLength)
{
    for (const Bytes& sample : {SampleScene(), SampleDamaged()})
        for (size_t size = 0; size <= sample.size(); ++size)
            ASSERT_EQ(CheckRepair(sample.substr(0, size)), "") << "cut at " << size;
}

} // namespace
