// The check and the repair agree about a file, since the repair applies the fixes of the check's
// findings: over the generator's files and scenes and the samples, the repair's changes that carry
// a check id are the findings whose fix applies, chunk by chunk, and a file with an error that has
// a fix is never sound to the repair.
#include "check/CheckSink.h"
#include "reader/ChunkVocabulary.h"
#include "reader/ChunkBytes.h"
#include "reader/ChunkReader.h"
#include "repair/RepairReport.h"
#include "tests/support/ChunkWriter.h"
#include "tests/support/DamagedFiles.h"
#include "tests/support/RepairCheck.h"
#include "tests/support/RepairRun.h"
#include "tests/support/Samples.h"
#include "tests/support/TreeText.h"
#include "tests/support/ValueScenes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace fixture;

namespace {

class CNotes : public CRepairReport {
public:
    void Add(const RepairNote& note) override { m_notes.push_back(note); }
    std::vector<RepairNote> m_notes;
};

class CFindings : public CFindingSink {
public:
    void AddFinding(const Finding& finding) override { m_findings.push_back(finding); }
    std::vector<Finding> m_findings;
};

using Place = std::pair<std::string, LONGLONG>;  // a check's id, and the chunk it concerns

// What the agreement found wrong with one file, or empty.
std::string Disagreement(const Bytes& input)
{
    CNotes notes;
    CRepairSink::Outcome outcome = CRepairSink::SOUND;
    RepairInto(input, notes, [&outcome](const CRepairSink& sink) { outcome = sink.GetOutcome(); });
    if (outcome != CRepairSink::SOUND && outcome != CRepairSink::REPAIRED)
        return {};
    // The lengths the weighing set are in the stream the repair walks, and so in what its checks
    // judge: set here too.
    Bytes walked = input;
    for (const RepairNote& note : notes.m_notes) {
        const size_t set = note.action.rfind("set to ", 0) == 0 ? 7 : std::string::npos;
        if (note.kind != RepairNote::CHANGE || note.check || set == std::string::npos ||
            note.reason.rfind("length ", 0) != 0 || note.offset < 0)
            continue;
        const uint32_t length = static_cast<uint32_t>(std::stoul(note.action.substr(set)));
        for (int i = 0; i < 4; ++i)
            walked[static_cast<size_t>(note.offset) + 2 + static_cast<size_t>(i)] = static_cast<char>(length >> (8 * i));
    }
    // The check as kivrel-check runs it, whose findings the repair's own pass must match. An id
    // it restores is in the stream the repair walks from then on, as a length is, and what the
    // restored container holds is judged there: the ids are restored here too, round by round.
    std::set<Place> fixed, changed;
    bool fixedError = false;
    CFindings findings;
    for (int round = 0; round < 8; ++round) {
        const MemoryFile file(walked);
        findings.m_findings.clear();
        CCheckSink checks(findings, ".");
        CChunkReader().Load(file.Path().c_str(), checks);
        bool restored = false;
        for (const Finding& finding : findings.m_findings)
            if (finding.fixed && finding.check->check == CHECK_UNKNOWN_CONTAINER) {
                fixed.insert({finding.check->id, finding.chunkOffset});
                fixedError = true;
                walked[static_cast<size_t>(finding.chunkOffset)] = static_cast<char>(finding.bound & 0xFF);
                walked[static_cast<size_t>(finding.chunkOffset) + 1] = static_cast<char>(finding.bound >> 8);
                restored = true;
            }
        if (!restored)
            break;
    }
    for (const Finding& finding : findings.m_findings)
        if (finding.fixed) {
            fixed.insert({finding.check->id, finding.chunkOffset});
            fixedError |= finding.severity == SEVERITY_ERROR;
        }
    std::ostringstream out;
    for (const RepairNote& note : notes.m_notes) {
        if (note.kind != RepairNote::CHANGE || !note.check)
            continue;
        // A face list that lost faces renumbers its groups and smoothing after them: the same fix.
        const bool follows = std::string(note.check) == "face-vertex" && (note.id == 0x4130 || note.id == 0x4150);
        if (follows)
            continue;
        changed.insert({note.check, note.offset});
        if (!fixed.count({note.check, note.offset}))
            out << "the repair changes #" << std::hex << note.offset << std::dec << " [" << note.check
                << "] with no finding there: " << note.reason << ": " << note.action << "\n";
    }
    // The fix of a face list that loses faces renumbers its groups and smoothing: it mends what
    // they hold with them, a smoothing list that was one word short of the faces before.
    const auto inMendedList = [&](const Place& place) {
        for (const Place& list : changed) {
            if (list.first != "face-vertex")
                continue;
            const size_t at = static_cast<size_t>(list.second);
            const LONGLONG end = list.second + ReadLong(reinterpret_cast<const BYTE*>(walked.data()) + at + 2);
            if (place.second > list.second && place.second < end)
                return true;
        }
        return false;
    };
    for (const Place& place : fixed)
        if (!changed.count(place) && !inMendedList(place))
            out << "the check finds [" << place.first << "] in #" << std::hex << place.second << std::dec
                << ", and the repair applies no fix there\n";
    if (fixedError && outcome == CRepairSink::SOUND)
        out << "the check finds an error with a fix, and the repair finds the file sound\n";
    return out.str();
}

std::string Report(const Bytes& input)
{
    return LoadAndRender(input) + Repair(input).report;
}

TEST(CheckRepairAgreement, GeneratedFilesAndScenes)
{
    int compared = 0;
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        CDamagedFiles generator(seed);
        const Bytes file = generator.File();
        const Bytes scene = generator.SceneFile();
        for (const Bytes* bytes : {&file, &scene}) {
            ASSERT_EQ(Disagreement(*bytes), "") << "seed " << seed << (bytes == &scene ? " (scene)" : "") << "\n"
                                                << Report(*bytes);
            ++compared;
        }
    }
    EXPECT_EQ(compared, 6000);
}

