// A body's length by its payload's layout: fixed fields, elements by their count, a track's keys
// by their flags, names by their 0; and where the layout gives none.
#include "values/LayoutLength.h"

#include "tests/support/ChunkWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace fixture;

namespace {

class CStringBytes final : public CLayoutBytes {
public:
    explicit CStringBytes(const Bytes& bytes) : m_bytes(bytes) {}
    bool ReadAt(LONGLONG at, BYTE* out, size_t n) override
    {
        if (at < 0 || static_cast<size_t>(at) + n > m_bytes.size())
            return false;
        std::memcpy(out, m_bytes.data() + at, n);
        return true;
    }

private:
    const Bytes& m_bytes;
};

struct LayoutCase {
    const char* name;
    WORD id;
    Bytes body;      // what the layout is read from; the limit is its size
    LONGLONG length; // the body's length by the layout, or LAYOUT_NONE / LAYOUT_NO_ZERO
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

// A track's head: flags, 8 bytes, the key count.
Bytes TrackHead(uint32_t keys) { return U16(0) + Bytes(8, '\0') + I32(static_cast<int32_t>(keys)); }
Bytes Key(uint16_t terms, int values) { return I32(0) + U16(terms) + Bytes(4u * values, '\0'); }

const LayoutCase kCases[] = {
    {"Version", 0x0002, I32(3) + I32(0), 4},
    {"MeshVersion", 0x3D3E, I32(3), 4},
    {"MasterScale", 0x0100, Bytes(8, '\0'), 4},
    {"LocalMatrix", 0x4160, Bytes(60, '\0'), 48},
    {"ColourAsBytes", 0x0011, Bytes(12, '\0'), 3},
    {"ColourAsFloats", 0x0010, Bytes(12, '\0'), 12},
    {"VerticesByTheirCount", 0x4110, U16(3) + Bytes(40, '\0'), 2 + 36},
    {"VerticesPastTheBody", 0x4110, U16(4) + Bytes(40, '\0'), LAYOUT_NONE},
    {"MappingCoordinates", 0x4140, U16(2) + Bytes(17, '\0'), 2 + 16},
    {"PositionKey", 0xB020, TrackHead(1) + Key(0, 3) + "x", 14 + 6 + 12},
    // Tension and bias: two floats before the value.
    {"PositionKeyWithTerms", 0xB020, TrackHead(1) + Key(0x0005, 5), 14 + 6 + 8 + 12},
    {"RotationKeys", 0xB021, TrackHead(2) + Key(0, 4) + Key(0x001F, 9), 14 + 6 + 16 + 6 + 20 + 16},
    {"MorphKeyByItsName", 0xB026, TrackHead(1) + I32(0) + U16(0) + Name("Box") + "xx", 14 + 6 + 4},
    {"HideKeys", 0xB029, TrackHead(2) + Key(0, 0) + Key(0, 0), 14 + 12},
    // Millions of keys declared in a body of one: read no further than the body.
    {"KeyCountPastTheBody", 0xB020, TrackHead(10289153) + Key(0, 3), LAYOUT_NONE},
    {"MapFileName", 0xA300, Name("brick.png"), 10},
    {"MapFileNameWithoutItsZero", 0xA300, Bytes("brick.png"), LAYOUT_NO_ZERO},
    {"NodeHeader", 0xB010, Name("Box") + U16(0) + U16(0) + U16(0xFFFF) + "x", 4 + 6},
    {"KeyframerHeader", 0xB00A, U16(5) + Name("scene") + I32(100), 2 + 6 + 4},
    {"KeyframerHeaderWithoutItsLength", 0xB00A, U16(5) + Name("scene"), LAYOUT_NONE},
    {"MaterialGroup", 0x4130, Name("M") + U16(2) + U16(0) + U16(1), 2 + 2 + 4},
    // As many words as the body holds, or chunks after the fields: no length by the layout.
    {"SmoothingByItsBody", 0x4150, Bytes(12, '\0'), LAYOUT_NONE},
    {"CameraWithItsRanges", 0x4700, Bytes(40, '\0'), LAYOUT_NONE},
};

class LayoutLength : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutLength, OfTheBody)
{
    const LayoutCase& c = GetParam();
    const PayloadLayout* layout = FindPayloadLayout(c.id);
    ASSERT_NE(layout, nullptr);
    CStringBytes bytes(c.body);
    EXPECT_EQ(LayoutBodyLength(*layout, bytes, static_cast<LONGLONG>(c.body.size())), c.length);
    // A layout of fixed fields gives the same without a byte read.
    const int fixed = FixedBodyLength(*layout);
    if (fixed >= 0) {
        EXPECT_EQ(fixed, c.length);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutLength, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LayoutCase>& row) { return std::string(row.param.name); });

TEST(LayoutLengthCount, ElementsAsTheCountSays)
{
    const Bytes vertices = U16(152) + Bytes(152 * 12, '\0');
    const Bytes track = TrackHead(2) + Key(0, 3) + Key(0, 3);
    CStringBytes v(vertices), t(track);
    EXPECT_EQ(LayoutElementCount(*FindPayloadLayout(0x4110), v, static_cast<LONGLONG>(vertices.size())), 152);
    EXPECT_EQ(LayoutElementCount(*FindPayloadLayout(0xB020), t, static_cast<LONGLONG>(track.size())), 2);
    EXPECT_TRUE(NameEndsLayout(*FindPayloadLayout(0xA300)));
    EXPECT_FALSE(NameEndsLayout(*FindPayloadLayout(0xB00A)));
}

} // namespace
