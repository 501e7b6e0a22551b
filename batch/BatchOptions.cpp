/*
 * Binds the batch options to the command line, then settles them. AddBatchOptions ties each option
 * to a field of the caller's BatchOptions, which must outlive the parse; SettleBatchOptions needs
 * the parsed values, and PassOn hands on the output jobs captured.
 */
#include "batch/BatchOptions.h"

#include "text/OutputBuffer.h"

#include <cstdio>

#include <sys/stat.h>

void AddBatchOptions(CLI::App& app, BatchOptions& batch, const std::string& verb, const std::string& resumeFrom)
{
    app.add_flag("-r,--recursive", batch.recursive, verb + " every *.3ds file below each FILE that is a folder, by path");
    app.add_flag("--follow-links", batch.list.followLinks, "With -r, follow symbolic links below the folders");
    // A vector option would otherwise go on taking the arguments after LIST, FILEs included.
    app.add_option("--files-from", batch.list.lists, verb + " the files named in LIST, one a line; - reads standard input")
        ->allow_extra_args(false)
        ->type_name("LIST");
    app.add_flag("-0,--null", batch.list.nulSeparated, "The names in --files-from lists end with a NUL, as find -print0 writes them");
    app.add_option("-j,--jobs", batch.jobs, verb + " N files at once (0: one per core), the output in the files' order")
        ->type_name("N")
        ->check(CLI::Range(0u, 4096u));
    app.add_option("--shard", batch.shard, verb + " only the I-th of N equal parts of the file list")->type_name("I/N");
    app.add_option("--resume", batch.resume, "Skip the files that LOG, " + resumeFrom + ", holds unchanged")->type_name("LOG");
}

std::string SettleBatchOptions(BatchOptions& batch, const std::vector<std::string>& files)
{
    // Without --shard the count stays 0, the whole list; 2/4 of 10 files makes CollectFiles keep
    // positions 2 to 4, counted from 0.
    if (!batch.shard.empty() && !ParseShard(batch.shard, batch.list.shardIndex, batch.list.shardCount))
        return "--shard takes I/N with 1 <= I <= N, not '" + batch.shard + "'";
    // A folder without -r, or a name stat fails on, stays with the files.
    for (const std::string& file : files)
        (batch.recursive && file != "-" && IsFolder(file) ? batch.list.folders : batch.list.files).push_back(file);
    return std::string();
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    // stat follows links, so a link to a folder counts as one, whatever --follow-links says.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void PassOn(const JobOutput* output, COutputBuffer& out)
{
    // CJobs::Run passes null when it works in this process, capturing nothing.
    if (!output)
        return;
    // The output goes out in large blocks (and when the jobs wait); what is said on standard
    // error goes after the output before it, so that one stream holding both keeps their order.
    out.Append(output->out);
    if (output->err.empty())
        return;
    out.Flush();
    std::fwrite(output->err.data(), 1, output->err.size(), stderr);
}
