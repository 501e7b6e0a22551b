// Many files at once: the list a run covers (folders, lists of names, shards), and kivrel-check
// over it with parallel jobs, a resumed run and the run's summary.
#include "batch/FileList.h"
#include "batch/Jobs.h"
#include "batch/RunSummary.h"
#include "scene/FolderNames.h"
#include "support/Run.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using fixture::RunProgram;
using fixture::RunShell;
using fixture::ScratchFolder;

const std::string kCheck = KIVREL_CHECK_PATH;
const std::string kDump = KIVREL_DUMP_PATH;
const std::string kRepair = KIVREL_REPAIR_PATH;

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
const std::string kSamples = std::string(KIVREL_SOURCE_DIR) + "/samples/";

void Copy(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
}

std::vector<std::string> Paths(const FileList& list)
{
    std::vector<std::string> paths;
    for (const BatchFile& file : list.files)
        paths.push_back(file.path);
    return paths;
}

// A folder of samples with names a list must carry whole: a space, a newline, a byte that is not
// UTF-8, an ending in capitals; and files a walk must pass over.
struct Tree {
    ScratchFolder folder;
    Tree()
    {
        mkdir(folder.Path("sub").c_str(), 0755);
        mkdir(folder.Path("sub/deeper").c_str(), 0755);
        Copy(kSamples + "scene.3ds", folder.Path("b scene.3DS"));
        Copy(kSamples + "box.3ds", folder.Path("sub/a\nbox.3ds"));
        Copy(kSamples + "damaged.3ds", folder.Path("sub/deeper/\xff.3ds"));
        Copy(kSamples + "box.3ds", folder.Path("notes.txt"));
        Copy(kSamples + "box.3ds", folder.Path(".3ds"));
        EXPECT_EQ(symlink("sub", folder.Path("z-link").c_str()), 0);
    }
    std::string Path(const std::string& name) const { return folder.Path(name); }
};

TEST(BatchList, FolderWalkedInPathOrderWithoutLinks)
{
    Tree tree;
    FileListOptions options;
    options.folders = {tree.folder.Get()};
    const FileList list = CollectFiles(options);
    EXPECT_TRUE(list.problems.empty());
    EXPECT_EQ(Paths(list), (std::vector<std::string>{tree.Path("b scene.3DS"), tree.Path("sub/a\nbox.3ds"),
                                                     tree.Path("sub/deeper/\xff.3ds")}));
    EXPECT_EQ(list.files[2].relative, "sub/deeper/\xff.3ds");

    options.followLinks = true;
    const FileList followed = CollectFiles(options);
    // The link leads to a folder the walk has seen already: each file once, by its first path.
    EXPECT_EQ(Paths(followed), Paths(list));
}

// Nested folders with names that sort differently by path than by name ("d1-x.3ds" before
// "d1/...", "d1/in.3ds" before "d1/in/...", "d1/..." before "d10"), and folders that cannot be
// read: the list is by path all the same.
TEST(BatchList, NestedFoldersGiveThePathOrder)
{
    ScratchFolder folder;
    std::vector<std::string> expected, problems;
    for (int d = 0; d < 40; ++d) {
        const std::string sub = "d" + std::to_string(d);
        mkdir(folder.Path(sub).c_str(), 0755);
        mkdir(folder.Path(sub + "/in").c_str(), 0755);
        for (const std::string& name : {sub + "/b.3ds", sub + "/in/a.3DS", sub + "-x.3ds", sub + "/in.3ds"}) {
            Copy(kSamples + "box.3ds", folder.Path(name));
            expected.push_back(folder.Path(name));
        }
        if (d % 10 == 3 && getuid() != 0) {
            mkdir(folder.Path(sub + "/shut").c_str(), 0);
            problems.push_back(folder.Path(sub + "/shut") + ": Permission denied");
        }
    }
    std::sort(expected.begin(), expected.end());
    std::sort(problems.begin(), problems.end());
    FileListOptions options;
    options.folders = {folder.Get()};
    const FileList list = CollectFiles(options);
    EXPECT_EQ(Paths(list), expected);
    std::vector<std::string> said = list.problems;
    std::sort(said.begin(), said.end());
    EXPECT_EQ(said, problems);
}

TEST(BatchList, FolderThatCannotBeReadIsAProblem)
{
    FileListOptions options;
    options.folders = {"/nonexistent-folder"};
    const FileList list = CollectFiles(options);
    ASSERT_EQ(list.problems.size(), 1u);
    EXPECT_EQ(list.problems[0], "/nonexistent-folder: No such file or directory");
}

