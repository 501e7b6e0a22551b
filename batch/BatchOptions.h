// The options of a run over many files, as every command takes them: -r, --follow-links,
// --files-from, -0, -j, --shard and --resume, and what they settle once parsed.
#pragma once

#include "batch/FileList.h"
#include "batch/Jobs.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

class COutputBuffer;

struct BatchOptions {
    FileListOptions list;
    bool recursive = false;
    unsigned jobs = 1;
    std::string shard;
    std::string resume;
    // Whether any of them was given: a run with one FILE and none of them is a run of one file.
    bool Asked() const { return recursive || !list.lists.empty() || jobs != 1 || !shard.empty() || !resume.empty(); }
};

// verb says what the command does to a file ("Check"), resumeFrom what LOG is.
void AddBatchOptions(CLI::App& app, BatchOptions& batch, const std::string& verb, const std::string& resumeFrom);
// After parsing: the shard read, and each FILE put with the files or, with -r when it is a
// folder, with the folders. A usage error's message, or empty.
std::string SettleBatchOptions(BatchOptions& batch, const std::vector<std::string>& files);
bool IsFolder(const std::string& path);
// A worker's output handed on: its standard output into out, its standard error to stderr.
void PassOn(const JobOutput* output, COutputBuffer& out);