TEST(CheckRepairAgreement, SamplesAndTheirCuts)
{
    for (const Bytes& sample : {SampleBox(), SampleScene(), SampleDamaged(), SceneOfEveryPayload()})
        for (size_t size = 0; size <= sample.size(); ++size)
            ASSERT_EQ(Disagreement(sample.substr(0, size)), "") << "cut at " << size << "\n" << Report(sample.substr(0, size));
}

// The offsets of the containers of a file that a plain walk goes into, whole in their parents:
// the root's children and down, past each one's leading payload and name as the vocabulary gives
// them.
void Containers(const Bytes& bytes, LONGLONG from, LONGLONG end, int depth, std::vector<LONGLONG>& found)
{
    const BYTE* data = reinterpret_cast<const BYTE*>(bytes.data());
    for (LONGLONG at = from; at + 6 <= end && depth < 16;) {
        const WORD id = ReadWord(data + at);
        const LONG length = ReadLong(data + at + 2);
        if (length < 6 || length > end - at)
            return;
        if (IsContainerChunk(id)) {
            found.push_back(at);
            LONGLONG rest = at + 6;
            if (const ChunkPayloadKind* kind = FindPayloadKind(id))
                rest += kind->payload == PAYLOAD_ARRAY && rest + 2 <= at + length ? 2 + LONGLONG{ReadWord(data + rest)} * kind->size
                                                                                   : kind->size;
            if (IsNamedChunk(id)) {
                while (rest < at + length && data[rest] != 0)
                    ++rest;
                ++rest;
            }
            Containers(bytes, rest, at + length, depth + 1, found);
        }
        at += length;
    }
}

// The generator's scenes, each with one bit of one container's id flipped, a different bit and
// container for each seed: the check and the repair agree about them, and the repair keeps its
// promises (tests/support/RepairCheck.h); where the check restores the id, the copy is the
// scene's own repair.
TEST(CheckRepairAgreement, GeneratedScenesWithAFlippedId)
{
    int restored = 0, flippedCount = 0;
    for (unsigned seed = 1; seed <= 1500; ++seed) {
        const Bytes scene = CDamagedFiles(seed).SceneFile();
        std::vector<LONGLONG> containers;
        if (scene.size() >= 6)
            Containers(scene, 6, std::min<LONGLONG>(static_cast<LONGLONG>(scene.size()), ReadLong(reinterpret_cast<const BYTE*>(scene.data()) + 2)), 0, containers);
        if (containers.empty())
            continue;
        ++flippedCount;
        const size_t at = static_cast<size_t>(containers[seed % containers.size()]);
        Bytes flipped = scene;
        const WORD id = static_cast<WORD>(ReadWord(reinterpret_cast<const BYTE*>(scene.data()) + at) ^ (1u << (seed % 16)));
        flipped[at] = static_cast<char>(id & 0xFF);
        flipped[at + 1] = static_cast<char>(id >> 8);
        ASSERT_EQ(Disagreement(flipped), "") << "seed " << seed << "\n" << Report(flipped);
        ASSERT_EQ(CheckRepair(flipped), "") << "seed " << seed << "\n" << Report(flipped);
        const RepairRun run = Repair(flipped);
        char back[64];
        std::snprintf(back, sizeof back, "id %x restored to %x", id, ReadWord(reinterpret_cast<const BYTE*>(scene.data()) + at));
        if (run.changes.find(back) != std::string::npos) {
            ++restored;
            EXPECT_EQ(run.copy, Repair(scene).copy) << "seed " << seed << "\n" << run.report;
        }
    }
    // Most flips leave a leaf whose body is the container's; a flip into another container's id,
    // or a face list whose faces name no vertex of its mesh, is none.
    EXPECT_GT(restored, flippedCount / 2) << restored << " of " << flippedCount;
}

