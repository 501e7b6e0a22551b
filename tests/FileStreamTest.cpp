#include "platform/core/FileStream.h"

#include "tests/support/ChunkWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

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

    ASSERT_TRUE(stream.Seek(-2));  // every seek clears the indicator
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
