#include "viewer/ChunkFindings.h"

#include "check/CheckSink.h"
#include "reader/ChunkReader.h"

#include <algorithm>
#include <new>
#include <system_error>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

class CFindingList final : public CFindingSink {
public:
    explicit CFindingList(std::vector<Finding>& findings) : m_findings(findings) {}
    void AddFinding(const Finding& finding) override { m_findings.push_back(finding); }

private:
    std::vector<Finding>& m_findings;
};

// Where the file's map file names are looked for: beside it.
std::string Folder(std::string_view file)
{
    const size_t slash = file.rfind('/');
    return slash == std::string_view::npos ? std::string(".") : slash == 0 ? std::string("/")
                                                                           : std::string(file.substr(0, slash));
}

} // namespace

CChunkFindings::~CChunkFindings()
{
    if (m_thread.joinable())
        m_thread.join();
}

void CChunkFindings::Start(const CString& path)
{
    if (m_started)
        return;
    m_started = true;
    m_path = path;
#ifdef __GLIBC__
    // A second thread would get a heap of its own, 64 MiB of address space reserved at once: under
    // a ceiling on it (ulimit -v) that is room the window then lacks. One heap serves both.
    mallopt(M_ARENA_MAX, 1);
#endif
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread to be had: the check runs when it is first asked for.
    }
}

void CChunkFindings::Run()
{
    // Out of memory, the tips and the pane go without findings: the window the user has is worth
    // more than the check, and an exception that left the thread would end the program.
    try {
        CFindingList list(m_findings);
        CCheckSink checks(list, Folder(m_path.View()));
        CChunkReader reader;
        reader.Load(m_path, checks);
        std::stable_sort(m_findings.begin(), m_findings.end(),
                         [](const Finding& a, const Finding& b) { return a.chunkOffset < b.chunkOffset; });
    } catch (const std::bad_alloc&) {
        m_findings.clear();
        m_findings.shrink_to_fit();
    }
}

void CChunkFindings::Wait()
{
    if (m_done || !m_started)
        return;
    if (m_thread.joinable())
        m_thread.join();
    else
        Run();
    m_done = true;
}

std::vector<const Finding*> CChunkFindings::At(LONGLONG chunkOffset)
{
    Wait();
    std::vector<const Finding*> found;
    const auto first = std::lower_bound(m_findings.begin(), m_findings.end(), chunkOffset,
                                        [](const Finding& f, LONGLONG at) { return f.chunkOffset < at; });
    const auto last = std::upper_bound(first, m_findings.end(), chunkOffset,
                                       [](LONGLONG at, const Finding& f) { return at < f.chunkOffset; });
    for (auto it = first; it != last; ++it)
        found.push_back(&*it);
    return found;
}
