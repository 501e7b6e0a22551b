// kivrel-check's policy: which checks a run reports, at which severity, how many findings of a
// file it shows, from the options and from a policy file; then the policy file's faults, each
// named by its line and key.
#include "check/CheckPolicy.h"
#include "check/PolicyFile.h"
#include "tests/support/Run.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

using namespace fixture;

namespace {

const std::string kCheck = KIVREL_CHECK_PATH;
// Two errors (a light and a camera without their nodes, node-missing) and a warning (a map file
// not beside it, map-missing), in this order: #9C map-missing, #273 and #2C0 node-missing.
const std::string kScene = std::string(KIVREL_SOURCE_DIR) + "/samples/scene.3ds";

size_t Lines(const std::string& text)
{
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

struct PolicyCase {
    const char* name;
    const char* policy;  // the policy file's text, given first with --config; nullptr for none
    std::vector<std::string> options;
    int status;
    // The summary's counts ("0 errors, 1 warning") where the run checks the file, or the start
    // of the usage error after "kivrel-check: ".
    std::string said;
    int shown;  // finding lines on standard output, -1 where the run stops at a usage error
};

const PolicyCase kPolicyCases[] = {
    {"AsTheRuleBookSays", nullptr, {}, 1, "2 errors, 1 warning", 3},
    {"ErrorsGradedInfo", nullptr, {"--severity", "node-missing=info"}, 0, "0 errors, 1 warning, 2 infos, 0 hints", 3},
    {"StrictFailsOnTheWarningLeft", nullptr, {"--strict", "--severity", "node-missing=info"}, 1,
     "0 errors, 1 warning, 2 infos, 0 hints", 3},
    {"StrictNeverFailsOnInfosAndHints", nullptr, {"--strict", "--severity=node-missing=hint,map-missing=info"}, 0,
     "0 errors, 0 warnings, 1 info, 2 hints", 3},
    {"WarningGradedError", nullptr, {"--severity", "map-missing=error", "--ignore", "node-missing"}, 1,
     "1 error, 0 warnings", 1},
    {"LevelOffDrops", nullptr, {"--severity", "node-missing=off"}, 0, "0 errors, 1 warning", 1},
    {"OnlyOneCheck", nullptr, {"--only", "map-missing"}, 0, "0 errors, 1 warning", 1},
    {"OnlyListsAddUp", nullptr, {"--only", "mirrored", "--only", "node-missing,"}, 1, "2 errors, 0 warnings", 2},
    {"IgnoreWithinOnly", nullptr, {"--only", "map-missing,node-missing", "--ignore", "node-missing"}, 0,
     "0 errors, 1 warning", 1},
    // One source that both drops a check and grades it drops it.
    {"IgnoreOverLevelInOneSource", nullptr, {"--ignore", "node-missing", "--severity", "node-missing=error"}, 0,
     "0 errors, 1 warning", 1},
    // The findings past the cap count all the same: the errors not shown still fail the run.
    {"CutCountsWhatItHides", nullptr, {"--max-findings", "1"}, 1, "2 errors, 1 warning", 2},
    {"CutToNone", nullptr, {"--max-findings", "0"}, 1, "2 errors, 1 warning", 1},
    {"CutAboveTheFindings", nullptr, {"--max-findings", "3"}, 1, "2 errors, 1 warning", 3},
    {"UnknownIdInOnly", nullptr, {"--only", "mirrored,nonsense"}, 2,
     "--only: no check is called 'nonsense'; the checks are: structure, short-body,", -1},
    {"UnknownIdInSeverity", nullptr, {"--severity", "nonsense=error"}, 2, "--severity: no check is called 'nonsense'", -1},
    {"UnknownLevel", nullptr, {"--severity", "mirrored=loud"}, 2,
     "--severity: 'loud' is no level; a check's level is one of error, warning, info, hint, off", -1},
    {"LevelWithoutItsCheck", nullptr, {"--severity", "error"}, 2, "--severity: 'error' is not ID=LEVEL", -1},
    {"EmptyOnly", nullptr, {"--only="}, 2, "--only: name the checks to report", -1},
    {"NegativeCut", nullptr, {"--max-findings", "-1"}, 2, "--max-findings: '-1' is not a count of 0 or more", -1},
    {"CutOfNoNumber", nullptr, {"--max-findings", "10x"}, 2, "--max-findings: '10x' is not a count of 0 or more", -1},
    {"CutPastEveryCount", nullptr, {"--max-findings", "18446744073709551616"}, 2,
     "--max-findings: '18446744073709551616' is not a count", -1},
    {"CutOfTheLargestCount", nullptr, {"--max-findings", "18446744073709551615"}, 1, "2 errors, 1 warning", 3},
    {"PolicyIgnores", "ignore = [\"node-missing\"]\n", {}, 0, "0 errors, 1 warning", 1},
    {"PolicyStrict", "strict = true\nignore = [\"node-missing\"]\n", {}, 1, "0 errors, 1 warning", 1},
    {"PolicyGrades", "[severity]\nnode-missing = \"hint\"\nmap-missing = \"info\"\n", {}, 0,
     "0 errors, 0 warnings, 1 info, 2 hints", 3},
    {"PolicyCuts", "max-findings = 1\n", {}, 1, "2 errors, 1 warning", 2},
    {"CommandLineCutOverPolicy", "max-findings = 1\n", {"--max-findings", "2"}, 1, "2 errors, 1 warning", 3},
    // The command line's word on a check comes after the file's.
    {"CommandLineLevelOverPolicyOff", "[severity]\nnode-missing = \"off\"\n", {"--severity", "node-missing=warning"},
     0, "0 errors, 3 warnings", 3},
    {"CommandLineLevelOverPolicyIgnore", "ignore = [\"node-missing\"]\n", {"--severity", "node-missing=error"}, 1,
     "2 errors, 1 warning", 3},
    {"CommandLineOnlyInPlaceOfPolicys", "only = [\"node-missing\"]\n", {"--only", "map-missing"}, 0,
     "0 errors, 1 warning", 1},
    {"CommandLineIgnoreAddsToPolicys", "ignore = [\"map-missing\"]\n", {"--ignore", "node-missing"}, 0,
     "0 errors, 0 warnings", 0},
    {"PolicyOnlyEmpty", "only = []\n", {}, 2, "--config: POLICY:1: only: name the checks to report", -1},
    {"PolicyFault", "strict = true\n[severity]\nmirrored = \"loud\"\n", {}, 2,
     "--config: POLICY:3: severity.mirrored: 'loud' is no level", -1},
};

void PrintTo(const PolicyCase& c, std::ostream* out) { *out << c.name; }

class CheckPolicy : public testing::TestWithParam<PolicyCase> {};

TEST_P(CheckPolicy, ReportsWhatItSays)
{
    const PolicyCase& c = GetParam();
    ScratchFolder folder;
    std::vector<std::string> argv{kCheck};
    std::string policy;
    if (c.policy) {
        policy = folder.Path("policy.toml");
        std::ofstream(policy) << c.policy;
        argv.push_back("--config");
        argv.push_back(policy);
    }
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.push_back(kScene);
    const RunResult run = RunProgram(argv);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.shown < 0) {
        std::string said = c.said;
        if (const size_t at = said.find("POLICY"); at != std::string::npos)
            said.replace(at, 6, policy);
        EXPECT_EQ(run.err.rfind("kivrel-check: " + said, 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
        return;
    }
    EXPECT_EQ(run.err, kScene + ": " + c.said + "\n");
    EXPECT_EQ(Lines(run.out), static_cast<size_t>(c.shown)) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Check, CheckPolicy, testing::ValuesIn(kPolicyCases),
                         [](const testing::TestParamInfo<PolicyCase>& row) { return std::string(row.param.name); });

// A cut report says so after the last finding it shows, and the JSON summary with how many.
TEST(CheckPolicyOutput, CutReportSaysSo)
{
    const RunResult text = RunProgram({kCheck, "--max-findings", "1", "--severity", "node-missing=info", kScene});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, kScene + ":#9C: warning: map file \"brick.png\" of material \"Brick\" is not in the file's "
                                 "folder [map-missing]\n" +
                            kScene + ": 2 more findings not shown (--max-findings 1)\n");

    const RunResult json =
        RunProgram({kCheck, "--json", "--max-findings", "2", "--severity", "map-missing=hint", kScene});
    EXPECT_EQ(json.status, 1) << json.err;
    std::vector<nlohmann::json> lines;
    for (size_t start = 0, end; (end = json.out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(nlohmann::json::parse(json.out.substr(start, end - start)));
    ASSERT_EQ(lines.size(), 3u) << json.out;
    EXPECT_EQ(lines[0]["severity"], "hint");
    EXPECT_EQ(lines[1]["severity"], "error");
    const nlohmann::json& summary = lines[2];
    EXPECT_EQ(summary["kind"], "summary");
    EXPECT_EQ(summary["errors"], 2);
    EXPECT_EQ(summary["warnings"], 0);
    EXPECT_EQ(summary["infos"], 0);
    EXPECT_EQ(summary["hints"], 1);
    EXPECT_EQ(summary["truncated"], true);
    EXPECT_EQ(summary["not_shown"], 1);

    const RunResult whole = RunProgram({kCheck, "--json", kScene});
    const nlohmann::json last = nlohmann::json::parse(whole.out.substr(whole.out.rfind('\n', whole.out.size() - 2) + 1));
    EXPECT_EQ(last["truncated"], false);
    EXPECT_FALSE(last.contains("not_shown"));
}

// A policy file read whole, each key taken as the option of its name says.
TEST(CheckPolicyFile, EveryKey)
{
    PolicyWords words;
    ASSERT_EQ(ParsePolicy("# a pipeline's policy\n"
                          "only = [\"mirrored\", \"degenerate-face\", \"map-missing\", \"face-vertex\"]\n"
                          "ignore = [\"map-missing\"]\n"
                          "max-findings = 100\n"
                          "strict = true\n"
                          "[severity]\n"
                          "mirrored = \"error\"\n"
                          "degenerate-face = \"off\"\n"
                          "face-vertex = \"hint\"\n",
                          "p.toml", words),
              "");
    CCheckPolicy policy;
    policy.Apply(words);
    EXPECT_TRUE(policy.Reports(CHECK_MIRRORED));
    EXPECT_EQ(policy.Grade(CHECK_MIRRORED, SEVERITY_WARNING), SEVERITY_ERROR);
    EXPECT_EQ(policy.Grade(CHECK_FACE_VERTEX, SEVERITY_ERROR), SEVERITY_HINT);
    EXPECT_FALSE(policy.Reports(CHECK_DEGENERATE_FACE));
    EXPECT_FALSE(policy.Reports(CHECK_MAP_MISSING));
    EXPECT_FALSE(policy.Reports(CHECK_NODE_MISSING));  // not in only
    EXPECT_EQ(policy.MaxFindings(), 100u);
    EXPECT_TRUE(policy.Strict());

    // An empty policy says nothing: every check at its own severity, nothing cut.
    PolicyWords none;
    ASSERT_EQ(ParsePolicy("", "p.toml", none), "");
    CCheckPolicy plain;
    plain.Apply(none);
    for (const CheckInfo& info : g_checks) {
        EXPECT_TRUE(plain.Reports(info.check)) << info.id;
        // A finding keeps its own severity, its rule's or graver.
        EXPECT_EQ(plain.Grade(info.check, info.severity), info.severity) << info.id;
        EXPECT_EQ(plain.Grade(info.check, SEVERITY_ERROR), SEVERITY_ERROR) << info.id;
    }
    EXPECT_EQ(plain.MaxFindings(), CCheckPolicy::UNLIMITED);
    EXPECT_FALSE(plain.Strict());
}

struct FaultCase {
    const char* name;
    const char* policy;
    const char* said;  // how the fault's text begins
};

const FaultCase kFaultCases[] = {
    {"UnknownKey", "strict = true\ncolour = 1\n",
     "p.toml:2: colour: no such key; a policy's keys are only, ignore, severity, max-findings, strict"},
    {"UnknownIdOnItsLine", "ignore = [\n  \"map-missing\",\n  \"nope\",\n]\n",
     "p.toml:3: ignore: no check is called 'nope'; the checks are: structure,"},
    {"IdsInOneString", "ignore = [\"map-missing,map-case\"]\n", "p.toml:1: ignore: no check is called 'map-missing,map-case'"},
    {"ListAsAString", "ignore = \"map-missing\"\n", "p.toml:1: ignore: a list of check ids is wanted"},
    {"IdAsANumber", "only = [\"mirrored\", 4]\n", "p.toml:1: only: a check id is a string"},
    {"UnknownLevel", "[severity]\nmirrored = \"error\"\nmap-case = \"loud\"\n",
     "p.toml:3: severity.map-case: 'loud' is no level; a check's level is one of error, warning, info, hint, off"},
    {"LevelOfAnUnknownId", "[severity]\nnope = \"off\"\n", "p.toml:2: severity.nope: no check is called 'nope'"},
    {"LevelAsABoolean", "[severity]\nmirrored = false\n", "p.toml:2: severity.mirrored: a level is a string"},
    {"SeverityAsAString", "severity = \"error\"\n", "p.toml:1: severity: a table of levels is wanted"},
    {"NegativeCut", "max-findings = -1\n", "p.toml:1: max-findings: a count of 0 or more is wanted"},
    {"CutAsAString", "max-findings = \"100\"\n", "p.toml:1: max-findings: a count of 0 or more is wanted"},
    {"StrictAsAString", "strict = \"yes\"\n", "p.toml:1: strict: true or false is wanted"},
    {"UnclosedList", "strict = true\nignore = [\n", "p.toml:2:12: Error while parsing array"},
    {"KeyTwice", "strict = true\nstrict = false\n", "p.toml:2:"},
    // The first fault in the file's order, whatever the order of its keys' names.
    {"FirstFaultFirst", "strict = 1\nmax-findings = -1\n", "p.toml:1: strict: true or false is wanted"},
    // What the parser asserts against, and what its test of whitespace took for unreachable: a
    // fault said, never an abort.
    {"NoKeyAfterATablesBracket", "only = [\"mirrored\"]\n[$everity]\nmirrored = \"error\"\n",
     "p.toml:2:2: Error while parsing key"},
    {"LetterPastAsciiForAKey", "\xc3\xa9 = 1\n", "p.toml:1:1:"},
    {"LetterPastAsciiAfterAValue", "strict = true \xc2\xa1\n", "p.toml:1:15:"},
    {"NoBreakSpaceAfterAValue", "strict = true\xef\xb9\xbf\n", "p.toml:1:"},
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class CheckPolicyFileFault : public testing::TestWithParam<FaultCase> {};

TEST_P(CheckPolicyFileFault, NamesItsLineAndKey)
{
    const FaultCase& c = GetParam();
    PolicyWords words;
    words.strict = false;
    const std::string problem = ParsePolicy(c.policy, "p.toml", words);
    EXPECT_EQ(problem.rfind(c.said, 0), 0u) << problem;
    // Nothing of a faulty file is taken.
    EXPECT_FALSE(words.strict);
    EXPECT_TRUE(words.ignored.none());
}

INSTANTIATE_TEST_SUITE_P(Check, CheckPolicyFileFault, testing::ValuesIn(kFaultCases),
                         [](const testing::TestParamInfo<FaultCase>& row) { return std::string(row.param.name); });

// What is not a policy file at all: none there, a folder, a file far larger than a policy.
TEST(CheckPolicyFile, WhatCannotBeRead)
{
    ScratchFolder folder;
    PolicyWords words;
    EXPECT_EQ(ReadPolicyFile(folder.Path("none.toml"), words),
              folder.Path("none.toml") + ": cannot open it: No such file or directory");
    EXPECT_EQ(ReadPolicyFile(folder.Get(), words), folder.Get() + ": cannot read it: Is a directory");
    const std::string large = folder.Path("large.toml");
    std::ofstream(large) << std::string((1 << 20) + 1, '\n');
    EXPECT_EQ(ReadPolicyFile(large, words), large + ": it is larger than 1 MiB, which no policy is");
    const std::string fine = folder.Path("fine.toml");
    std::ofstream(fine) << std::string(1 << 19, '\n') << "strict = true\n";
    EXPECT_EQ(ReadPolicyFile(fine, words), "");
    EXPECT_TRUE(words.strict);
}

} // namespace
