#include "platform/core/FileStream.h"

#include "tests/support/ChunkWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using fixture::TempFile;

namespace {

TEST(FileStream, ReadsSetTheIndicatorOnlyWhenAskingPastTheEnd)
{
    TempFile file("abcdef");
    CFileStream stream;
    ASSERT_TRUE(stream.Open(file.Path().c_str()));
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 6), 6u);  // ends exactly on the last byte
    EXPECT_EQ(std::string(buffer, 6), "abcdef");
    EXPECT_FALSE(stream.IsEof());
    EXPECT_EQ(stream.Tell(), 6);
    EXPECT_EQ(stream.ReadByte(), CFileStream::EOF_BYTE);
    EXPECT_TRUE(stream.IsEof());

    ASSERT_TRUE(stream.Seek(0));  // every seek clears the indicator, even one that goes nowhere
    EXPECT_FALSE(stream.IsEof());
    EXPECT_EQ(stream.ReadByte(), CFileStream::EOF_BYTE);
    ASSERT_TRUE(stream.Seek(-2));
    EXPECT_FALSE(stream.IsEof());
    EXPECT_EQ(stream.Read(buffer, 4), 2u);
    EXPECT_EQ(std::string(buffer, 2), "ef");
    EXPECT_TRUE(stream.IsEof());
    EXPECT_EQ(stream.Tell(), 6);
}

TEST(FileStream, SeeksPastTheEndAndBackButNotBeforeTheStart)
{
    TempFile file("abcdef");
    CFileStream stream;
    ASSERT_TRUE(stream.Open(file.Path().c_str()));
    EXPECT_EQ(stream.ReadByte(), 'a');
    EXPECT_FALSE(stream.IsEof());

    ASSERT_TRUE(stream.Seek(0));
    EXPECT_EQ(stream.Tell(), 1);
    ASSERT_TRUE(stream.Seek(99));
    EXPECT_EQ(stream.Tell(), 100);
    EXPECT_FALSE(stream.IsEof());
    char buffer[6];
    EXPECT_EQ(stream.Read(buffer, 6), 0u);
    EXPECT_TRUE(stream.IsEof());
    EXPECT_EQ(stream.Tell(), 100);

    ASSERT_TRUE(stream.Seek(-97));  // counts from where the last seek left it
    EXPECT_EQ(stream.ReadByte(), 'd');

    EXPECT_FALSE(stream.Seek(-5));
    EXPECT_EQ(stream.Tell(), 4);
    EXPECT_EQ(stream.ReadByte(), 'e');
}

TEST(FileStream, EmptyFileAndZeroByteRead)
{
    TempFile file("");
    CFileStream stream;
    ASSERT_TRUE(stream.Open(file.Path().c_str()));
    char c;
    EXPECT_EQ(stream.Read(&c, 0), 0u);
    EXPECT_FALSE(stream.IsEof());
    EXPECT_EQ(stream.Read(&c, 1), 0u);
    EXPECT_TRUE(stream.IsEof());
}

