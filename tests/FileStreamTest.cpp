#include "platform/core/FileStream.h"

#include "tests/support/ChunkWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

using fixture::TempFile;

namespace {

// Every rule holds alike whether the file is mapped or read with system calls.
class FileStream : public testing::TestWithParam<CFileStream::Access> {};

INSTANTIATE_TEST_SUITE_P(Access, FileStream,
                         testing::Values(CFileStream::ACCESS_MAPPED, CFileStream::ACCESS_READ),
                         [](const auto& access) { return access.param == CFileStream::ACCESS_MAPPED ? "Mapped" : "Read"; });

TEST_P(FileStream, ReadsSetTheIndicatorOnlyWhenAskingPastTheEnd)
{
    TempFile file("abcdef");
    CFileStream stream(GetParam());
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

TEST_P(FileStream, SeeksPastTheEndAndBackButNotBeforeTheStart)
{
    TempFile file("abcdef");
    CFileStream stream(GetParam());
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

TEST_P(FileStream, EmptyFileAndZeroByteRead)
{
    TempFile file("");
    CFileStream stream(GetParam());
    ASSERT_TRUE(stream.Open(file.Path().c_str()));
    char c;
    EXPECT_EQ(stream.Read(&c, 0), 0u);
    EXPECT_FALSE(stream.IsEof());
    EXPECT_EQ(stream.Read(&c, 1), 0u);
    EXPECT_TRUE(stream.IsEof());
}

// The stream sees the file through a window of a few megabytes (mapped) or 64 KiB (read):
// reads that straddle a window's edge, or span many windows, get every byte in its place.
TEST_P(FileStream, ReadsAcrossWindows)
{
    std::string bytes(5 * 1024 * 1024 + 123, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    TempFile file(bytes);
    CFileStream stream(GetParam());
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

} // namespace
