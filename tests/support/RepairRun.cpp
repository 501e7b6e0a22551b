#include "tests/support/RepairRun.h"

#include "reader/ChunkReader.h"
#include "repair/CopyWriter.h"
#include "repair/RepairReport.h"
#include "tests/support/ChunkWriter.h"

#include <stdexcept>

#include <sys/mman.h>
#include <unistd.h>

namespace fixture {

namespace {

class CKeptReport : public CRepairReport {
public:
    void Add(const RepairNote& note) override { m_lines += FormatNote(note) + "\n"; }
    std::string m_lines;
};

} // namespace

RepairRun Repair(std::string_view bytes)
{
    TempFile file(bytes);
    const int fd = memfd_create("kivrel-repair-test", MFD_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("no memfd");
    CKeptReport report;
    RepairRun run;
    {
        CFileStream input;
        input.Open(file.Path().c_str());
        CCopyWriter writer;
        writer.Attach(fd);
        CRepairSink sink(input, writer, report);
        CChunkReader().Load(file.Path().c_str(), sink);
        run.outcome = sink.GetOutcome();
        run.failure = sink.GetFailure();
    }
    run.report = report.m_lines;
    const off_t size = lseek(fd, 0, SEEK_END);
    run.copy.resize(static_cast<size_t>(size));
    if (size > 0 && pread(fd, run.copy.data(), run.copy.size(), 0) != size)
        throw std::runtime_error("cannot read the copy back");
    close(fd);
    return run;
}

} // namespace fixture