// The stream sees the file through a window of a few hundred bytes after a jump, growing to a
// few hundred kilobytes as reads go on: reads that straddle a window's edge, or span many
// windows, get every byte in its place.
TEST(FileStream, ReadsAcrossWindows)
{
    std::string bytes(5 * 1024 * 1024 + 123, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    TempFile file(bytes);
    CFileStream stream;
    ASSERT_TRUE(stream.Open(file.Path().c_str()));
    char six[6];
    for (LONGLONG at : {LONGLONG{65536 - 3}, LONGLONG{4 * 1024 * 1024 - 2}, LONGLONG{100}, LONGLONG{4 * 1024 * 1024 + 65536 - 5}}) {
        ASSERT_TRUE(stream.Seek(at - stream.Tell()));
        ASSERT_EQ(stream.Read(six, 6), 6u) << at;
        EXPECT_EQ(std::string(six, 6), bytes.substr(static_cast<size_t>(at), 6)) << at;
        EXPECT_EQ(static_cast<unsigned char>(stream.ReadByte()), static_cast<unsigned char>(bytes[static_cast<size_t>(at) + 6]));
    }
    ASSERT_TRUE(stream.Seek(-stream.Tell()));
    std::string all(bytes.size() + 10, '\0');
    EXPECT_EQ(stream.Read(all.data(), all.size()), bytes.size());
    EXPECT_TRUE(stream.IsEof());
    EXPECT_EQ(all.substr(0, bytes.size()), bytes);

    // Six bytes at a time, as the walk reads headers: the windows grow as the reads go on.
    ASSERT_TRUE(stream.Seek(-stream.Tell()));
    std::string walked;
    BYTE spare[6];
    while (const BYTE* got = stream.ReadInPlace(6, spare))
        walked.append(reinterpret_cast<const char*>(got), 6);
    EXPECT_TRUE(stream.IsEof());
    EXPECT_EQ(stream.Tell(), static_cast<LONGLONG>(bytes.size()));
    EXPECT_EQ(walked, bytes.substr(0, bytes.size() / 6 * 6));
}

// A file's pages out of the page cache, some of them, or all: for the reads after a jump, which
// look at what the cache holds first and ask the system to read ahead where it holds nothing.
class CachedPages {
public:
    static constexpr size_t PAGE = 4096;

    explicit CachedPages(const std::string& path) : m_fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    CachedPages(const CachedPages&) = delete;
    CachedPages& operator=(const CachedPages&) = delete;
    ~CachedPages()
    {
        if (m_fd >= 0)
            close(m_fd);
    }

    // Drops every page; false where the file system keeps them (a tmpfs), so that a test of a
    // cold file cannot be made there.
    bool DropAll()
    {
        fdatasync(m_fd);
        posix_fadvise(m_fd, 0, 0, POSIX_FADV_DONTNEED);
        const std::vector<bool> cached = Cached();
        return !cached.empty() && std::find(cached.begin(), cached.end(), true) == cached.end();
    }
    // Reads the pages whose numbers are given, each alone: a random read fetches nothing more.
    void Fetch(const std::vector<size_t>& pages)
    {
        posix_fadvise(m_fd, 0, 0, POSIX_FADV_RANDOM);
        char byte;
        for (size_t page : pages)
            ASSERT_EQ(pread(m_fd, &byte, 1, static_cast<off_t>(page * PAGE)), 1);
        posix_fadvise(m_fd, 0, 0, POSIX_FADV_NORMAL);
    }
    // Whether each page is in the cache.
    std::vector<bool> Cached() const
    {
        struct stat st;
        if (fstat(m_fd, &st) != 0 || st.st_size == 0)
            return {};
        const size_t size = static_cast<size_t>(st.st_size);
        void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, m_fd, 0);
        if (map == MAP_FAILED)
            return {};
        std::vector<unsigned char> in((size + PAGE - 1) / PAGE);
        const bool known = mincore(map, size, in.data()) == 0;
        munmap(map, size);
        std::vector<bool> cached;
        for (unsigned char page : in)
            cached.push_back(known && (page & 1));
        return known ? cached : std::vector<bool>{};
    }
    // Whether all pages from first to last (numbers) are in the cache, waiting a while for
    // reads the system was asked for and may not have finished.
    bool Arrive(size_t first, size_t last) const
    {
        for (int wait = 0; wait < 500; ++wait) {
            const std::vector<bool> cached = Cached();
            if (last < cached.size() && std::all_of(cached.begin() + static_cast<ptrdiff_t>(first),
                                                    cached.begin() + static_cast<ptrdiff_t>(last) + 1, [](bool c) { return c; }))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    int m_fd;
};

std::string Numbered(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

// A walk of headers: from each place, six bytes, then a jump of step bytes (some back by a few,
// some over a page's edge); every read gets the file's bytes, whatever the cache holds of them.
TEST(FileStream, JumpsReadTheSameBytesWhateverTheCacheHolds)
{
    const std::string bytes = Numbered(3 * 1024 * 1024 + 77);
    struct Case {
        const char* name;
        void (*prepare)(CachedPages&);
    };
    const Case cases[] = {
        {"warm", [](CachedPages&) {}},
        {"cold", [](CachedPages&) {}},  // dropped below, as every case but warm
        {"every third page cached", [](CachedPages& pages) {
             std::vector<size_t> some;
             for (size_t page = 0; page < 768; page += 3)
                 some.push_back(page);
             pages.Fetch(some);
         }},
    };
    for (const Case& c : cases) {
        TempFile file(bytes);
        CachedPages pages(file.Path());
        if (std::string_view(c.name) != "warm" && !pages.DropAll())
            GTEST_SKIP() << "the file system keeps the pages of " << file.Path();
        c.prepare(pages);
        CFileStream stream;
        ASSERT_TRUE(stream.Open(file.Path().c_str()));
        LONGLONG at = 0;
        for (int step = 0; at + 6 <= static_cast<LONGLONG>(bytes.size()); ++step) {
            char six[6];
            ASSERT_TRUE(stream.Seek(at - stream.Tell()));
            ASSERT_EQ(stream.Read(six, 6), 6u) << c.name << " at " << at;
            ASSERT_EQ(std::string(six, 6), bytes.substr(static_cast<size_t>(at), 6)) << c.name << " at " << at;
            // Jumps near each other, one far, a page's edge straddled, a step back.
            const LONGLONG jumps[] = {30001, 4093, 700001, 12, -9, 65536 + 4090, 250000};
            at += jumps[step % 7];
        }
        // And a run of reads long enough to need several windows, from a place a jump reached.
        ASSERT_TRUE(stream.Seek(1000003 - stream.Tell()));
        std::string run(600000, '\0');
        ASSERT_EQ(stream.Read(run.data(), run.size()), run.size()) << c.name;
        EXPECT_EQ(run, bytes.substr(1000003, run.size())) << c.name;
    }
}

// A cold file walked by short jumps, as a scene's headers lie: the system is asked to read on
// ahead of the walk, so that the disk is read in large pieces, not a page per header. Jumps far
// apart ask for nothing: what lies between them is not read. The file's first MiB is in the
// cache, walked by many short jumps first: a walk that finds the file warm still finds where it
// turns cold. Until then the stream looks at one jump in many, and a look may land on a page the
// system read in with a neighbour's (a file system that caches a file in pieces larger than a
// page, as much as the memory free at the moment allows): the cold walk is long enough for
// several looks.
TEST(FileStream, ColdFileIsReadAheadOfShortJumpsOnly)
{
    constexpr LONGLONG MiB = 1024 * 1024;
    const std::string bytes = Numbered(20 * MiB);
    TempFile file(bytes);
    CachedPages pages(file.Path());
    if (!pages.DropAll())
        GTEST_SKIP() << "the file system keeps the pages of " << file.Path();
    const size_t page = CachedPages::PAGE;
    std::vector<size_t> first;
    for (size_t p = 0; p < MiB / page; ++p)
        first.push_back(p);
    pages.Fetch(first);
    CFileStream stream;
    ASSERT_TRUE(stream.Open(file.Path().c_str()));
    const auto walk = [&](LONGLONG from, LONGLONG to, LONGLONG step) {
        char six[6];
        for (LONGLONG at = from; at < to; at += step) {
            ASSERT_TRUE(stream.Seek(at - stream.Tell()));
            ASSERT_EQ(stream.Read(six, 6), 6u);
            ASSERT_EQ(std::string(six, 6), bytes.substr(static_cast<size_t>(at), 6)) << at;
        }
    };
    walk(100, MiB, 10000);                  // warm, a hundred jumps
    walk(2 * MiB + 100, 7 * MiB, 20000);    // short ones, cold
    EXPECT_TRUE(pages.Arrive(7 * MiB / page, (7 * MiB + 64 * 1024) / page))
        << "the pages just past the short jumps are not read ahead";
    // Far jumps, past all that the short ones can have asked for (twice as much each time, from
    // 256 KiB: a little less than 8 MiB by the walk's end): a page read at each, nothing between.
    walk(12 * MiB + 100, 19 * MiB, MiB);
    const std::vector<bool> cached = pages.Cached();
    ASSERT_EQ(cached.size(), bytes.size() / page);
    for (LONGLONG gap = 12 * MiB + 600000; gap < 19 * MiB; gap += MiB)
        EXPECT_FALSE(cached[static_cast<size_t>(gap) / page]) << "read between far jumps at " << gap;
}

// Another program may cut the file short or add to it while it is read. Each of the three ways
// of reading meets the end where the file now ends, and nothing faults.
struct ReadWay {
    const char* name;
    size_t (*read)(CFileStream&, char* out);  // up to 6 bytes
};

const ReadWay g_readWays[] = {
    {"Read", [](CFileStream& stream, char* out) { return stream.Read(out, 6); }},
    {"ReadInPlace",
     [](CFileStream& stream, char* out) -> size_t {
         BYTE spare[6];
         const BYTE* got = stream.ReadInPlace(6, spare);
         if (!got)
             return 0;
         std::memcpy(out, got, 6);
         return 6;
     }},
    {"ReadByte",
     [](CFileStream& stream, char* out) {
         size_t n = 0;
         for (int c; n < 6 && (c = stream.ReadByte()) != CFileStream::EOF_BYTE;)
             out[n++] = static_cast<char>(c);
         return n;
     }},
};

class ChangingFile : public testing::TestWithParam<ReadWay> {
protected:
    // Reads on in steps of six bytes until a step comes short; returns what it got.
    std::string ReadToTheEnd(CFileStream& stream)
    {
        std::string got;
        char six[6];
        for (size_t n; (n = GetParam().read(stream, six)) != 0;) {
            got.append(six, n);
            if (n < 6)
                break;
        }
        return got;
    }
    // How many of the bytes up to the end a walk in steps of six gets: ReadInPlace hands back
    // no short step.
    size_t Seen(size_t end) const { return std::string_view(GetParam().name) == "ReadInPlace" ? end / 6 * 6 : end; }
};

INSTANTIATE_TEST_SUITE_P(Ways, ChangingFile, testing::ValuesIn(g_readWays), [](const auto& way) { return way.param.name; });

std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 13 + i / 509);
    return bytes;
}

TEST_P(ChangingFile, CutAheadOfTheReadsEndsWhereTheFileNowEnds)
{
    const std::string bytes = Pattern(2 * 1024 * 1024);
    TempFile file(bytes);
    CFileStream stream;
    ASSERT_TRUE(stream.Open(file.Path().c_str()));
    char six[6];
    ASSERT_EQ(GetParam().read(stream, six), 6u);

    const size_t cut = 1024 * 1024 + 1;  // not a multiple of 6: the last step comes short
    ASSERT_EQ(truncate(file.Path().c_str(), static_cast<off_t>(cut)), 0);
    EXPECT_EQ(ReadToTheEnd(stream), bytes.substr(6, Seen(cut) - 6));
    EXPECT_TRUE(stream.IsEof());
    EXPECT_EQ(stream.Tell(), static_cast<LONGLONG>(cut));

    ASSERT_TRUE(stream.Seek(-3));  // what is left is read again, and ends in the same place
    EXPECT_EQ(ReadToTheEnd(stream), bytes.substr(cut - 3, Seen(3)));
    EXPECT_TRUE(stream.IsEof());
    EXPECT_EQ(stream.Tell(), static_cast<LONGLONG>(cut));
}

TEST_P(ChangingFile, CutBehindTheReadsEndsAtTheNextRead)
{
    const std::string bytes = Pattern(2 * 1024 * 1024);
    TempFile file(bytes);
    CFileStream stream;
    ASSERT_TRUE(stream.Open(file.Path().c_str()));
    const size_t at = 1024 * 1024;
    ASSERT_TRUE(stream.Seek(at));
    char six[6];
    ASSERT_EQ(GetParam().read(stream, six), 6u);

    ASSERT_EQ(truncate(file.Path().c_str(), 100), 0);
    // Bytes the stream read into its window before the cut may still come; the rest of the
    // file as it was opened does not.
    const std::string got = ReadToTheEnd(stream);
    EXPECT_TRUE(stream.IsEof());
    EXPECT_LT(stream.Tell(), static_cast<LONGLONG>(bytes.size()));
    EXPECT_EQ(got, bytes.substr(at + 6, got.size()));

    ASSERT_TRUE(stream.Seek(94 - stream.Tell()));
    EXPECT_EQ(ReadToTheEnd(stream), bytes.substr(94, 6));
    EXPECT_EQ(stream.Tell(), 100);
    EXPECT_TRUE(stream.IsEof());
}

TEST_P(ChangingFile, GrownFileReadsOnIntoTheNewBytes)
{
    const std::string bytes = Pattern(64 * 1024 + 100);
    TempFile file(bytes.substr(0, 100));
    CFileStream stream;
    ASSERT_TRUE(stream.Open(file.Path().c_str()));
    char six[6];
    ASSERT_EQ(GetParam().read(stream, six), 6u);

    FILE* out = std::fopen(file.Path().c_str(), "ab");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data() + 100, 1, bytes.size() - 100, out), bytes.size() - 100);
    ASSERT_EQ(std::fclose(out), 0);
    EXPECT_EQ(ReadToTheEnd(stream), bytes.substr(6, Seen(bytes.size()) - 6));
    EXPECT_TRUE(stream.IsEof());
    EXPECT_EQ(stream.Tell(), static_cast<LONGLONG>(bytes.size()));
}

