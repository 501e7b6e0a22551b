/*
 * Checks the chunk id lookups against the constant tables they answer from. The tables end in a
 * zero id, so the walks here stop at that entry and id 0 can never be found as a row. Two tests go
 * through all 65536 ids and compare lookup with table or check the text returned; the others pin
 * the answers for chosen ids, which catches a wrong table edit that lookup and table would agree
 * on. The tests only read the tables, so they can run in any order.
 */
#include "reader/ChunkVocabulary.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The totals are pinned as well, so adding or removing a name or container row means changing the
// numbers here.
TEST(ChunkVocabulary, TablesHoldEachIdOnce)
{
    std::set<WORD> names;
    // insert() reports false in second when the id is already in the set. EXPECT lets the walk go
    // on, so one run lists every repeated id.
    for (const ChunkName* row = g_chunkNames; row->id; ++row)
        EXPECT_TRUE(names.insert(row->id).second) << std::hex << row->id;
    EXPECT_EQ(names.size(), 56u);
    int containers = 0;
    for (const WORD* id = g_containerChunks; *id; ++id)
        ++containers;
    EXPECT_EQ(containers, 24);
}

TEST(ChunkVocabulary, Lookups)
{
    EXPECT_STREQ(FindChunkName(0xB007), "INFO_BLOCK");
    EXPECT_STREQ(FindChunkName(0xB030), "HIERARCHY_POSITION");
    // Id 0 is the end marker, so the lookup must give nullptr for it and not the end row's
    // contents.
    EXPECT_EQ(FindChunkName(0x0000), nullptr);
    EXPECT_EQ(FindChunkName(0xB00A), nullptr);

    // Being a container and being named are independent: 0x4000 is both, 0xAFFF only a container,
    // 0xB010 only named and 0xA230 neither.
    struct Kind {
        WORD id;
        bool container;
        bool named;
    };
    for (Kind k : {Kind{0x4000, true, true}, Kind{0x4130, false, true}, Kind{0xA000, false, true},
                   Kind{0xB010, false, true}, Kind{0xAFFF, true, false}, Kind{0x4120, true, false},
                   Kind{0x4600, true, false}, Kind{0x4700, false, false}, Kind{0xA220, false, false},
                   Kind{0xA230, false, false}, Kind{0x4D4D, false, false}, Kind{0x0000, false, false}}) {
        EXPECT_EQ(IsContainerChunk(k.id), k.container) << std::hex << k.id;
        EXPECT_EQ(IsNamedChunk(k.id), k.named) << std::hex << k.id;
    }
}

// The lookups answer in one step from an index derived from the tables; for every id they must
// agree with a plain search of the tables themselves.
TEST(ChunkVocabulary, LookupsAgreeWithTheTablesForEveryId)
{
    // The end marker is tested before the comparison, so searching for id 0 gives false.
    auto inList = [](const WORD* list, WORD id) {
        for (; *list; ++list)
            if (*list == id)
                return true;
        return false;
    };
    // The counter is wider than a WORD on purpose: a WORD would wrap from 0xFFFF to 0 and the loop
    // would never end.
    for (unsigned id = 0; id <= 0xFFFF; ++id) {
        const WORD w = static_cast<WORD>(id);
        LPCTSTR name = nullptr;
        // The search stops at the first match, so if an id had two rows the earlier one would be
        // the expected answer.
        for (const ChunkName* row = g_chunkNames; row->id && !name; ++row)
            if (row->id == w)
                name = row->name;
        const ChunkPayloadKind* payload = nullptr;
        for (const ChunkPayloadKind* row = g_payloadChunks; row->id && !payload; ++row)
            if (row->id == w)
                payload = row;
        ASSERT_EQ(FindChunkName(w) == nullptr, name == nullptr) << std::hex << id;
        if (name) {
            ASSERT_STREQ(FindChunkName(w), name) << std::hex << id;
        }
        ASSERT_EQ(IsContainerChunk(w), inList(g_containerChunks, w)) << std::hex << id;
        ASSERT_EQ(IsNamedChunk(w), inList(g_namedChunks, w)) << std::hex << id;
        // This compares addresses, not contents: the lookup must return the table's own row, and
        // nullptr where there is none.
        ASSERT_EQ(FindPayloadKind(w), payload) << std::hex << id;
    }
}

// The dump copies a chunk's label and name into text and JSON without escaping them, unless the
// chunk is one of the named kinds: every name (and every array's word) must be printable ASCII
// with neither quote nor backslash.
TEST(ChunkVocabulary, NamesNeedNoEscaping)
{
    // Where char is signed, bytes above 0x7F are negative and fail the lower bound; where it is
    // unsigned they fail the upper one. Empty text passes, but a null pointer must not be given.
    const auto plain = [](LPCTSTR text) {
        for (; *text; ++text)
            if (*text < 0x20 || *text > 0x7E || *text == '"' || *text == '\\')
                return false;
        return true;
    };
    for (unsigned id = 0; id <= 0xFFFF; ++id) {
        // GetChunkName is used because it also returns text for ids without a table row, so the
        // fallback "<unknown>" is checked too.
        ASSERT_TRUE(plain(GetChunkName(static_cast<WORD>(id)))) << std::hex << id;
    }
    // A payload row may have no word, so null is let through before plain() would read it.
    for (const ChunkPayloadKind* row = g_payloadChunks; row->id; ++row)
        EXPECT_TRUE(!row->word || plain(row->word)) << std::hex << row->id;
}

