/*
 * Runs the repair inside the test process, with its input and its copy both held in memfd files.
 * The input bytes become a file that is opened by path, walked as many times as the weighing asks,
 * and written out through a second descriptor. Notes are held back during each pass and reach the
 * report only after the last one. The copy is then read back from its descriptor and returned
 * together with the outcome and the report's text.
 */
#include "tests/support/RepairRun.h"

#include "platform/core/AnsiText.h"
#include "reader/ChunkReader.h"
#include "repair/CopyWriter.h"
#include "repair/LengthWeighing.h"
#include "repair/RepairReport.h"

#include <functional>
#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace fixture {

namespace {

class CKeptReport : public CRepairReport {
public:
    void Add(const RepairNote& note) override
    {
        // Warnings go into m_lines only; changes go into both strings, unescaped here.
        const std::string line = FormatNote(note) + "\n";
        m_lines += line;
        // As kivrel-repair prints it: a name's control bytes escaped, so that one note is one line.
        if (note.kind == RepairNote::WARNING)
            return;
        if (note.utf8)
            m_changes += FormatNote(note);
        else
            AppendDisplayText(m_changes, FormatNote(note));
        m_changes += '\n';
    }
    std::string m_lines;
    std::string m_changes;
};

} // namespace

MemoryFile::MemoryFile(std::string_view bytes) : m_fd(memfd_create("kivrel-test-input", MFD_CLOEXEC))
{
    if (m_fd < 0)
        throw std::runtime_error("no memfd");
    // pwrite may take fewer bytes than asked, so the loop goes on from what was written; empty
    // input writes nothing and leaves an empty file.
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = pwrite(m_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (wrote <= 0)
            throw std::runtime_error("cannot write a memory file");
        done += static_cast<size_t>(wrote);
    }
    // Opening this path gives a new file description with its own offset, so several readers do
    // not disturb one another. It works only in this process and while m_fd is open.
    m_path = "/proc/self/fd/" + std::to_string(m_fd);
}

MemoryFile::~MemoryFile() { close(m_fd); }

std::string RepairInto(std::string_view bytes, CRepairReport& report, const std::function<void(const CRepairSink&)>& done)
{
    MemoryFile file(bytes);
    const int fd = memfd_create("kivrel-repair-test", MFD_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("no memfd");
    {
        CFileStream input;
        input.Open(file.Path().c_str());
        // The lengths weighed as the walk goes, pass after pass, as kivrel-repair weighs them.
        const int in = open(file.Path().c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            throw std::runtime_error("cannot open the input again");
        CLengthWeighing weighing(in, 0);
        CHeldReport held(report, weighing);
        CCopyWriter writer;
        writer.Attach(fd);
        for (;;) {
            // Once a length has been mended, later passes read the weighing's stream instead of
            // the original input.
            CFileStream& walk = weighing.IsMended() ? weighing.GetMendedStream() : input;
            const CLengthWeighing::Pass pass = weighing.Walk(walk, writer, held);
            if (pass == CLengthWeighing::FAILED)
                throw std::runtime_error("cannot weigh the input: " + weighing.GetError());
            if (pass == CLengthWeighing::DONE) {
                held.Release();
                break;
            }
            // Another pass is needed: this one's notes and copied bytes both go, or they would be
            // mixed with those of the next.
            held.Discard();
            writer.Truncate(0);
        }
        close(in);
        // Called while the weighing still exists, as the sink is reached through it; done has to
        // copy what it wants to keep.
        done(weighing.GetSink());
    }
    std::string copy;
    const off_t size = lseek(fd, 0, SEEK_END);
    copy.resize(static_cast<size_t>(size));
    // An empty copy skips the read and is returned as an empty string; a short read counts as a
    // failure.
    if (size > 0 && pread(fd, copy.data(), copy.size(), 0) != size)
        throw std::runtime_error("cannot read the copy back");
    close(fd);
    return copy;
}

RepairRun Repair(std::string_view bytes)
{
    CKeptReport report;
    RepairRun run;
    run.copy = RepairInto(bytes, report, [&run](const CRepairSink& sink) {
        run.outcome = sink.GetOutcome();
        run.failure = sink.GetFailure();
        run.inputHolds = sink.GetInputHoldings();
        run.copyHolds = sink.GetCopyHoldings();
    });
    run.report = report.m_lines;
    run.changes = report.m_changes;
    return run;
}

} // namespace fixture
