#include "ua/api/log_impl/log_component/log_file_compressor.h"

#include <minizip/ioapi.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "test/support/forked_child.h"
#include "test/support/scoped_temp_dir.h"

namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// Log-like lines that compress about as real logs do.
std::string LogText(size_t bytes, unsigned seed = 1) {
  std::mt19937 random(seed);
  std::string text;
  for (int line = 0; text.size() < bytes; ++line) {
    text += "[2024-05-07 09:03:12." + std::to_string(line % 1000) +
            "] (rtp_sender.cc:120): packet " + std::to_string(random()) +
            " ssrc " + std::to_string(random() % 100000) + "\n";
  }
  text.resize(bytes);
  return text;
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string Tool(const std::vector<std::string>& argv, int* status = nullptr) {
  kiv_test::ChildProcess tool(argv);
  std::string out = tool.ReadAll(30000);
  int code = tool.Wait(30000);
  if (status) *status = code;
  return out;
}

class LogFileCompressorTest : public ::testing::Test {
 protected:
  int Compress(uint32_t limit = 0) {
    return compressLogFile(log_, "abc", &zip_name_, &zip_path_, limit);
  }
  // The entry byte for byte (through a file: the child's output is read
  // by lines).
  std::string Unpacked() {
    std::string out = dir_.File("unpacked");
    int status = -1;
    Tool({"/bin/sh", "-c",
          "unzip -p '" + zip_path_ + "' abc.log > '" + out + "'"},
         &status);
    EXPECT_EQ(status, 0);
    std::ifstream in(out, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  kiv_test::ScopedTempDir dir_;
  std::string log_ = dir_.File("VideoConf_2024-05-07-09-03-12000_abc.log");
  std::string zip_name_, zip_path_;
};

TEST_F(LogFileCompressorTest, PacksTheWholeLogIntoOneDeflatedEntry) {
  std::string text = LogText(2000000);
  Write(log_, text);
  ASSERT_EQ(Compress(), kCompressOk);
  EXPECT_EQ(zip_name_, "abc.zip");
  EXPECT_EQ(zip_path_, dir_.File("abc.zip"));
  EXPECT_FALSE(Exists(dir_.File("abc.tmp")));
  std::string listing = Tool({"zipinfo", zip_path_});
  EXPECT_NE(listing.find(" defN "), std::string::npos) << listing;
  EXPECT_NE(listing.find(" abc.log\n"), std::string::npos);
  EXPECT_NE(listing.find("1 file, 2000000 bytes uncompressed"),
            std::string::npos);
  int status = -1;
  EXPECT_NE(Tool({"unzip", "-t", zip_path_}, &status)
                .find("No errors detected"),
            std::string::npos);
  EXPECT_EQ(status, 0);
  std::string unpacked = Unpacked();
  EXPECT_EQ(unpacked.size(), text.size());
  EXPECT_TRUE(unpacked == text);
}

TEST_F(LogFileCompressorTest, ALimitCutsTheEntryAtATenthChunk) {
  std::string text = LogText(2000000);
  Write(log_, text);
  ASSERT_EQ(Compress(200000), kCompressOk);
  std::string entry = Unpacked();
  const std::string tail =
      "\nlog file size exceed limited max size 200000 bytes";
  ASSERT_GT(entry.size(), tail.size());
  EXPECT_EQ(entry.substr(entry.size() - tail.size()), tail);
  size_t packed = entry.size() - tail.size();
  EXPECT_EQ(packed % (10 * 16384), 0u);
  EXPECT_LT(packed, text.size());
  EXPECT_TRUE(entry.substr(0, packed) == text.substr(0, packed));
  // The cut came at the first check after the archive passed the limit:
  // one check earlier it had not (minizip keeps up to 64 KiB unwritten).
  struct stat archive;
  ASSERT_TRUE(stat(zip_path_.c_str(), &archive) == 0);
  EXPECT_GT(archive.st_size, 200000);
}

TEST_F(LogFileCompressorTest, ReusesAnArchiveNotOlderThanItsLog) {
  Write(log_, LogText(50000));
  ASSERT_EQ(Compress(), kCompressOk);
  struct stat first;
  ASSERT_EQ(stat(zip_path_.c_str(), &first), 0);
  ASSERT_EQ(Compress(), kCompressOk);
  struct stat second;
  ASSERT_EQ(stat(zip_path_.c_str(), &second), 0);
  EXPECT_EQ(first.st_ino, second.st_ino);
  EXPECT_EQ(first.st_mtim.tv_nsec, second.st_mtim.tv_nsec);

  // The log grew after the archive was made (an upload of the open log,
  // then a kill): the archive is made again with the tail.
  std::string grown = LogText(50000) + "the tail\n";
  Write(log_, grown);
  struct utimbuf later = {first.st_mtime + 5, first.st_mtime + 5};
  ASSERT_EQ(utime(log_.c_str(), &later), 0);
  ASSERT_EQ(Compress(), kCompressOk);
  EXPECT_TRUE(Unpacked() == grown);
}

TEST_F(LogFileCompressorTest, AStaleTemporaryArchiveIsRewritten) {
  std::string text = LogText(40000);
  Write(log_, text);
  Write(dir_.File("abc.tmp"), "left by a killed run");
  ASSERT_EQ(Compress(), kCompressOk);
  EXPECT_FALSE(Exists(dir_.File("abc.tmp")));
  std::string unpacked = Unpacked();
  EXPECT_EQ(unpacked.size(), text.size());
  EXPECT_TRUE(unpacked == text);
}

TEST_F(LogFileCompressorTest, AMissingSourceLeavesNoArchive) {
  EXPECT_EQ(Compress(), kCompressSourceUnreadable);
  EXPECT_FALSE(Exists(dir_.File("abc.tmp")));
  EXPECT_FALSE(Exists(dir_.File("abc.zip")));
}

// minizip's file functions with every write from the n-th on failing, as
// on a full disk.
int g_writes_left = 0;
write_file_func g_real_write = nullptr;
uLong FailingWrite(voidpf opaque, voidpf stream, const void* buf, uLong size) {
  if (g_writes_left-- <= 0) return 0;
  return g_real_write(opaque, stream, buf, size);
}

int CompressWithWrites(const std::string& log, int writes, int* made,
                       std::string* zip_name, std::string* zip_path) {
  zlib_filefunc_def io;
  fill_fopen_filefunc(&io);
  g_real_write = io.zwrite_file;
  io.zwrite_file = FailingWrite;
  g_writes_left = writes;
  int result = compressLogFileWith(log, "abc", zip_name, zip_path, 0, &io);
  *made = writes - g_writes_left;
  return result;
}

TEST_F(LogFileCompressorTest, AFailedWriteFailsTheRunAndLeavesNoArchive) {
  Write(log_, LogText(600000, 3));
  int total = 0;
  ASSERT_EQ(CompressWithWrites(log_, 1 << 30, &total, &zip_name_, &zip_path_),
            kCompressOk);
  ASSERT_EQ(remove(zip_path_.c_str()), 0);
  ASSERT_GT(total, 4);
  struct Case {
    int writes;
    int result;
  } cases[] = {{0, kCompressEntryFailed},        // the entry's header
               {total / 2, kCompressWriteFailed},  // amid the data
               {total - 1, kCompressWriteFailed}};  // the central directory
  for (const Case& c : cases) {
    int made = 0;
#ifdef __SANITIZE_ADDRESS__
    // minizip keeps the entry's central header when writing its local
    // header fails (85 bytes, on a full disk only); not ours to free.
    __lsan::ScopedDisabler minizip_leaks_its_header;
#endif
    EXPECT_EQ(CompressWithWrites(log_, c.writes, &made, &zip_name_, &zip_path_),
              c.result)
        << c.writes << " of " << total;
    EXPECT_FALSE(Exists(dir_.File("abc.tmp"))) << c.writes;
    EXPECT_FALSE(Exists(dir_.File("abc.zip"))) << c.writes;
  }
}

// A full disk for real: a 192 KiB tmpfs in a private mount namespace holds a
// 120 KB log that does not compress, and no room for its archive.
TEST_F(LogFileCompressorTest, AFullDiskLeavesNoArchive) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  std::string small = dir_.File("small");
  ASSERT_EQ(mkdir(small.c_str(), 0700), 0);
  int result = kiv_test::RunInChild([&] {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", small.c_str(), "tmpfs", 0, "size=192k") != 0) {
      return 10;
    }
    std::string log = small + "/VideoConf_2024-05-07-09-03-12000_abc.log";
    std::mt19937 random(9);
    std::string bytes(120000, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    Write(log, bytes);
    std::string zip_name, zip_path;
    int status = compressLogFile(log, "abc", &zip_name, &zip_path, 0);
    if (status != kCompressWriteFailed) return 20 + status;
    if (Exists(small + "/abc.tmp") || Exists(small + "/abc.zip")) return 11;
    return 0;
  });
  EXPECT_EQ(result, 0);
}

}  // namespace