// Looking into a file is no use of it: reading it leaves its access time as it was, where the
// file's owner reads it (the system lets no one else ask for that). Set an access time older
// than the modification time, which a read would otherwise bring up to date (relatime).
TEST(FileStream, ReadingLeavesTheAccessTime)
{
    const std::string bytes = Pattern(200000);
    TempFile file(bytes);
    struct stat before;
    ASSERT_EQ(stat(file.Path().c_str(), &before), 0);
    if (before.st_uid != geteuid())
        GTEST_SKIP() << "the test does not own " << file.Path();
    const struct timespec times[2] = {{before.st_mtim.tv_sec - 100000, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.Path().c_str(), times, 0), 0);
    CFileStream stream;
    ASSERT_TRUE(stream.Open(file.Path().c_str()));
    std::string all(bytes.size(), '\0');
    ASSERT_EQ(stream.Read(all.data(), all.size()), bytes.size());
    EXPECT_EQ(all, bytes);
    stream.Close();
    struct stat after;
    ASSERT_EQ(stat(file.Path().c_str(), &after), 0);
    EXPECT_EQ(after.st_atim.tv_sec, times[0].tv_sec);
}

TEST(FileStream, OpensRegularFilesOnly)
{
    char dir[] = "/tmp/kivrel-stream-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string fifo = std::string(dir) + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    CFileStream stream;
    EXPECT_FALSE(stream.Open(dir));
    EXPECT_FALSE(stream.Open(fifo.c_str()));  // and does not wait for a writer
    EXPECT_FALSE(stream.Open((std::string(dir) + "/missing").c_str()));
    EXPECT_FALSE(stream.Open("/dev/zero"));
    EXPECT_FALSE(stream.IsOpen());
    unlink(fifo.c_str());
    rmdir(dir);
}

