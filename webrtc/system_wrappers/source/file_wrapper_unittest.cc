/*
 * Runs FileWrapper against a temporary file. The fixture creates an empty file with a unique name
 * for each test and unlinks it afterwards. Tests open it by path, and one that changes from
 * writing to reading closes it in between, because a wrapper refuses a second open.
 */
#include "webrtc/system_wrappers/include/file_wrapper.h"

#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

class FileWrapperTest : public ::testing::Test {
 protected:
  FileWrapperTest() {
    char pattern[] = "/tmp/file_wrapper_XXXXXX";
    // mkstemp creates the file and writes its real name into pattern; the descriptor is not needed
    // after that.
    int fd = mkstemp(pattern);
    close(fd);
    path_ = pattern;
  }
  ~FileWrapperTest() override { unlink(path_.c_str()); }

  std::string path_;
  std::unique_ptr<FileWrapper> file_{FileWrapper::Create()};
};

TEST_F(FileWrapperTest, WithoutAFileEveryOperationFails) {
  char buffer[4];
  EXPECT_EQ(-1, file_->Read(buffer, sizeof(buffer)));
  EXPECT_FALSE(file_->Write("abc", 3));
  EXPECT_EQ(-1, file_->Rewind());
  EXPECT_EQ(-1, file_->Flush());
  // A name of exactly kMaxFileNameSize characters is already too long.
  EXPECT_FALSE(file_->OpenFile(std::string(FileWrapper::kMaxFileNameSize, 'a').c_str(), false));
  EXPECT_FALSE(file_->OpenFile("/nonexistent-dir/file", true));
}

TEST_F(FileWrapperTest, WritesThenReadsBack) {
  ASSERT_TRUE(file_->OpenFile(path_.c_str(), false));
  EXPECT_FALSE(file_->OpenFile(path_.c_str(), true));  // The first stays open.
  EXPECT_FALSE(file_->Write(nullptr, 3));
  EXPECT_TRUE(file_->Write("hello", 5));
  EXPECT_EQ(0, file_->Flush());
  file_->CloseFile();

  ASSERT_TRUE(file_->OpenFile(path_.c_str(), true));
  // Zeroed so that the 5 bytes read are followed by a terminator.
  char buffer[16] = {};
  EXPECT_EQ(5, file_->Read(buffer, sizeof(buffer)));
  EXPECT_EQ("hello", std::string(buffer));
  EXPECT_EQ(0, file_->Rewind());
  EXPECT_EQ(2, file_->Read(buffer, 2));
}

TEST_F(FileWrapperTest, SizeLimitRefusesAWriteThatWouldPassItUntilRewound) {
  ASSERT_TRUE(file_->OpenFile(path_.c_str(), false));
  file_->SetMaxFileSize(100);
  const std::string block(60, 'x');
  EXPECT_TRUE(file_->Write(block.data(), 60));
  EXPECT_FALSE(file_->Write(block.data(), 50));
  EXPECT_TRUE(file_->Write(block.data(), 40));  // Exactly at the limit.
  EXPECT_EQ(0, file_->Rewind());
  // Rewinding restarts the count at 0; these 50 bytes overwrite the first ones, so the file stays
  // 100 bytes long.
  EXPECT_TRUE(file_->Write(block.data(), 50));
  file_->CloseFile();
  EXPECT_EQ(100, [&] {
    FILE* f = fopen(path_.c_str(), "rb");
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fclose(f);
    return size;
  }());
}

}  // namespace
}  // namespace webrtc
