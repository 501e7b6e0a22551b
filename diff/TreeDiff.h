// Two spooled walks compared level by level: each level's siblings read from both spools and
// aligned (Align.h), a matched pair compared on what it holds and descended into only where
// their subtrees' digests differ. No recursion: a stack holds, for each level open, only what
// is left to report there, so that memory grows with the widest level and the nesting.
#pragma once

#include "diff/Change.h"
#include "diff/Record.h"
#include "diff/Spool.h"

#include <functional>
#include <memory>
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

// A level's records in one spool: from first to end, the last at last.
struct LevelSpan {
    uint64_t first;
    uint64_t end;
    uint64_t last;
};

class CTreeDiff {
public:
    using ChangeHandler = std::function<void(const Change&)>;
    // A level matched by position: its path.
    using NoticeHandler = std::function<void(const std::vector<std::string>& path, size_t oldCount, size_t newCount)>;

    CTreeDiff(const SpooledWalk& old, const SpooledWalk& now, const DiffOptions& options);
    ~CTreeDiff();

    // Reports each change in the order of the new file; false when a spool could not be read.
    bool Run(const ChangeHandler& change, const NoticeHandler& notice);

private:
    struct Level;
    // Aligns the records of two levels and opens them for reporting.
    bool OpenLevel(LevelSpan oldSpan, LevelSpan newSpan);
    // The next operation of the innermost level: reported, and descended into where a pair's
    // subtrees differ.
    bool Step(Level& level);
    // A pair of records: what each holds of its own compared, in change.fields.
    void CompareOwn(uint64_t oldAt, const RecordHead& oldHead, uint64_t newAt, const RecordHead& newHead,
                    std::vector<FieldChange>& fields) const;
    // Two meshes' geometry: where one is the other reindexed, or turned or scaled by one
    // transform, that said in fields and true.
    bool CompareGeometry(uint64_t oldAt, uint64_t newAt, std::vector<FieldChange>& fields) const;
    // Hands a change on with its path: the levels open, then its own part. The path is built
    // only here, so that a pair that holds the same costs nothing however deep it lies.
    void Report(Change& change, const ItemSide& shown);

    const SpooledWalk m_old;
    const SpooledWalk m_new;
    DiffOptions m_options;
    const ChangeHandler* m_report = nullptr;
    const NoticeHandler* m_notice = nullptr;
    std::vector<Level> m_levels;
    std::vector<std::string> m_path;  // the part of each pair whose level is open
    std::unique_ptr<CSpoolCursor> m_oldCursor;
    std::unique_ptr<CSpoolCursor> m_newCursor;
};
