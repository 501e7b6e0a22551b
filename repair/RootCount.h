// A second 3DS root after the one the repair copies (two models joined with cat): how many
// objects it holds, from its own walk over its bytes, which the repair's walk never reads.
#pragma once

#include "platform/core/WinTypes.h"

#include <string>

// The EDIT_OBJECT chunks of the root at offset in the regular file path, as far as its walk goes,
// in objects; -1 where there is no file to read there again (standard input). False with errno
// where the file cannot be opened again (out of descriptors).
bool CountRootObjects(const std::string& path, LONGLONG offset, LONGLONG& objects);