Bytes MapOf(const Bytes& fileName)
{
    return Chunk(0xAFFF, Chunk(0xA000, Name("Red")) + Chunk(0xA020, Chunk(0x0011, Bytes("\xff\0\0", 3))) +
                             Chunk(0xA200, Chunk(0x0030, U16(100)) + Chunk(0xA300, fileName)));
}

const Bytes kRed = Chunk(0xAFFF, Chunk(0xA000, Name("Red")) + Chunk(0xA020, Chunk(0x0011, Bytes("\xff\0\0", 3))));

// A scene of meshes and their material, a keyframer given.
Bytes Scene(const Bytes& mesh, const Bytes& keyframer = {}, const Bytes& materialBlock = kRed)
{
    Bytes body = Chunk(0x0002, I32(3)) + Chunk(0x3D3D, Chunk(0x3D3E, I32(3)) + materialBlock + mesh);
    if (!keyframer.empty())
        body += Chunk(0xB000, keyframer);
    return Chunk(0x4D4D, body);
}

Bytes Box(const std::string& name = "Box", const Bytes& faceList = {})
{
    const Bytes vertices = Chunk(0x4110, U16(3) + Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}));
    const Bytes faces = faceList.empty() ? Chunk(0x4120, U16(1) + U16(0) + U16(1) + U16(2) + U16(7) +
                                                             Chunk(0x4130, Name("Red") + U16(1) + U16(0)))
                                         : faceList;
    return Chunk(0x4000, Name(name) + Chunk(0x4100, vertices + faces));
}

Bytes Node(uint16_t id, const std::string& name, uint16_t parent, const Bytes& header = {})
{
    return Chunk(0xB002, Chunk(0xB030, U16(id)) +
                             Chunk(0xB010, header.empty() ? Name(name) + U16(0) + U16(0) + U16(parent) : header));
}

// The same chunk under another id, as one flipped bit leaves it.
Bytes WithId(Bytes chunk, uint16_t id)
{
    chunk[0] = static_cast<char>(id & 0xFF);
    chunk[1] = static_cast<char>(id >> 8);
    return chunk;
}

struct AgreementCase {
    const char* name;
    Bytes file;
    const char* check;  // the id the repair's change carries
};

void PrintTo(const AgreementCase& c, std::ostream* out) { *out << c.name; }

const std::string kMegabyte(1 << 20, 'm');

Bytes WithoutItsLast(const Bytes& file, size_t bytes) { return file.substr(0, file.size() - bytes); }

