// The checks of kivrel-check beside the repair. Over the input, first: the findings whose fixes
// the repair applies. Over the repaired copy, as a last pass once it is written: what
// the repair does not mend (a material no block defines, a camera without its node, a map file
// not beside FILE, a face list before its mesh's vertex list) is said in its report as warnings,
// each with its check id and its offset in the copy.
#pragma once

#include "check/Finding.h"
#include "platform/core/FileStream.h"
#include "repair/RepairReport.h"

#include <string>
#include <vector>

// The rule book's findings over the file that stream reads (which it closes) whose fix applies,
// in the order of the chunks they lie in: what the repair mends of what the checks find.
std::vector<Finding> FindFixes(CFileStream& stream);

// Walks the copy that fd holds (a regular file, read from its start) with the checks, each
// finding a warning of report; map file names are looked for in folder. The warnings given, or
// -1 with errno where the copy cannot be read again (out of descriptors).
int ReportCopyFindings(int fd, const std::string& folder, CRepairReport& report);

// The folder of a file as given ("." for a bare name or standard input's "-"), where its map
// files are looked for, as kivrel-check looks for them.
std::string FolderOf(const std::string& file);
