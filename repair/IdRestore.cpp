/*
 * Turns unknown-container findings into two-byte id changes and reports them. A pass picks the
 * changes not yet made, writes them into the working copy and merges them into the list of those
 * done; the next walk then says each one as its chunk opens. That list must stay sorted by offset,
 * since the walk looks chunks up in it by binary search.
 */
#include "repair/IdRestore.h"

#include "check/Checks.h"
#include "check/LikelyContainer.h"
#include "platform/core/FileStream.h"
#include "reader/BodyReader.h"
#include "reader/ChunkBytes.h"
#include "repair/LengthWeighing.h"
#include "repair/RepairSink.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

std::vector<IdMend> NewIdMends(const std::vector<Finding>& fixes, const std::vector<IdMend>& done, int fd,
                               LONGLONG base)
{
    std::vector<IdMend> mends;
    CFileStream stream;
    // Opened at the first new mend, so a pass without one opens nothing.
    bool open = false;
    for (const Finding& fix : fixes) {
        // The bound is the id to restore, so it must lie in 1 to 0xFFFF to fit a WORD.
        if (fix.check->check != CHECK_UNKNOWN_CONTAINER || !fix.fixed || fix.bound <= 0 || fix.bound > 0xFFFF)
            continue;
        // One mend per offset: a finding that comes back on a later pass does not start yet
        // another.
        const auto made = std::find_if(done.begin(), done.end(), [&](const IdMend& m) { return m.offset == fix.chunkOffset; });
        if (made != done.end())
            continue;
        IdMend mend{fix.chunkOffset, fix.chunkId, static_cast<WORD>(fix.bound), {}};
        // What the body holds, read as the container's, for the report.
        if (!open)
            open = fd >= 0 && OpenInputAt(stream, fd, base);
        BYTE header[HEADER_SIZE];
        // Seek takes a distance from the current position. Where the header cannot be read, the
        // mend is kept with an empty body, and the report names the container instead.
        if (open && stream.Seek(mend.offset - stream.Tell()) && stream.Read(header, HEADER_SIZE) == HEADER_SIZE) {
            CBodyReader body(stream, mend.offset + HEADER_SIZE, mend.offset + ReadLong(header + 2));
            mend.body = ReadAsContainer(mend.to, body).body;
        }
        mends.push_back(std::move(mend));
    }
    return mends;
}

bool WriteIdMends(int fd, const std::vector<IdMend>& mends)
{
    for (const IdMend& mend : mends) {
        // Low byte first: 0x4110 is written as 10 41.
        const BYTE id[2] = {static_cast<BYTE>(mend.to & 0xFF), static_cast<BYTE>(mend.to >> 8)};
        if (pwrite(fd, id, 2, static_cast<off_t>(mend.offset)) != 2)
            return false;
    }
    return true;
}

void AddIdMends(std::vector<IdMend>& done, const std::vector<IdMend>& mends)
{
    done.insert(done.end(), mends.begin(), mends.end());
    std::sort(done.begin(), done.end(), [](const IdMend& a, const IdMend& b) { return a.offset < b.offset; });
}

// An id restored, said where its chunk opens: what was done, then why.
void CRepairSink::SayIdMend(const ChunkFacts& chunk)
{
    const auto at = std::lower_bound(m_idMends->begin(), m_idMends->end(), chunk.offset,
                                     [](const IdMend& mend, LONGLONG offset) { return mend.offset < offset; });
    // Besides the offset, the id the walk read must be the restored one, or nothing is said.
    if (at == m_idMends->end() || at->offset != chunk.offset || at->to != chunk.id)
        return;
    char ids[32];
    std::snprintf(ids, sizeof ids, "id %x restored to %x", at->from, at->to);
    RepairNote note;
    note.check = g_checks[CHECK_UNKNOWN_CONTAINER].id;
    note.offset = chunk.offset;
    // The note carries the id as the input stores it, not the one just walked.
    note.id = at->from;
    note.name = GetReportName(at->from);
    note.action = ids;
    note.reason = at->body.empty() ? "its body is " + std::string(GetReportName(at->to)) + "'s" : "its body is " + at->body;
    note.actionFirst = true;
    Note(note);
    ++m_changes;
    m_report.Add(note);
}
