// The check and the repair agree about a file, since the repair applies the fixes of the check's
// findings: over the generator's files and scenes and the samples, the repair's changes that carry
// a check id are the findings whose fix applies, chunk by chunk, and a file with an error that has
// a fix is never sound to the repair.
#include "check/CheckSink.h"
#include "reader/ChunkBytes.h"
#include "reader/ChunkReader.h"
#include "repair/RepairReport.h"
#include "tests/support/ChunkWriter.h"
#include "tests/support/DamagedFiles.h"
#include "tests/support/RepairRun.h"
#include "tests/support/Samples.h"
#include "tests/support/TreeText.h"
#include "tests/support/ValueScenes.h"

#include <gtest/gtest.h>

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
    const MemoryFile file(walked);
    CFindings findings;
    CCheckSink checks(findings, ".");
    checks.SkipMapFiles();
    CChunkReader().Load(file.Path().c_str(), checks);

    std::set<Place> fixed, changed;
    bool fixedError = false;
    for (const Finding& finding : findings.m_findings)
        if (finding.fixed) {
            fixed.insert({finding.check->id, finding.chunkOffset});
            fixedError |= finding.check->severity == SEVERITY_ERROR;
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

} // namespace
