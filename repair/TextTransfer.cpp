#include "repair/TextTransfer.h"

#include "platform/core/FileStream.h"
#include "reader/ChunkBytes.h"
#include "reader/ChunkReader.h"
#include "reader/ChunkSink.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

constexpr size_t BLOCK = 1 << 16;

// The first line of the walk that is not a chunk's or a detail's, if any.
class CFirstFault final : public CChunkSink {
public:
    bool WantsLabels() const override { return false; }
    void AddChunk(int, std::string_view, const ChunkFacts&) override {}
    void AddDetail(int, std::string_view, const PayloadFacts&) override {}
    void AddDiagnostic(int, std::string_view, const DiagnosticFacts& facts) override
    {
        m_cause = facts.cause;
        m_offset = facts.offset;
        m_found = true;
        Refuse(REFUSAL_COPY);
    }
    bool m_found = false;
    DiagnosticCause m_cause = CAUSE_STRUCTURE;
    LONGLONG m_offset = DiagnosticFacts::NO_OFFSET;
};

// The walk's first fault in what fd holds from base on (size bytes); false where it cannot be
// read.
bool FirstFault(int fd, LONGLONG base, LONGLONG size, CFirstFault& fault)
{
    CFileStream stream;
    const off_t was = lseek(fd, 0, SEEK_CUR);
    if (was < 0 || lseek(fd, static_cast<off_t>(base), SEEK_SET) != base)
        return false;
    const bool open = stream.OpenDescriptor(fd);
    lseek(fd, was, SEEK_SET);
    if (!open || stream.GetLength() != size)
        return false;
    CChunkReader().Load(stream, fault);
    return true;
}

bool WalksWhole(int fd, LONGLONG size)
{
    CFirstFault fault;
    return FirstFault(fd, 0, size, fault) && !fault.m_found;
}

// The LF bytes of the file, and the CR LF pairs among them, with where the first of each lies.
struct Counts {
    LONGLONG lf = 0;
    LONGLONG pairs = 0;
    LONGLONG firstLf = -1;
    LONGLONG firstPair = -1;
};

// Stops once more than cap pairs are found: no transfer then.
bool Count(int fd, LONGLONG base, LONGLONG size, LONGLONG cap, Counts& counts)
{
    std::vector<BYTE> block(BLOCK);
    BYTE last = 0;
    for (LONGLONG done = 0; done < size;) {
        const ssize_t got = pread(fd, block.data(), static_cast<size_t>(std::min<LONGLONG>(BLOCK, size - done)),
                                  static_cast<off_t>(base + done));
        if (got <= 0)
            return false;
        const BYTE* bytes = block.data();
        for (const BYTE* lf = bytes; (lf = static_cast<const BYTE*>(std::memchr(lf, '\n', static_cast<size_t>(bytes + got - lf))));
             ++lf) {
            const LONGLONG at = done + (lf - bytes);
            if (counts.firstLf < 0)
                counts.firstLf = at;
            ++counts.lf;
            if ((lf > bytes ? lf[-1] : last) == '\r') {
                if (counts.firstPair < 0)
                    counts.firstPair = at - 1;
                ++counts.pairs;
            }
            if (counts.pairs > cap)
                return false;
        }
        last = bytes[got - 1];
        done += got;
    }
    return true;
}

