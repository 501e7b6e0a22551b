// The promises of the repair, checked on any input: the copy reads back whole, repairing it
// changes nothing, every sound chunk of the input is a chunk of the copy with the same bytes and in the
// same order (unless a reported change was made in it or dropped a container holding it), and a
// sound input is copied byte for byte; a text-mode transfer undone leaves the input without the
// CR before each LF, in that one change. The property test and the fuzz target share it.
#pragma once

#include "repair/RepairSink.h"

#include <string>
#include <string_view>

namespace fixture {

// Empty when the repair of bytes keeps every promise, else the first one it breaks.
// The repair's outcome goes to outcome when it is given.
std::string CheckRepair(std::string_view bytes, CRepairSink::Outcome* outcome = nullptr);

// Empty when the checks find no error in a repaired copy but those the repair leaves alone, as
// kivrel-repair(1) lists them: a camera or light without its node, a camera's ranges, a long
// name, the faces of a mesh whose vertex list comes after a face list (nothing to judge their
// corners by when they are copied), and faces, groups or smoothing outside a face list straight
// in a mesh, or floats outside vertices and mapping coordinates. Else the first such finding.
std::string CheckCopyFindings(std::string_view copy);

} // namespace fixture