TEST(BatchList, ListsCarryEveryByteOfANameSaveTheirSeparator)
{
    ScratchFolder folder;
    const std::string names[] = {"with space.3ds", "line\nbreak.3ds", "\xfe\xff.3ds"};
    {
        std::ofstream nul(folder.Path("nul"), std::ios::binary);
        for (const std::string& name : names)
            nul << name << '\0';
        std::ofstream lines(folder.Path("lines"), std::ios::binary);
        lines << names[0] << "\n\n" << names[2];  // an empty line is skipped; the last needs no end
    }
    FileListOptions options;
    options.lists = {folder.Path("nul")};
    options.nulSeparated = true;
    EXPECT_EQ(Paths(CollectFiles(options)), (std::vector<std::string>{names[0], names[1], names[2]}));
    options.lists = {folder.Path("lines")};
    options.nulSeparated = false;
    EXPECT_EQ(Paths(CollectFiles(options)), (std::vector<std::string>{names[0], names[2]}));
}

TEST(BatchList, ShardsTogetherHoldEveryFileOnce)
{
    for (unsigned total : {0u, 1u, 5u, 7u, 100u}) {
        for (unsigned count : {1u, 2u, 3u, 8u}) {
            FileListOptions options;
            for (unsigned i = 0; i < total; ++i)
                options.files.push_back("f" + std::to_string(i));
            std::vector<std::string> joined;
            size_t smallest = total, largest = 0;
            for (unsigned index = 1; index <= count; ++index) {
                options.shardIndex = index;
                options.shardCount = count;
                const std::vector<std::string> part = Paths(CollectFiles(options));
                joined.insert(joined.end(), part.begin(), part.end());
                smallest = std::min(smallest, part.size());
                largest = std::max(largest, part.size());
            }
            FileListOptions whole;
            whole.files = options.files;
            EXPECT_EQ(joined, Paths(CollectFiles(whole))) << total << " files in " << count << " shards";
            EXPECT_LE(largest - std::min(smallest, largest), 1u) << total << " files in " << count << " shards";
        }
    }
}

TEST(BatchList, ShardAndEndingSyntax)
{
    struct Case {
        const char* text;
        bool valid;
        unsigned index, count;
    } cases[] = {{"1/1", true, 1, 1}, {"3/4", true, 3, 4}, {"0/4", false, 0, 0}, {"5/4", false, 0, 0},
                 {"1/0", false, 0, 0}, {"1", false, 0, 0}, {"/2", false, 0, 0}, {"1/", false, 0, 0},
                 {"1/2x", false, 0, 0}, {"-1/2", false, 0, 0}};
    for (const Case& c : cases) {
        unsigned index = 0, count = 0;
        EXPECT_EQ(ParseShard(c.text, index, count), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(std::make_pair(index, count), std::make_pair(c.index, c.count)) << c.text;
        }
    }
    EXPECT_TRUE(IsSceneFileName("a.3ds"));
    EXPECT_TRUE(IsSceneFileName("A.3DS"));
    EXPECT_TRUE(IsSceneFileName("a.3Ds"));
    EXPECT_FALSE(IsSceneFileName(".3ds"));
    EXPECT_FALSE(IsSceneFileName("a.3dsx"));
    EXPECT_FALSE(IsSceneFileName("a.max"));
}

TEST(BatchCommand, ParallelJobsGiveTheOutputOfOneJob)
{
    Tree tree;
    const fixture::RunResult one = RunProgram({kCheck, "-r", tree.folder.Get()});
    EXPECT_EQ(one.status, 1);  // the worst of the files': each has errors (box.3ds's one mesh has no face)
    for (const char* jobs : {"2", "3", "0"}) {
        const fixture::RunResult many = RunProgram({kCheck, "-r", "-j", jobs, tree.folder.Get()});
        EXPECT_EQ(many.status, one.status) << jobs;
        EXPECT_EQ(many.out, one.out) << jobs;
        EXPECT_EQ(many.err, one.err) << jobs;
        const fixture::RunResult json = RunProgram({kCheck, "--json", "-r", "-j", jobs, tree.folder.Get()});
        const fixture::RunResult jsonOne = RunProgram({kCheck, "--json", "-r", tree.folder.Get()});
        EXPECT_EQ(json.out, jsonOne.out) << jobs;
    }
    // The run's summary closes the text on standard error.
    EXPECT_NE(one.err.find("kivrel-check: 3 files: 3 with errors; findings: "), std::string::npos) << one.err;
}

