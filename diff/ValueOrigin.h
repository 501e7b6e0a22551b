// Where the values of a payload too large to keep come back from. The walk keeps such a payload
// as its digest and where its body lies (a ValueSummary), so that a spool stays a small part of
// its file; a comparison that needs the values has the body decoded again from the file the walk
// read, the stream still open, into a scratch spool of its own, and the tokens must give the
// digest the walk saw, or the file changed in between.
#pragma once

#include "diff/Spool.h"
#include "platform/core/FileStream.h"

#include <cstdint>
#include <string>

// Part of a spool: a payload's values.
struct ValueSpan {
    const CSpool* spool;
    uint64_t at;
    uint64_t length;
};

class CValueOrigin {
public:
    // file: the stream the walk read, one that can seek; it stays open while the origin serves.
    explicit CValueOrigin(CFileStream& file) : m_file(file) {}
    CValueOrigin(const CValueOrigin&) = delete;
    CValueOrigin& operator=(const CValueOrigin&) = delete;

    // The values of the summarised payload at span, decoded again: valid until the call after
    // next (a mesh's vertices and faces are read for its geometry, then each compared). False
    // (and Failed) when they cannot be had as the walk had them.
    bool Expand(const ValueSpan& span, ValueSpan& out);

    // A payload could not be read again as the walk read it, and why.
    bool Failed() const { return !m_reason.empty(); }
    const std::string& FailReason() const { return m_reason; }

private:
    static constexpr uint64_t NONE = UINT64_MAX;
    struct Scratch {
        CSpool spool;
        bool opened = false;
        uint64_t expandedAt = NONE;  // the summary whose values the spool holds
    };
    CFileStream& m_file;
    Scratch m_scratch[2];
    int m_last = 0;  // the scratch spool filled last
    std::string m_reason;
};

// A payload's values, token by token: span itself, or where the walk kept only their summary,
// the values read again through the spool's origin. False where they cannot be had.
bool FullValues(const ValueSpan& span, ValueSpan& out);