// The length after a read past the end is the file's, whether that read got bytes up to the
// end or nothing at all from beyond it; a small file read whole by the first window has it too.
TEST(FileStream, LengthAfterReadsPastTheEnd)
{
    const std::string bytes = Pattern(100000);
    TempFile file(bytes);
    CFileStream stream;
    ASSERT_TRUE(stream.Open(file.Path().c_str()));
    ASSERT_TRUE(stream.Seek(1000000));
    char six[6];
    EXPECT_EQ(stream.Read(six, 6), 0u);
    EXPECT_EQ(stream.GetLength(), 100000);
    ASSERT_TRUE(stream.Seek(99998 - stream.Tell()));
    EXPECT_EQ(stream.Read(six, 6), 2u);
    EXPECT_EQ(stream.GetLength(), 100000);

    TempFile small(bytes.substr(0, 58));
    ASSERT_TRUE(stream.Open(small.Path().c_str()));
    EXPECT_EQ(stream.Read(six, 6), 6u);
    EXPECT_EQ(stream.GetLength(), 58);
    EXPECT_EQ(stream.GetSize(), 58);
}

// A pipe fed by a thread: the stream reads it as it comes, forward by reading and dropping,
// and back within what it keeps; what it has dropped reads as the end, without a fault, and a
// later seek forward reads on.
TEST(FileStream, PipeIsReadAsItComes)
{
    const std::string bytes = Pattern(5 * 1024 * 1024 + 77);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::thread writer([&] {
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t wrote = write(ends[1], bytes.data() + done, std::min<size_t>(40000, bytes.size() - done));
            if (wrote <= 0)
                break;
            done += static_cast<size_t>(wrote);
        }
        close(ends[1]);
    });
    CFileStream stream;
    ASSERT_TRUE(stream.OpenDescriptor(ends[0]));
    close(ends[0]);  // the stream reads its own duplicate
    EXPECT_TRUE(stream.IsSequential());
    char six[6];
    const auto readAt = [&](LONGLONG at) {
        EXPECT_TRUE(stream.Seek(at - stream.Tell()));
        EXPECT_EQ(stream.Read(six, 6), 6u) << at;
        EXPECT_EQ(std::string(six, 6), bytes.substr(static_cast<size_t>(at), 6)) << at;
    };
    readAt(0);
    readAt(1);               // five bytes back
    readAt(3 * 1024 * 1024);  // past more than a window's worth, dropped
    readAt(3 * 1024 * 1024 - 5);
    EXPECT_FALSE(stream.HasChanged());

    // A seek forward costs nothing until the length is asked, which reads up to it at least.
    const LONGLONG before = stream.GetLength();
    ASSERT_TRUE(stream.Seek(1000000));
    EXPECT_LT(before, stream.Tell());
    EXPECT_GE(stream.GetLength(), stream.Tell());
    EXPECT_LT(stream.GetLength(), static_cast<LONGLONG>(bytes.size()));

    // Long dropped: nothing, as at the end; the stream goes on from a later position.
    ASSERT_TRUE(stream.Seek(100 - stream.Tell()));
    EXPECT_EQ(stream.Read(six, 6), 0u);
    EXPECT_TRUE(stream.IsEof());
    readAt(4 * 1024 * 1024 + 3);

    // The size reads to the end; what lies near the position can still be read, as the walk
    // reads what follows a root, and what lies further on was dropped.
    EXPECT_EQ(stream.GetSize(), static_cast<LONGLONG>(bytes.size()));
    EXPECT_EQ(stream.GetLength(), static_cast<LONGLONG>(bytes.size()));
    readAt(4 * 1024 * 1024 - 1000);
    readAt(4 * 1024 * 1024 - 250 * 1024);  // a largest window's worth, 256 KiB, is kept behind
    readAt(4 * 1024 * 1024 + 9);
    ASSERT_TRUE(stream.Seek(static_cast<LONGLONG>(bytes.size()) - 3 - stream.Tell()));
    EXPECT_EQ(stream.Read(six, 3), 0u);
    EXPECT_TRUE(stream.IsEof());
    EXPECT_EQ(stream.GetError(), 0);
    writer.join();

    // A walk that seeks past the end of a stream finds the length at the stream's end.
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], "abcdef", 6), 6);
    close(ends[1]);
    ASSERT_TRUE(stream.OpenDescriptor(ends[0]));
    close(ends[0]);
    ASSERT_TRUE(stream.Seek(100));
    EXPECT_EQ(stream.GetLength(), 6);
    EXPECT_EQ(stream.GetSize(), 6);
}