// Unlike FindChunkName, this lookup always has text to give: 0x0000 is nullptr there and
// "NULL_CHUNK" here, 0xB00A is nullptr there and "<unknown>" here. Names are not unique, as 0xB005
// and 0xB007 are both "INFO_BLOCK".
TEST(ChunkVocabulary, ChunkNames)
{
    EXPECT_STREQ(GetChunkName(0x0000), "NULL_CHUNK");
    EXPECT_STREQ(GetChunkName(0xB005), "INFO_BLOCK");
    EXPECT_STREQ(GetChunkName(0x4D4D), "MAIN3DS");
    EXPECT_STREQ(GetChunkName(0xA230), "MAP_BUMP");
    EXPECT_STREQ(GetChunkName(0xB00A), "<unknown>");
}

// A report names a chunk by the tree's name, else by what its payload is, else as unknown.
TEST(ChunkVocabulary, ReportNames)
{
    struct Case {
        WORD id;
        const char* name;
    };
    // 0xB00A shows the second step: the tree has no name for it, so its payload's description is
    // used. 0x7777 has neither and falls through to "<unknown>".
    for (Case c : {Case{0xB021, "rotation track"}, Case{0xB00A, "keyframer header"},
                   Case{0x0012, "gamma-corrected colour (24-bit)"}, Case{0x4D4D, "MAIN3DS"}, Case{0xA230, "MAP_BUMP"},
                   Case{0xB005, "INFO_BLOCK"}, Case{0x0000, "NULL_CHUNK"}, Case{0x7777, "<unknown>"}})
        EXPECT_STREQ(GetReportName(c.id), c.name) << std::hex << c.id;
    // The tree keeps its own names.
    EXPECT_STREQ(GetChunkName(0xB021), "<unknown>");
}

// Where a chunk may stand: a row's place, an unnamed id's by its range, anywhere for the rest.
TEST(ChunkVocabulary, WhereAChunkStands)
{
    struct Case {
        const char* name;
        // An int, since it takes FILE_LEVEL as well as chunk ids.
        int parent;
        WORD child;
        bool may;
    };
    // Only the direct parent counts: 0x4130 may stand in 0x4120, and 0x4120 in 0x4100, yet 0x4130
    // may not stand in 0x4100 itself.
    for (Case c : {
             Case{"RootAtTheFileLevel", FILE_LEVEL, 0x4D4D, true},
             Case{"RootInsideTheEditor", 0x3D3D, 0x4D4D, false},
             Case{"AnyChunkButARootNotAtTheFileLevel", FILE_LEVEL, 0x7777, false},
             Case{"UnknownIdAnywhereElse", 0x4110, 0x7777, true},
             Case{"MaterialInTheEditor", 0x3D3D, 0xAFFF, true},
             Case{"MaterialInAnObject", 0x4000, 0xAFFF, false},
             Case{"FaceListInAMesh", 0x4100, 0x4120, true},
             Case{"GroupInTheFaceList", 0x4120, 0x4130, true},
             Case{"GroupInTheMesh", 0x4100, 0x4130, false},
             Case{"UnnamedMeshIdInAMesh", 0x4100, 0x41F0, true},
             Case{"UnnamedMeshIdInALight", 0x4600, 0x41F0, false},
             Case{"MapFileNameInABumpMap", 0xA230, 0xA300, true},
             Case{"MapFileNameInAMaterial", 0xAFFF, 0xA300, false},
             Case{"MapParameterNoRowNamesInAMask", 0xA34C, 0xA36F, true},
             Case{"ColourAnywhere", 0xA010, 0x0011, true},
             Case{"TrackInANode", 0xB002, 0xB021, true},
             Case{"TrackInTheKeyframer", 0xB000, 0xB021, false},
             Case{"NodeInTheKeyframer", 0xB000, 0xB007, true},
         }) {
        EXPECT_EQ(MayStandIn(c.parent, c.child), c.may) << c.name;
    }
}

TEST(ChunkVocabulary, PayloadKinds)
{
    EXPECT_EQ(FindPayloadKind(0x0002)->payload, PAYLOAD_VERSION);
    EXPECT_EQ(FindPayloadKind(0x3D3E)->payload, PAYLOAD_VERSION);
    const ChunkPayloadKind* faces = FindPayloadKind(0x4120);
    // ASSERT ends the test here if the row is missing, before the lines below read through the
    // pointer.
    ASSERT_NE(faces, nullptr);
    EXPECT_EQ(faces->payload, PAYLOAD_ARRAY);
    EXPECT_STREQ(faces->word, "facelist");
    EXPECT_EQ(faces->size, 8);
    EXPECT_STREQ(FindPayloadKind(0x4110)->word, "vertex");
    EXPECT_EQ(FindPayloadKind(0x4110)->size, 12);
    EXPECT_STREQ(FindPayloadKind(0x4140)->word, "mapcoors");
    // A payload kind does not exclude children: 0x4600 has one and is also a container, while the
    // container 0x4000 has none.
    EXPECT_EQ(FindPayloadKind(0x4600)->payload, PAYLOAD_POSITION);
    EXPECT_EQ(FindPayloadKind(0x4600)->size, 12);
    EXPECT_EQ(FindPayloadKind(0x4000), nullptr);
    EXPECT_EQ(FindPayloadKind(0x0000), nullptr);
}

} // namespace
