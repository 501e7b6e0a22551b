// The errors that the rule book finds in a file the repair leaves as it is: none of them has a
// fix (the repair applies every fix there is), and a repair that said "sound" and nothing more
// would hide what readers trip on. Each is said as a warning with its check's id, and the closing
// line names their checks.
#pragma once

#include "platform/core/WinTypes.h"
#include "repair/RepairReport.h"

#include <string>

// Walks what fd (a regular file) holds from base on with the checks, each error a warning of
// report; map file names are looked for in folder. The warnings given, their checks' ids in
// checks ("node-missing, camera-range"), or -1 with errno where the file cannot be read again.
int ReportUnfixedErrors(int fd, LONGLONG base, const std::string& folder, CRepairReport& report, std::string& checks);

// "1 error the repair has no fix for (node-missing)".
std::string UnfixedErrorsText(int count, const std::string& checks);
