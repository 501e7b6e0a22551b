// The check's findings on the loaded file, for the tips and the details pane: the rule book runs
// once over the file, on a thread of its own from the end of the load, so that the window is
// not kept waiting for it; the first question about a chunk waits for it if it is not done.
// What is kept is the findings, ordered by the chunk they lie in; nothing per item.
#pragma once

#include "check/Finding.h"
#include "platform/core/String.h"

#include <thread>
#include <vector>

class CChunkFindings {
public:
    CChunkFindings() = default;
    CChunkFindings(const CChunkFindings&) = delete;
    CChunkFindings& operator=(const CChunkFindings&) = delete;
    ~CChunkFindings();

    // Begins checking the file at path (once).
    void Start(const CString& path);
    // The findings in the chunk whose header starts at chunkOffset; Finding::NO_OFFSET for the
    // findings that lie in no chunk. Empty before Start.
    std::vector<const Finding*> At(LONGLONG chunkOffset);

private:
    void Run();
    void Wait();

    CString m_path;
    std::thread m_thread;
    std::vector<Finding> m_findings;  // by chunk offset, then in the order the check made them
    bool m_started = false;
    bool m_done = false;
};
