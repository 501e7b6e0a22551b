// The files a command runs over: its FILE arguments, the *.3ds files below the folders given with
// -r, and the names in --files-from lists, in that order; then the part of them one shard takes.
// Nothing here opens a 3DS file: a name that cannot be read is the command's to report, in its
// place in the output, as for a FILE argument.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct BatchFile {
    std::string path;      // as given, or the folder's path joined with what lies below it
    std::string relative;  // below the folder it was found in; a FILE's or a listed name's is itself
    bool found = false;    // found below a folder given with -r
};

struct FileListOptions {
    std::vector<std::string> files;       // FILE..., "-" for standard input
    std::vector<std::string> folders;     // -r DIR...
    std::vector<std::string> lists;       // --files-from LIST..., "-" for standard input
    bool nulSeparated = false;            // -0: the lists' names end with a NUL, not a newline
    bool followLinks = false;             // symbolic links below a folder are followed
    unsigned shardIndex = 0;              // --shard I/N: 1 to N; 0 for the whole list
    unsigned shardCount = 0;
};

struct FileList {
    std::vector<BatchFile> files;
    // A folder or a list that could not be read ("DIR: Permission denied"): said on standard
    // error, and the run ends with status 2 once the files it did find are done.
    std::vector<std::string> problems;
    // Whether a list read standard input: a FILE of "-" then finds it read already.
    bool readStandardInput = false;
};

FileList CollectFiles(const FileListOptions& options);

// "I/N" with 1 <= I <= N: true and both set; else false.
bool ParseShard(std::string_view text, unsigned& index, unsigned& count);

// Whether a name ends in .3ds in any letter case.
bool IsSceneFileName(std::string_view name);