TEST(BatchCommand, WorstStatusAndSummaryLine)
{
    Tree tree;
    const fixture::RunResult run = RunProgram({kCheck, "--json", kSamples + "box.3ds", tree.Path("missing.3ds")});
    EXPECT_EQ(run.status, 2);  // a file that cannot be read outweighs one with errors
    std::istringstream lines(run.out);
    std::string line, last;
    while (std::getline(lines, line))
        last = line;
    const nlohmann::json summary = nlohmann::json::parse(last);
    EXPECT_EQ(summary["kind"], "run_summary");
    EXPECT_EQ(summary["files"], 2);
    EXPECT_EQ(summary["outcomes"]["with errors"], 1);  // box.3ds: its one mesh has no face
    EXPECT_EQ(summary["outcomes"]["unreadable"], 1);

    // One file: no run summary, as before.
    const fixture::RunResult single = RunProgram({kCheck, "--json", kSamples + "box.3ds"});
    EXPECT_EQ(single.out.find("run_summary"), std::string::npos);
}

TEST(BatchCommand, ResumedRunChecksWhatTheStoppedOneHadNot)
{
    Tree tree;
    const std::string log = tree.Path("log.jsonl");
    const fixture::RunResult whole = RunProgram({kCheck, "--json", "-r", tree.folder.Get()});
    // A run stopped inside its second file's lines: its first file is done, its second not.
    const size_t firstSummary = whole.out.find("\"kind\":\"summary\"");
    ASSERT_NE(firstSummary, std::string::npos);
    const size_t cut = whole.out.find('\n', firstSummary) + 1 + 40;
    {
        std::ofstream out(log, std::ios::binary);
        out << whole.out.substr(0, cut);
    }
    const fixture::RunResult resumed = RunProgram({kCheck, "--json", "--resume", log, "-r", tree.folder.Get()});
    EXPECT_EQ(resumed.status, whole.status);
    // What the stopped run had done, with what the resumed one did, is the whole run's output.
    const size_t firstEnd = whole.out.find('\n', firstSummary) + 1;
    const size_t runSummary = whole.out.find("{\"format_version\":1,\"kind\":\"run_summary\"");
    const size_t resumedSummary = resumed.out.find("{\"format_version\":1,\"kind\":\"run_summary\"");
    ASSERT_NE(runSummary, std::string::npos);
    ASSERT_NE(resumedSummary, std::string::npos);
    EXPECT_EQ(whole.out.substr(0, firstEnd) + resumed.out.substr(0, resumedSummary), whole.out.substr(0, runSummary));
    EXPECT_NE(resumed.out.find("\"resumed\":1,"), std::string::npos) << resumed.out;

    // A file that changed since is checked again.
    Copy(kSamples + "box.3ds", tree.Path("b scene.3DS"));
    const fixture::RunResult changed = RunProgram({kCheck, "--json", "--resume", log, "-r", tree.folder.Get()});
    EXPECT_NE(changed.out.find("\"resumed\":0,"), std::string::npos) << changed.out;
    // A log that is not there yet is an empty one: the file is checked (its one mesh has no face).
    EXPECT_EQ(RunProgram({kCheck, "--json", "--resume", tree.Path("new.jsonl"), kSamples + "box.3ds"}).status, 1);
    EXPECT_EQ(RunProgram({kCheck, "--resume", log, kSamples + "box.3ds"}).status, 2);  // needs --json
}

TEST(BatchCommand, ShardsOfACommandHoldEveryFileOnce)
{
    Tree tree;
    std::multiset<std::string> files;
    for (const char* shard : {"1/2", "2/2"}) {
        const fixture::RunResult run = RunProgram({kCheck, "--json", "--shard", shard, "-r", tree.folder.Get()});
        std::istringstream lines(run.out);
        std::string line;
        while (std::getline(lines, line)) {
            const nlohmann::json object = nlohmann::json::parse(line);
            if (object["kind"] == "summary")
                files.insert(object["file"].get<std::string>());
        }
    }
    EXPECT_EQ(files.size(), 3u);
    EXPECT_EQ(std::set<std::string>(files.begin(), files.end()).size(), 3u);
    EXPECT_EQ(RunProgram({kCheck, "--shard", "3/2", kSamples + "box.3ds"}).status, 2);
}

