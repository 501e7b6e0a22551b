// Arbitrary bytes through kivrel-diff: the input's first half is OLD, its second half NEW (a seed
// that holds a file twice gives two copies for the mutations to set apart). Beyond crashes, it
// stops where the comparison breaks its promises: a file holds the same as itself, sameness is
// the same both ways, files the same with their values are the same without them, payloads kept
// as their digests and read again from the file say what they say kept whole, and what the
// printers make of the changes is clean UTF-8 in text and JSON Lines that each parse.
#include "diff/DiffPrinter.h"
#include "diff/Spool.h"
#include "diff/SpoolSink.h"
#include "diff/TreeDiff.h"
#include "diff/ValueOrigin.h"
#include "reader/ChunkReader.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// One of the two files, in memory, opened by its descriptor's path.
class CScratch {
public:
    CScratch() : m_fd(memfd_create("kivrel-diff-fuzz", MFD_CLOEXEC)), m_path("/proc/self/fd/" + std::to_string(m_fd))
    {
        Check(m_fd >= 0);
    }
    const std::string& Hold(const uint8_t* data, size_t size)
    {
        Check(ftruncate(m_fd, 0) == 0);
        for (size_t done = 0; done < size;) {
            const ssize_t wrote = pwrite(m_fd, data + done, size - done, static_cast<off_t>(done));
            Check(wrote > 0);
            done += static_cast<size_t>(wrote);
        }
        return m_path;
    }

private:
    int m_fd;
    std::string m_path;
};

// A file's walk in its spool, and the file open again for the payloads it summarised.
struct Walked {
    CFileStream again;
    CValueOrigin origin{again};
    CSpool spool;
    SpooledWalk walk{};
};

// summarised: every payload kept as its digest.
std::unique_ptr<Walked> Walk(const std::string& path, bool values, bool summarised = false)
{
    auto walked = std::make_unique<Walked>();
    std::string reason;
    Check(walked->spool.Open(reason));
    if (summarised) {
        Check(walked->again.Open(path.c_str()));
        walked->spool.SetOrigin(&walked->origin);
    }
    CSpoolSink sink(walked->spool, values, summarised ? 0 : CSpoolSink::NO_SUMMARIES);
    CChunkReader().Load(path.c_str(), sink);
    Check(sink.OpenError().empty() && sink.ReadError().empty());
    Check(walked->spool.Finish(reason));
    walked->walk = SpooledWalk{&walked->spool, sink.TopEnd(), sink.TopLast()};
    return walked;
}

std::vector<Change> Changes(const Walked& old, const Walked& now, bool values)
{
    DiffOptions options;
    options.values = values;
    std::vector<Change> changes;
    Check(CTreeDiff(old.walk, now.walk, options)
              .Run([&](const Change& change) { changes.push_back(change); },
                   [](const std::vector<std::string>&, size_t, size_t) {}));
    return changes;
}

// UTF-8 as a terminal or a JSON parser takes it: no overlong form, surrogate, or code point past
// U+10FFFF; outside the line breaks no control character (C0, DEL, C1), and no bidirectional
// control that would turn the text around it.
bool IsCleanUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const unsigned c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F)
            return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        unsigned cp;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            const unsigned b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (b & 0x3F);
        }
        const unsigned least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (cp < least || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF || (cp >= 0x80 && cp < 0xA0))
            return false;
        if ((cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E || cp == 0x200F ||
            cp == 0x061C)
            return false;
        i += length;
    }
    return true;
}

std::string Json(const std::vector<Change>& changes)
{
    std::string json;
    CJsonDiffPrinter printer(json, "old.3ds", "new.3ds");
    for (const Change& change : changes)
        printer.AddChange(change);
    return json;
}

// The changes through both printers: the text clean, each JSON line an object that parses, the
// last the summary with the count of changes.
void CheckPrinted(const std::vector<Change>& changes)
{
    std::string text, json;
    CTextDiffPrinter textPrinter(text, "old.3ds", "new.3ds");
    CJsonDiffPrinter jsonPrinter(json, "old.3ds", "new.3ds");
    DiffCounts counts;
    for (const Change& change : changes) {
        counts.Count(change.kind);
        textPrinter.AddChange(change);
        jsonPrinter.AddChange(change);
    }
    textPrinter.End(counts);
    jsonPrinter.End(counts);
    Check(IsCleanUtf8(text));
    Check(IsCleanUtf8(json));
    size_t lines = 0;
    nlohmann::json last;
    for (size_t at = 0; at < json.size();) {
        const size_t end = json.find('\n', at);
        Check(end != std::string::npos);
        last = nlohmann::json::parse(json.begin() + static_cast<std::ptrdiff_t>(at),
                                     json.begin() + static_cast<std::ptrdiff_t>(end), nullptr, false);
        Check(last.is_object());
        ++lines;
        at = end + 1;
    }
    Check(lines == changes.size() + 1);
    Check(last["kind"] == "summary" && last["changes"] == changes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CScratch oldFile, newFile;
    const size_t half = size / 2;
    const std::string& oldPath = oldFile.Hold(data, half);
    const std::string& newPath = newFile.Hold(data + half, size - half);

    const auto oldWalk = Walk(oldPath, true), newWalk = Walk(newPath, true);
    // A second walk of each: a file against itself holds the same.
    Check(Changes(*oldWalk, *Walk(oldPath, true), true).empty());
    Check(Changes(*newWalk, *Walk(newPath, true), true).empty());

    const std::vector<Change> forth = Changes(*oldWalk, *newWalk, true);
    const std::vector<Change> back = Changes(*newWalk, *oldWalk, true);
    Check(forth.empty() == back.empty());
    CheckPrinted(forth);
    const auto oldSummarised = Walk(oldPath, true, true), newSummarised = Walk(newPath, true, true);
    Check(Json(Changes(*oldSummarised, *newSummarised, true)) == Json(forth));
    Check(!oldSummarised->origin.Failed() && !newSummarised->origin.Failed());

    const auto oldPlain = Walk(oldPath, false), newPlain = Walk(newPath, false);
    const std::vector<Change> plain = Changes(*oldPlain, *newPlain, false);
    Check(plain.empty() == Changes(*newPlain, *oldPlain, false).empty());
    Check(!forth.empty() || plain.empty());
    CheckPrinted(plain);
    return 0;
}
