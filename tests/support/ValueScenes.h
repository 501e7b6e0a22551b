// A scene that holds every kind of payload the decoder knows, for the tests of --values and
// the comparison with lib3ds: materials with every map block, a mirrored mesh, a spotlight, a
// camera with its ranges, and a keyframer with nodes and tracks.
#pragma once

#include "tests/support/ChunkWriter.h"

namespace fixture {

Bytes SceneOfEveryPayload();

} // namespace fixture
