// Renders an item tree and its records as text, one line per item: two spaces per level, the
// item's text, and " {offset, size}" when the item has a record. Tests compare whole trees in
// this form.
#pragma once

#include "platform/core/ItemTree.h"
#include "reader/ChunkReader.h"
#include "reader/ChunkRecord.h"

#include <string>
#include <string_view>

namespace fixture {

std::string RenderTree(const CItemTree& tree, const ChunkRecordArray& records);

// Writes the bytes to a file, loads it with CChunkReader and renders the result.
std::string LoadAndRender(std::string_view bytes);

} // namespace fixture