const AgreementCase kAgreementCases[] = {
    // The check found the faces past the vertex list that follows them, the repair nothing.
    {"FacesBeforeTheirVertexList",
     Scene(Chunk(0x4000, Name("Box") + Chunk(0x4100, Chunk(0x4120, U16(1) + U16(0) + U16(1) + U16(3) + U16(7)) +
                                                        Chunk(0x4110, U16(3) + Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}))))),
     "face-vertex"},
    // lib3ds recurses until its stack is gone on a node that is its own parent.
    {"NodeItsOwnParent", Scene(Box(), Node(0, "Box", 0)), "node-cycle"},
    {"ParentsInACycle", Scene(Box("A") + Box("B"), Node(0, "A", 1) + Node(1, "B", 0)), "node-cycle"},
    // Found by the repair's fuzzer: a node whose header does not fit is no node, and the one
    // after it with its id and itself for a parent is its own ancestor in the copy too.
    {"NodeItsOwnParentBesideALostNode",
     Scene(Box("A") + Box("B"),
           Chunk(0xB002, Chunk(0xB030, U16(0)) + ChunkWithLength(0xB010, 1000, Name("A") + U16(0) + U16(0) + U16(0xFFFF))) +
               Node(0, "B", 0)),
     "node-cycle"},
    // Found by the repair's fuzzer: a node inside a node without its header goes with it, and is
    // no parent of the node after them.
    {"NodeItsOwnParentBesideANodeInALostOne",
     Scene(Box(), Chunk(0xB002, Chunk(0xB030, U16(9)) + Chunk(0xB000, Node(0, "Box", 16))) + Node(0, "Box", 0)),
     "node-cycle"},
    // A node header's smallest body is its name, its 0 and three words: assimp refuses one a byte
    // short, and lib3ds crashes on one of 6 bytes.
    // A map file name without its 0: assimp refuses the file; the name ends in its last byte.
    {"MapFileNameWithoutItsZero", Scene(Box(), {}, Chunk(0xAFFF, Chunk(0xA000, Name("Red")) + Chunk(0xA200, Chunk(0xA300, "red.png")))),
     "leaf-size"},
    {"NodeHeaderOneByteShort", Scene(Box(), Node(0, "Box", 0, Name("Box") + U16(0) + U16(0) + Bytes(1, '\xff'))),
     "node-header"},
    {"NodeHeaderOfSixBytes", Scene(Box(), Node(0, "Box", 0, Name("Box") + U16(0))), "node-header"},
    // A node that never had its header: lib3ds crashes on it.
    {"NodeWithoutItsHeader", Scene(Box(), Chunk(0xB002, Chunk(0xB030, U16(0)) + Chunk(0xB013, Floats({0, 0, 0})))),
     "node-header"},
    // A camera and a light that the keyframer has no node for: assimp refuses the file.
    {"CameraWithoutItsNode",
     Scene(Box() + Chunk(0x4000, Name("Cam") + Chunk(0x4700, Floats({0, -10, 0, 0, 0, 0, 0, 35}))), Node(0, "Box", 0xFFFF)),
     "node-missing"},
    {"LightWithoutItsNode", Scene(Box() + Chunk(0x4000, Name("Lamp") + Chunk(0x4600, Floats({5, 5, 5}))), Node(7, "Box", 0xFFFF)),
     "node-missing"},
    // Found by the repair sweep: a camera node whose header the file's end cuts goes, and the
    // camera then has none; it gets one, or the copy's repair adds it.
    {"CameraWhoseNodeTheEndCuts",
     WithoutItsLast(Scene(Box() + Chunk(0x4000, Name("Cam") + Chunk(0x4700, Floats({0, -10, 0, 0, 0, 0, 0, 35}))),
                          Node(0, "Box", 0xFFFF) + Chunk(0xB003, Chunk(0xB030, U16(1)) +
                                                                     Chunk(0xB010, Name("Cam") + U16(0) + U16(0) + U16(0xFFFF)))),
                    3),
     "node-missing"},
    // A track that says millions of keys where its body holds one: lib3ds does not finish it.
    {"TrackOfMillionsOfKeysHoldingOne",
     Scene(Box(), Chunk(0xB002, Chunk(0xB030, U16(0)) + Chunk(0xB010, Name("Box") + U16(0) + U16(0) + U16(0xFFFF)) +
                                    Chunk(0xB020, U16(0) + Bytes(8, '\0') + I32(10289153) + I32(0) + U16(0) + Floats({0, 0, 0})))),
     "key-count"},
    // Names of a megabyte: lib3ds refuses them all, assimp the map file's without its 0.
    {"ObjectNameOfAMegabyte", Scene(Box(kMegabyte)), "long-name"},
    {"MapFileNameOfAMegabyteWithItsZero", Scene(Box(), {}, MapOf(Name(kMegabyte))), "long-name"},
    {"MapFileNameOfAMegabyteWithoutItsZero", Scene(Box(), {}, MapOf(kMegabyte)), "long-name"},
    // An object's id with a bit flipped; a face list's (a local matrix to readers) and the
    // editor's around it, the one inside found once the other is restored.
    {"ObjectIdOneBitOff", Scene(WithId(Box(), 0x4040)), "unknown-container"},
    {"EditorAndItsFaceListIdsOff",
     Chunk(0x4D4D, Chunk(0x0002, I32(3)) +
                       WithId(Chunk(0x3D3D, Chunk(0x3D3E, I32(3)) + kRed +
                                                Chunk(0x4000, Name("Box") + Chunk(0x4100, Chunk(0x4110, U16(3) + Floats({0, 0, 0, 1, 0, 0, 0, 1, 0})) +
                                                                                          WithId(Chunk(0x4120, U16(1) + U16(0) + U16(1) + U16(2) + U16(7) +
                                                                                                                   Chunk(0x4130, Name("Red") + U16(1) + U16(0))),
                                                                                                 0x4160)))),
                              0x3D7D)),
     "unknown-container"},
};