// Writes the file into copy with the CR before each LF removed; the bytes written, or -1.
LONGLONG Rewrite(int fd, LONGLONG base, LONGLONG size, int copy)
{
    std::vector<BYTE> in(BLOCK), out;
    out.reserve(BLOCK + 1);
    LONGLONG written = 0;
    bool heldCr = false;  // a CR at a block's end, whose LF may come next
    for (LONGLONG done = 0; done < size;) {
        const ssize_t got = pread(fd, in.data(), static_cast<size_t>(std::min<LONGLONG>(BLOCK, size - done)),
                                  static_cast<off_t>(base + done));
        if (got <= 0)
            return -1;
        out.clear();
        for (ssize_t i = 0; i < got; ++i) {
            const BYTE byte = in[static_cast<size_t>(i)];
            if (heldCr && byte != '\n')
                out.push_back('\r');
            heldCr = byte == '\r';
            if (!heldCr)
                out.push_back(byte);
        }
        if (!out.empty() && pwrite(copy, out.data(), out.size(), static_cast<off_t>(written)) != static_cast<ssize_t>(out.size()))
            return -1;
        written += static_cast<LONGLONG>(out.size());
        done += got;
    }
    if (heldCr) {
        const BYTE cr = '\r';
        if (pwrite(copy, &cr, 1, static_cast<off_t>(written)) != 1)
            return -1;
        ++written;
    }
    return written;
}

// The root's length as a file size, or -1 where there is no root.
LONGLONG RootLength(int fd, LONGLONG base, LONGLONG size)
{
    BYTE header[HEADER_SIZE];
    if (size < HEADER_SIZE || pread(fd, header, HEADER_SIZE, static_cast<off_t>(base)) != HEADER_SIZE ||
        ReadWord(header) != 0x4D4D)
        return -1;
    // A wrapped length says nothing here.
    const LONGLONG root = static_cast<uint32_t>(ReadLong(header + 2));
    return root < HEADER_SIZE ? -1 : root;
}

} // namespace

bool MayHaveAddedCr(int fd, LONGLONG base, LONGLONG size)
{
    const LONGLONG root = RootLength(fd, base, size);
    return root >= 0 && root < size;
}

TextTransfer FindAddedCr(int fd, LONGLONG base, LONGLONG size, int copy)
{
    const LONGLONG root = RootLength(fd, base, size);
    Counts counts;
    if (copy < 0 || root < 0 || size <= root || !Count(fd, base, size, size - root, counts) ||
        counts.pairs != size - root)
        return {};
    const LONGLONG written = Rewrite(fd, base, size, copy);
    if (written == root && WalksWhole(copy, written))
        return TextTransfer{TextTransfer::ADDED, counts.pairs, counts.firstPair};
    return {};
}

TextTransfer FindRemovedCr(int fd, LONGLONG base, LONGLONG size, LONGLONG fault)
{
    // Where a transfer took the CR from before each LF, no CR LF pair is left, there are LF
    // bytes enough for the bytes missing, and the walk breaks inside the file after the first of
    // them (where a cut file's walk goes on to its end).
    const LONGLONG root = RootLength(fd, base, size);
    Counts counts;
    if (root < 0 || size >= root || !Count(fd, base, size, 0, counts) || counts.pairs > 0 ||
        counts.lf < root - size || counts.firstLf < 0 || fault <= counts.firstLf)
        return {};
    return TextTransfer{TextTransfer::REMOVED, root - size, counts.firstLf, counts.lf};
}

std::string TransferReason(const TextTransfer& transfer)
{
    const std::string n = std::to_string(transfer.count);
    const bool one = transfer.count == 1;
    if (transfer.kind == TextTransfer::ADDED)
        return "a text-mode transfer: the " + n + (one ? " byte past the root's end is the 1 CR byte put before an LF byte"
                                                       : " bytes past the root's end are the " + n + " CR bytes put before LF bytes") +
               ", and the file without " + (one ? "it" : "them") + " is whole";
    return "likely a text-mode transfer that took a CR from before LF bytes: the root misses " + n +
           (one ? " byte" : " bytes") + ", the file holds " + std::to_string(transfer.lf) +
           " LF bytes and no CR LF pair, and its structure breaks after the first of them; which lost a CR is not known";
}

std::string TransferAction(const TextTransfer& transfer)
{
    if (transfer.count == 1)
        return "the 1 CR byte before an LF byte removed";
    return "the " + std::to_string(transfer.count) + " CR bytes before LF bytes removed";
}
