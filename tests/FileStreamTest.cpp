#include "platform/core/FileStream.h"

#include "tests/support/ChunkWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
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

// The stream sees the file through a window of a kilobyte after a jump, growing to a few hundred
// kilobytes as reads go on: reads that straddle a window's edge, or span many windows, get
// every byte in its place.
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
