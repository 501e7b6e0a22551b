// The names in a map's folder, for the search in other letter cases and extensions. They are kept
// from one file to the next: a run over many files of one folder, each naming a map that is not
// there, would otherwise read the whole folder once a file, a time that grows with the square of
// its size.
#pragma once

#include <string>
#include <vector>

// The entries of folder ("" for the current one) but "." and "..", sorted, the first 100,000 the
// folder lists; none when it cannot be read. Read again whenever the folder may have changed
// since, or another folder was asked for.
const std::vector<std::string>& FolderNames(const std::string& folder);