// An endless stream does not keep the size reading: it stops past the limit, says that the
// stream goes on, answers the same again, and reads as ended past what it kept; a stream that
// ends before the limit has its whole size.
TEST(FileStream, SizeOfAnEndlessStreamStopsAtTheLimit)
{
    const int zero = open("/dev/zero", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(zero, 0);
    CFileStream stream;
    ASSERT_TRUE(stream.OpenDescriptor(zero));
    close(zero);
    char six[6] = {1, 1, 1, 1, 1, 1};
    ASSERT_EQ(stream.Read(six, 6), 6u);
    const LONGLONG size = stream.GetSize();
    EXPECT_TRUE(stream.IsSizeAtLeast());
    EXPECT_GE(size, CFileStream::SIZE_READ_LIMIT);
    EXPECT_LT(size, 2 * CFileStream::SIZE_READ_LIMIT);
    EXPECT_EQ(stream.GetSize(), size);
    EXPECT_EQ(stream.Read(six, 6), 6u);  // what lies near the position is kept
    ASSERT_TRUE(stream.Seek(size - stream.Tell()));
    EXPECT_EQ(stream.Read(six, 1), 0u);
    EXPECT_TRUE(stream.IsEof());

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], "abcdef", 6), 6);
    close(ends[1]);
    ASSERT_TRUE(stream.OpenDescriptor(ends[0]));
    close(ends[0]);
    EXPECT_EQ(stream.GetSize(), 6);
    EXPECT_FALSE(stream.IsSizeAtLeast());
}

