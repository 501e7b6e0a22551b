// The leaf-size rule's fix: a name the body holds no 0 for (a keyframer header's, a map file's,
// an instance's) is read on past the body by readers, into whatever follows it. Where the name
// is the layout's last field, its last byte becomes the 0, and the chunk holds its layout whole;
// where fields follow the name (a keyframer header's animation length), they are not there to
// keep, and the chunk goes.
#include "repair/RepairSink.h"

#include "check/Checks.h"
#include "reader/BodyReader.h"

#include <cstdio>

void CRepairSink::MendLeafName(Open& parent, const ChunkFacts& chunk, CBodyReader& body, const Finding& fix)
{
    const LPCTSTR id = g_checks[CHECK_LEAF_SIZE].id;
    const LONGLONG size = LONGLONG{chunk.size} - HEADER_SIZE;
    if (fix.bound == 0 || size < 1) {
        parent.flags |= LOST_PART;
        Change(chunk.offset, chunk.id, "its name has no 0 before the body's end, and the fields after it are not there",
               "dropped", id);
        return;
    }
    m_out.WriteHeader(chunk.id, chunk.size);
    Copy(body, size - 1);
    const unsigned char zero = 0;
    m_out.Write(&zero, 1);
    char at[32];
    std::snprintf(at, sizeof at, "#%llX", static_cast<unsigned long long>(chunk.offset + chunk.size - 1));
    Change(chunk.offset, chunk.id, "its name has no 0 before the body's end",
           std::string("ended with a 0 at ") + at + ", its last byte given up", id);
}
