// Ids restored: a leaf whose body the rule book finds to be a known container's, its id a bit or
// a byte off (unknown-container), gets the container's id back. Like a mended length, the id is
// written into the temporary copy of the input that the weighing walks (the input is never
// written), and the pass starts again on it, so that the walk, the checks and every mend then
// take the container as what it is; the repair says the change where the chunk opens.
#pragma once

#include "check/Finding.h"
#include "platform/core/WinTypes.h"

#include <string>
#include <vector>

struct IdMend {
    LONGLONG offset;   // the chunk's header, in the input
    WORD from;         // its id as stored
    WORD to;           // the container's
    std::string body;  // what its body is: "a face list of 300 faces and a smoothing list" (UTF-8)
};

// The fixes of unknown-container among a pass's findings that are not yet made, by offset, each
// with what its body holds, read from what fd holds from base on (the stream the pass walks).
std::vector<IdMend> NewIdMends(const std::vector<Finding>& fixes, const std::vector<IdMend>& done, int fd,
                               LONGLONG base);

// Writes the ids into fd (the mended copy, whose offsets are the stream's); false with errno.
bool WriteIdMends(int fd, const std::vector<IdMend>& mends);

// Adds mends to done, kept by offset.
void AddIdMends(std::vector<IdMend>& done, const std::vector<IdMend>& mends);
