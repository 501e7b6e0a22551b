// Arbitrary bytes through the checks: the walk, the decoder and every check on each input.
// Beyond crashes, it stops on a finding that breaks the checks' promises: a check and a message,
// a message free of control bytes (names are shown escaped), places inside the file, a fix only
// where its rule has one and with the chunk it applies to, and the same findings from a second
// run over the same bytes.
#include "check/CheckSink.h"
#include "fuzz/ScratchFile.h"
#include "reader/ChunkReader.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class CCollect : public CFindingSink {
public:
    void AddFinding(const Finding& finding) override
    {
        lines.push_back(std::string(finding.check->id) + " " + std::to_string(finding.offset) + " " + finding.message);
        findings.push_back(finding);
    }
    std::vector<Finding> findings;
    std::vector<std::string> lines;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = WriteScratchFile(data, size);
    CCollect first, second;
    for (CCollect* collect : {&first, &second}) {
        CCheckSink checks(*collect, "/nonexistent");
        CChunkReader().Load(path.c_str(), checks);
        Check(checks.GetReadError().empty());
    }
    Check(first.lines == second.lines);
    const LONGLONG end = static_cast<LONGLONG>(size);
    for (const Finding& finding : first.findings) {
        Check(finding.check != nullptr && &g_checks[finding.check->check] == finding.check);
        Check(!finding.message.empty());
        for (unsigned char c : finding.message)
            Check(c >= 0x20 && c != 0x7F);
        Check(finding.offset == Finding::NO_OFFSET || (finding.offset >= 0 && finding.offset <= end));
        Check(finding.chunkOffset == Finding::NO_OFFSET || (finding.chunkOffset >= 0 && finding.chunkOffset < end));
        Check(!finding.fixed || (finding.check->fix != nullptr && finding.chunkOffset != Finding::NO_OFFSET));
    }
    return 0;
}