// When the pipe has nothing ready the stream says so before it waits, once per time it runs dry.
TEST(FileStream, PipeSaysWhenItWouldWait)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], "0123456789", 10), 10);
    struct Waits {
        int fd;
        int count = 0;
    } waits{ends[1]};
    CFileStream stream;
    // The handler feeds the pipe itself, so that the read it comes before does not wait.
    stream.SetWaitHandler([](void* context) {
        Waits& w = *static_cast<Waits*>(context);
        ++w.count;
        EXPECT_EQ(write(w.fd, "abc", 3), 3);
    }, &waits);
    ASSERT_TRUE(stream.OpenDescriptor(ends[0]));
    close(ends[0]);
    char ten[10];
    EXPECT_EQ(stream.Read(ten, 10), 10u);
    EXPECT_EQ(waits.count, 0);
    EXPECT_EQ(stream.ReadByte(), 'a');
    EXPECT_EQ(waits.count, 1);
    EXPECT_EQ(stream.Read(ten, 2), 2u);
    EXPECT_EQ(waits.count, 1);
    close(ends[1]);
    EXPECT_EQ(stream.ReadByte(), CFileStream::EOF_BYTE);  // the end, said by the writer's close
    EXPECT_EQ(waits.count, 1);  // a closed pipe is ready: it has its end to tell
}

