// Weighing a length against its neighbours, before the repair drops what it cuts off. One wrong
// length field (as buggy exporters write them) makes the walk drop a sound subtree: a parent too
// short for a child that is whole, or a child whose length runs past its parent although its own
// children end well inside it. Where a chunk's length disagrees with its neighbourhood, the
// chunks around it are weighed: a chain of headers that tiles its bytes exactly, each chunk of a
// kind its container may hold, is evidence no single wrong field makes by chance.
//
// The walk itself stays as it is (kivrel-dump shows the fault where the structure breaks); the
// weighing is the repair's. It takes the walk's lines in a pass of its own that reads no bodies,
// and at a fault looks ahead in the input through a second stream, a bounded chain of headers.
// A length it mends is written into a temporary copy of the input (the input is never written),
// which the repair then walks; the pass runs again on that copy, a few times at most, since one
// mend can show the next fault. Memory: 24 bytes per open level and the mends found.
#pragma once

#include "platform/core/FileStream.h"

#include <string>
#include <vector>

// A length field the weighing found wrong, and what it set it to.
struct LengthMend {
    LONGLONG offset;  // the chunk's header, in the input
    WORD id;
    LONG from;        // its length as stored
    LONG to;          // as the neighbourhood has it
    int children;     // the sound children that the new length holds
    LONG elements;    // an array's elements that it holds whole (a vertex list's), 0 for none
};

// "length 256 is too small for its 2 sound children" ("for its 12 faces and 2 sound children"),
// the report's reason; its action is "set to 10654".
std::string MendReason(const LengthMend& mend);

// A 3DS root found where the repair drops bytes: after the root's end, or inside a broken body
// (a download restarted and appended).
struct FoundRoot {
    LONGLONG offset;
    LONG length;
};

// Opens stream on what fd (a regular file) holds from offset on, that offset its 0, without
// moving fd's own offset. False with errno.
bool OpenInputAt(CFileStream& stream, int fd, LONGLONG offset);

class CLengthWeighing {
public:
    CLengthWeighing() = default;
    CLengthWeighing(const CLengthWeighing&) = delete;
    CLengthWeighing& operator=(const CLengthWeighing&) = delete;
    ~CLengthWeighing();

    // Weighs what fd (a regular file) holds from base on. False only where the copy of the input
    // with its lengths mended cannot be made; GetError says why.
    bool Weigh(int fd, LONGLONG base);
    // Whether lengths were mended: the repair then walks GetMendedStream.
    bool IsMended() const { return !m_mends.empty(); }
    CFileStream& GetMendedStream() { return m_mended; }
    // The mends, by offset.
    const std::vector<LengthMend>& GetMends() const { return m_mends; }
    // The other roots found, by offset (the first root, at 0, is not among them); offsets are
    // the stream's (from base on).
    const std::vector<FoundRoot>& GetRoots() const { return m_roots; }
    const std::string& GetError() const { return m_error; }

private:
    bool Patch(int from, LONGLONG base, LONGLONG size, const LengthMend& mend);

    std::vector<LengthMend> m_mends;
    std::vector<FoundRoot> m_roots;
    int m_copy = -1;
    CFileStream m_mended;
    std::string m_error;
};
