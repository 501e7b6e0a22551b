// The reader's entry point for the window, apart from the walk, so that the commands, which
// include the reader, get nothing of the item tree with it.
#include "reader/ChunkReader.h"
#include "reader/TreeSink.h"

void CChunkReader::Load(LPCTSTR path, CItemTree& tree, ChunkRecordArray& records)
{
    CTreeSink sink(tree, records);
    Load(path, sink);
}