// The recipe for many machines, run here with local jobs in place of remote ones: GNU parallel
// hands each job a shard, and the outputs joined hold every file once.
TEST(BatchCommand, GnuParallelRecipeRunsLocally)
{
    if (RunShell("command -v parallel >/dev/null", {}).status != 0)
        GTEST_SKIP() << "GNU parallel is not installed";
    Tree tree;
    const fixture::RunResult run =
        RunShell("parallel --will-cite --joblog \"$2/joblog\" -j 3 \"$1\" --json --shard {}/3 -r \"$2\" ::: 1 2 3",
                 {"sh", kCheck, tree.folder.Get()});
    // parallel exits with the number of jobs that failed: the shards of the scene (whose lights
    // have no node), of the damaged sample and of the box (whose one mesh has no face)
    EXPECT_EQ(run.status, 3) << run.err;
    size_t summaries = 0;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line))
        summaries += nlohmann::json::parse(line)["kind"] == "summary";
    EXPECT_EQ(summaries, 3u);
    // parallel's own --resume skips the jobs its log holds as done: all three.
    const fixture::RunResult again =
        RunShell("parallel --will-cite --resume --joblog \"$2/joblog\" -j 3 \"$1\" --json --shard {}/3 -r \"$2\" ::: 1 2 3",
                 {"sh", kCheck, tree.folder.Get()});
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.status, 0) << again.err;
}

// kivrel-dump takes the same list: its trees in the same order under jobs, in every form, and a
// JSON run over many files that a later one resumes.
TEST(BatchCommand, DumpOverAFolder)
{
    Tree tree;
    for (const char* form : {"--values", "--json", "--json-lines"}) {
        const fixture::RunResult one = RunProgram({kDump, form, "-r", tree.folder.Get()});
        EXPECT_EQ(one.status, 1) << form;  // the damaged sample
        const fixture::RunResult many = RunProgram({kDump, form, "-j", "3", "-r", tree.folder.Get()});
        EXPECT_EQ(many.status, one.status) << form;
        EXPECT_EQ(many.out, one.out) << form;
        if (std::string(form) == "--values") {
            // Headers name each file as a terminal shows it: a byte that is not UTF-8 as \xNN.
            EXPECT_NE(one.out.find("==> " + tree.Path("sub/deeper/\\xff.3ds") + " <=="), std::string::npos);
        }
    }
    const fixture::RunResult json = RunProgram({kDump, "--json-lines", "-r", tree.folder.Get()});
    std::istringstream lines(json.out);
    std::string line, last;
    size_t ends = 0;
    while (std::getline(lines, line)) {
        const nlohmann::json object = nlohmann::json::parse(line);
        if (object.value("kind", "") == "end") {
            ++ends;
            EXPECT_TRUE(object.contains("mtime_ns")) << line;
        }
        last = line;
    }
    EXPECT_EQ(ends, 3u);
    EXPECT_EQ(nlohmann::json::parse(last),
              nlohmann::json::parse(R"({"format_version":1,"kind":"run_summary","files":3,"resumed":0,)"
                                    R"("outcomes":{"damaged":1,"sound":2}})"));
    const std::string log = tree.Path("dump.jsonl");
    {
        std::ofstream out(log, std::ios::binary);
        out << json.out;
    }
    // The log names files in UTF-8, a stray byte as U+FFFD: the file whose name is not UTF-8
    // cannot be told from another there, and is dumped again; the other two are skipped.
    const fixture::RunResult resumed = RunProgram({kDump, "--json-lines", "--resume", log, "-r", tree.folder.Get()});
    EXPECT_EQ(resumed.status, 1);
    ASSERT_GE(resumed.out.size(), 2u);
    const std::string lastResumed = resumed.out.substr(resumed.out.rfind('\n', resumed.out.size() - 2) + 1);
    EXPECT_EQ(lastResumed,
              "{\"format_version\":1,\"kind\":\"run_summary\",\"files\":1,\"resumed\":2,\"outcomes\":{\"damaged\":1}}\n");
    EXPECT_NE(resumed.out.find("deeper/\xEF\xBF\xBD.3ds"), std::string::npos);
}