// A regular file's descriptor is read from its current offset on, which counts as 0; the
// descriptor itself stays open.
TEST(FileStream, RegularDescriptorIsReadFromItsOffset)
{
    TempFile file("0123456789abcdef");
    const int fd = open(file.Path().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(lseek(fd, 10, SEEK_SET), 10);
    CFileStream stream;
    ASSERT_TRUE(stream.OpenDescriptor(fd));
    EXPECT_FALSE(stream.IsSequential());
    char six[6];
    EXPECT_EQ(stream.Read(six, 6), 6u);
    EXPECT_EQ(std::string(six, 6), "abcdef");
    EXPECT_EQ(stream.GetLength(), 6);
    ASSERT_TRUE(stream.Seek(-6));
    EXPECT_EQ(stream.ReadByte(), 'a');
    stream.Close();
    EXPECT_NE(fcntl(fd, F_GETFD), -1);
    close(fd);

    char dir[] = "/tmp/kivrel-stream-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const int dirFd = open(dir, O_RDONLY | O_DIRECTORY);
    EXPECT_FALSE(stream.OpenDescriptor(dirFd));
    EXPECT_EQ(stream.GetError(), EISDIR);
    close(dirFd);
    EXPECT_FALSE(stream.OpenDescriptor(dirFd));  // closed
    EXPECT_EQ(stream.GetError(), EBADF);
    rmdir(dir);
}

// A read the system refuses gets nothing, as at the end, and GetError says why: a read of
// /proc/self/mem at address 0, which nothing maps, fails with EIO; descriptors open for
// writing only fail with EBADF, as a file and as a pipe.
TEST(FileStream, ReadErrorsAreKept)
{
    CFileStream stream;
    ASSERT_TRUE(stream.Open("/proc/self/mem"));
    EXPECT_EQ(stream.GetError(), 0);
    EXPECT_EQ(stream.ReadByte(), CFileStream::EOF_BYTE);
    EXPECT_TRUE(stream.IsEof());
    EXPECT_EQ(stream.GetError(), EIO);

    TempFile file("abcdef");
    const int writeOnly = open(file.Path().c_str(), O_WRONLY);
    ASSERT_GE(writeOnly, 0);
    ASSERT_TRUE(stream.OpenDescriptor(writeOnly));
    close(writeOnly);
    char six[6];
    EXPECT_EQ(stream.Read(six, 6), 0u);
    EXPECT_EQ(stream.GetError(), EBADF);

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_TRUE(stream.OpenDescriptor(ends[1]));
    EXPECT_TRUE(stream.IsSequential());
    EXPECT_EQ(stream.Read(six, 6), 0u);
    EXPECT_TRUE(stream.IsEof());
    EXPECT_EQ(stream.GetError(), EBADF);
    EXPECT_EQ(stream.GetSize(), 0);  // and the stream has ended: nothing waits
    close(ends[0]);
    close(ends[1]);
}

} // namespace
