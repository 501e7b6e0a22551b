// The *.3ds files below a folder given with -r, by path. The folders are read by a few threads at
// once: on a tree of small files, reading the folders is most of what a run does before the first
// file is worked on, and the file system serves folders in parallel.
#pragma once

#include "batch/FileList.h"

#include <string>
#include <vector>

// Appends to found every regular *.3ds file below top (in any letter case), by path byte by byte,
// and to problems each folder that could not be read. Symbolic links are followed only with
// followLinks; a folder met twice is walked once.
void WalkFolder(const std::string& top, bool followLinks, std::vector<BatchFile>& found, std::vector<std::string>& problems);