class CheckRepairAgreementCases : public testing::TestWithParam<AgreementCase> {};

TEST_P(CheckRepairAgreementCases, TheRepairAppliesTheFixOfWhatTheCheckFinds)
{
    const AgreementCase& c = GetParam();
    EXPECT_EQ(Disagreement(c.file), "");
    const RepairRun run = Repair(c.file);
    EXPECT_EQ(run.outcome, CRepairSink::REPAIRED) << run.report;
    EXPECT_NE(run.changes.find(std::string(" [") + c.check + "]\n"), std::string::npos) << run.report;
    EXPECT_EQ(CheckCopyFindings(run.copy), "");
    EXPECT_EQ(CheckRepair(c.file), "");
}

// Found by the repair's fuzzer: a face list whose count does not fit, before its mesh's vertex
// list, keeps faces that name a vertex past it; the copy must not hold them, or its repair
// changes it again.
TEST(CheckRepairAgreement, BrokenFaceListBeforeItsVertices)
{
    const Bytes faces = Chunk(0x4120, U16(9) + U16(0) + U16(0) + U16(1) + U16(0) + U16(0) + U16(1) + U16(1) + U16(0));
    const Bytes file = Scene(Chunk(0x4000, Name("Box") + Chunk(0x4100, faces + Chunk(0x4110, U16(1) + Floats({0, 0, 0})))));
    EXPECT_EQ(CheckRepair(file), "");
    EXPECT_EQ(Disagreement(file), "");
}

// Found by the repair's fuzzer: a material's name of 70 bytes without its 0, ended with one in
// place of its last byte, was a long name in the copy, cut by the copy's repair.
TEST(CheckRepairAgreement, NameWithoutItsZeroPastAField)
{
    const Bytes material = Chunk(0xAFFF, Chunk(0xA000, std::string(70, 'm')) + Chunk(0x0010, Floats({1, 0, 0})));
    const Bytes file = Scene(Box(), {}, material + kRed);
    EXPECT_EQ(CheckRepair(file), "");
    EXPECT_EQ(Disagreement(file), "");
}

// A file sent through a text-mode transfer: the repair walks the file without the CR bytes, in
// one change of no check's fix, and the check names the transfer at that change's place, the
// first CR LF pair.
TEST(CheckRepairAgreement, TextModeTransferNamedWhereItIsUndone)
{
    Bytes sent;
    for (char byte : Scene(Box(), Node(0, "Box", 0xFFFF)))
        sent += byte == '\n' ? Bytes("\r\n") : Bytes(1, byte);
    CNotes notes;
    RepairInto(sent, notes, [](const CRepairSink&) {});
    ASSERT_EQ(notes.m_notes.size(), 1u);
    const RepairNote& change = notes.m_notes[0];
    EXPECT_EQ(change.check, nullptr);
    EXPECT_NE(change.action.find("CR bytes before LF bytes removed"), std::string::npos) << change.action;

    const MemoryFile file(sent);
    CFindings findings;
    CCheckSink checks(findings, ".");
    checks.SetInputPath(file.Path());
    CChunkReader().Load(file.Path().c_str(), checks);
    int named = 0;
    for (const Finding& finding : findings.m_findings)
        if (finding.message.find("likely a text-mode transfer") != std::string::npos) {
            ++named;
            EXPECT_EQ(std::string(finding.check->id), "leaf-size");
            EXPECT_EQ(finding.offset, change.offset);
        }
    EXPECT_EQ(named, 1);
}

INSTANTIATE_TEST_SUITE_P(Check, CheckRepairAgreementCases, testing::ValuesIn(kAgreementCases),
                         [](const testing::TestParamInfo<AgreementCase>& row) { return std::string(row.param.name); });

} // namespace
