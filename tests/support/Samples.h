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

// The smallest whole file: a version, and a box object whose mesh has one vertex.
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
