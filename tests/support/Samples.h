// The sample files in samples/, built from the chunk writer so that every byte is our own.
#pragma once

#include "tests/support/ChunkWriter.h"

#include <string>
#include <vector>

namespace fixture {

struct Sample {
    std::string name;  // file name in samples/
    Bytes bytes;
};

// The 58-byte file: a version, and an editor holding an object "Box" whose mesh has one vertex.
Bytes WorkedExample();
// The smallest whole sample: the same 58 bytes.
Bytes SampleBox();
// A small scene: a material with colours and a texture map, a box mesh with mapping, faces,
// material group and smoothing, a spotlight, a camera, and a keyframer node.
Bytes SampleScene();
// The same scene, damaged as exporters and transfers damage files: a face list that claims
// more faces than it holds, a material chunk whose length runs past its block, and the file
// cut off in the keyframer.
Bytes SampleDamaged();

std::vector<Sample> AllSamples();

} // namespace fixture