// kivrel-repair over a folder: each copy under --output-dir at its file's path below the folder,
// made as one run of the file makes it, the report in the files' order under jobs, and no copy
// over a file of the run.
TEST(BatchCommand, RepairIntoAnOutputFolder)
{
    Tree tree;
    ScratchFolder out;
    const std::string dir = out.Path("copies");
    const fixture::RunResult run = RunProgram({kRepair, "-r", "--output-dir", dir, tree.folder.Get()});
    EXPECT_EQ(run.status, 1) << run.err;  // the damaged sample was repaired
    const std::string damaged = tree.Path("sub/deeper/\xff.3ds");
    const std::string copy = dir + "/sub/deeper/\xff.3ds";
    ScratchFolder single;
    ASSERT_EQ(RunProgram({kRepair, "-o", single.Path("one.3ds"), damaged}).status, 1);
    EXPECT_EQ(Read(copy), Read(single.Path("one.3ds")));
    // Sound files get no copy, as for one file; the scene's camera and light get their nodes.
    struct stat st {};
    EXPECT_NE(stat((dir + "/sub/a\nbox.3ds").c_str(), &st), 0);
    EXPECT_EQ(stat((dir + "/b scene.3DS").c_str(), &st), 0);
    EXPECT_NE(run.err.find("==> " + tree.Path("sub/a\\x0abox.3ds") + " <==\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("kivrel-repair: 3 files: 2 repaired, 1 sound\n"), std::string::npos) << run.err;

    // Jobs give the one job's report, and JSON ends with the run's summary.
    const fixture::RunResult one = RunProgram({kRepair, "--json", "-n", "-r", tree.folder.Get()});
    const fixture::RunResult many = RunProgram({kRepair, "--json", "-n", "-j", "3", "-r", tree.folder.Get()});
    EXPECT_EQ(many.out, one.out);
    EXPECT_EQ(many.status, one.status);
    const std::string last = one.out.substr(one.out.rfind('\n', one.out.size() - 2) + 1);
    EXPECT_EQ(last, "{\"format_version\":1,\"kind\":\"run_summary\",\"files\":3,\"resumed\":0,"
                    "\"outcomes\":{\"repaired\":2,\"sound\":1}}\n");

    // A copy's place that is a file of the run is refused, whatever -f says; the input stays.
    const std::string before = Read(damaged);
    const fixture::RunResult over = RunProgram({kRepair, "-f", "-r", "--output-dir", tree.folder.Get(), tree.folder.Get()});
    EXPECT_EQ(over.status, 2);
    EXPECT_NE(over.err.find(": a file of this run: not written over"), std::string::npos) << over.err;
    EXPECT_EQ(Read(damaged), before);
    // One copy's name for many files is refused before anything is read.
    EXPECT_EQ(RunProgram({kRepair, "-o", out.Path("x.3ds"), damaged, damaged}).status, 2);
}

// The workers' records come back in the files' order, whatever each file's output. A worker that
// dies fails the file it died on, with how it ended, and the files it had taken after it (a run
// of neighbours, with many files; none with few), and the other workers do the rest; files no
// worker is left to take fail the same way.
TEST(BatchJobs, OrderAndAWorkerThatDies)
{
    struct Case {
        const char* name;
        size_t files;
        bool onlyThatOne;  // whether only the 8th file kills its worker, or every file from it
    } cases[] = {{"one file of 12 kills its worker", 12, true},
                 {"every file from the 8th of 12 kills its worker", 12, false},
                 {"one file of 2,000 kills its worker", 2000, true},
                 {"every file from the 8th of 2,000 kills its worker", 2000, false}};
    constexpr size_t firstDeath = 7;
    const auto Bytes = [](size_t i) -> size_t { return i == 1001 ? 17000000 : i % 400 == 0 ? 1100000 : 3; };
    for (const Case& c : cases) {
        for (const unsigned jobs : {3u, 8u}) {
            std::vector<std::string> seen;
            std::vector<int> statuses;
            const auto work = [&](size_t i) {
                if (i == firstDeath || (!c.onlyThatOne && i > firstDeath))
                    std::abort();
                // Some files' output is larger than a pipe holds, one's larger than 16 MiB.
                std::printf("file %zu %s\n", i, std::string(Bytes(i), 'x').c_str());
                std::fprintf(stderr, "said %zu\n", i);
                return JobResult{static_cast<int>(i % 2), "extra " + std::to_string(i)};
            };
            const auto emit = [&](size_t i, const JobResult& result, const JobOutput* output) {
                statuses.push_back(result.status);
                // Each file's output whole: its head, its length and its last byte.
                if (output)
                    seen.push_back(std::to_string(i) + ":" + output->out.substr(0, output->out.find(' ', 5)) + "|" +
                                   output->err + "|" + result.extra + "|" + std::to_string(output->out.size()) +
                                   (output->out.empty() ? "" : output->out.substr(output->out.size() - 2)));
            };
            std::string error;
            ASSERT_TRUE(CJobs::Run(c.files, jobs, work, emit, [] {}, error)) << error;
            ASSERT_EQ(seen.size(), c.files) << c.name << ", " << jobs << " jobs";
            const std::string where = std::string(c.name) + ", " + std::to_string(jobs) + " jobs, file ";
            for (size_t i = 0; i < c.files; ++i) {
                const bool died = statuses[i] == 2 && seen[i] == std::to_string(i) + ":|the job ended by signal 6\n||0";
                if (!died) {
                    EXPECT_EQ(statuses[i], static_cast<int>(i % 2)) << where << i;
                    const std::string head = "file " + std::to_string(i) + " ";
                    EXPECT_EQ(seen[i], std::to_string(i) + ":file " + std::to_string(i) + "|said " + std::to_string(i) +
                                           "\n|extra " + std::to_string(i) + "|" +
                                           std::to_string(head.size() + Bytes(i) + 1) + "x\n")
                        << where << i;
                }
                if (i == firstDeath || (!c.onlyThatOne && i > firstDeath)) {
                    EXPECT_TRUE(died) << where << i;
                } else if (died) {
                    // The files lost with the one that killed their worker follow it, a short run.
                    EXPECT_TRUE(c.files > 12 && i > firstDeath && i < firstDeath + 64 && statuses[i - 1] == 2) << where << i;
                }
            }
        }
    }
}

// The check reads a map's folder once for the many files of a run that name maps not there,
// and again as soon as the folder changes, or for another folder.
TEST(BatchJobs, FolderNamesReadAgainOnceTheFolderChanges)
{
    const auto has = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    ScratchFolder folder;
    Copy(kSamples + "box.3ds", folder.Path("a.txt"));
    // A folder unchanged for an hour: its names are kept from one look to the next.
    const timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, folder.Get().c_str(), hourAgo, 0), 0);
    EXPECT_TRUE(has(FolderNames(folder.Get()), "a.txt"));
    EXPECT_TRUE(has(FolderNames(folder.Get()), "a.txt"));
    Copy(kSamples + "box.3ds", folder.Path("B.JPG"));
    EXPECT_TRUE(has(FolderNames(folder.Get()), "B.JPG"));

    ScratchFolder other;
    Copy(kSamples + "box.3ds", other.Path("c.txt"));
    const std::vector<std::string>& names = FolderNames(other.Get());
    EXPECT_TRUE(has(names, "c.txt"));
    EXPECT_FALSE(has(names, "a.txt"));
    // A folder changed a moment ago is read at each look: a change within its clock's step
    // would not show in its time (here the time is set back to what it was).
    Copy(kSamples + "box.3ds", other.Path("d.txt"));
    EXPECT_TRUE(has(FolderNames(other.Get()), "d.txt"));
    struct stat before {};
    ASSERT_EQ(stat(other.Get().c_str(), &before), 0);
    Copy(kSamples + "box.3ds", other.Path("e.txt"));
    const timespec same[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, other.Get().c_str(), same, 0), 0);
    EXPECT_TRUE(has(FolderNames(other.Get()), "e.txt"));
}

TEST(BatchSummary, CountsFromJobsAddUp)
{
    CRunSummary summary;
    summary.AddFile("clean");
    summary.AddFile("with errors");
    summary.AddFile("with errors");
    summary.AddCounts(CRunSummary::Counts({{"face-vertex", 2}, {"structure", 1}}));
    summary.AddCounts("face-vertex 3\n");
    EXPECT_EQ(summary.Text("kivrel-check", "findings"),
              "kivrel-check: 3 files: 1 clean, 2 with errors; findings: face-vertex 5, structure 1");
    EXPECT_EQ(summary.Json(1, "findings"),
              "{\"format_version\":1,\"kind\":\"run_summary\",\"files\":3,\"resumed\":0,\"outcomes\":{\"clean\":1,"
              "\"with errors\":2},\"findings\":{\"face-vertex\":5,\"structure\":1}}");
}

} // namespace
