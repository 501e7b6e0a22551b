// Two spooled walks compared level by level: each level's siblings read from both spools and
// aligned (Align.h), a matched pair compared on what it holds and descended into only where
// their subtrees' digests differ. No recursion: a stack holds, for each level open, only what
// is left to report there, so that memory grows with the widest level and the nesting.
#pragma once

#include "diff/Change.h"
#include "diff/Spool.h"

#include <functional>
#include <string>
#include <vector>

struct SpooledWalk {
    const CSpool* spool;
    uint64_t end;   // where the top level's records end
    uint64_t last;  // the top level's last record, RecordHead::NONE for none
};

struct DiffOptions {
    bool values = true;
    double tolerance = 0;  // floats this close are equal
};

class CTreeDiff {
public:
    using ChangeHandler = std::function<void(const Change&)>;
    // A level matched by position: its path.
    using NoticeHandler = std::function<void(const std::vector<std::string>& path, size_t oldCount, size_t newCount)>;

    CTreeDiff(const SpooledWalk& old, const SpooledWalk& now, const DiffOptions& options)
        : m_old(old), m_new(now), m_options(options)
    {
    }

    // Reports each change in the order of the new file; false when a spool could not be read.
    bool Run(const ChangeHandler& change, const NoticeHandler& notice);

private:
    const SpooledWalk m_old;
    const SpooledWalk m_new;
    DiffOptions m_options;
};
