/*
 * Runs File and the stream helper against real descriptors. The fixture makes a temporary file for
 * each test and only unlinks it afterwards, since closing the descriptor is left to the object
 * under test. Contents are read back through a separate descriptor.
 */
#include "webrtc/rtc_base/file.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace rtc {
namespace {

class FileTest : public testing::Test {
 protected:
  void SetUp() override {
    char path[] = "/tmp/kiv_file_test_XXXXXX";
    // mkstemp replaces the X's in place, so it needs a writable array, and the path is copied only
    // afterwards.
    fd_ = mkstemp(path);
    ASSERT_GE(fd_, 0);
    path_ = path;
  }
  void TearDown() override { unlink(path_.c_str()); }

  std::string Contents() const {
    std::string text;
    int fd = open(path_.c_str(), O_RDONLY);
    char buffer[256];
    ssize_t n;
    // Ends on 0 at the end of the file and on -1 after an error.
    while ((n = read(fd, buffer, sizeof(buffer))) > 0)
      text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
  }

  int fd_ = -1;
  std::string path_;
};

TEST_F(FileTest, WritesSeeksAndCloses) {
  File file(fd_);
  ASSERT_TRUE(file.IsOpen());
  const uint8_t hello[] = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_EQ(5u, file.Write(hello, 5));
  EXPECT_TRUE(file.Seek(1));
  const uint8_t a[] = {'a'};
  // Overwrites the byte at offset 1 and leaves the rest, so "hello" becomes "hallo".
  EXPECT_EQ(1u, file.Write(a, 1));
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.Close());
  EXPECT_EQ("hallo", Contents());
  // The descriptor really is closed.
  EXPECT_EQ(-1, fcntl(fd_, F_GETFD));
}

TEST_F(FileTest, MoveTransfersTheDescriptor) {
  File original(fd_);
  File moved(std::move(original));
  EXPECT_FALSE(original.IsOpen());  // NOLINT(bugprone-use-after-move)
  EXPECT_FALSE(original.Close());
  EXPECT_TRUE(moved.IsOpen());
  File assigned;
  assigned = std::move(moved);
  EXPECT_FALSE(moved.IsOpen());  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(assigned.Close());
}

TEST_F(FileTest, DestructorCloses) {
  { File file(fd_); }
  // fcntl returns -1 for a number that is no longer an open descriptor.
  EXPECT_EQ(-1, fcntl(fd_, F_GETFD));
}

TEST(FileWriteTest, ShortCountWhenTheWriteFails) {
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  close(fds[0]);  // No reader: writing fails with EPIPE.
  // By default SIGPIPE would end the process before write could return its error.
  signal(SIGPIPE, SIG_IGN);
  File file(fds[1]);
  const std::vector<uint8_t> data(100, 1);
  EXPECT_EQ(0u, file.Write(data.data(), data.size()));
  signal(SIGPIPE, SIG_DFL);
}

TEST_F(FileTest, FdopenGivesAWritingStream) {
  FILE* stream = FdopenPlatformFileForWriting(fd_);
  ASSERT_NE(nullptr, stream);
  fputs("stream text", stream);
  // Flushes the buffered text and closes the descriptor with it, so the contents are complete when
  // read.
  fclose(stream);
  EXPECT_EQ("stream text", Contents());
  EXPECT_EQ(nullptr, FdopenPlatformFileForWriting(kInvalidPlatformFileValue));
}

}  // namespace
}  // namespace rtc
