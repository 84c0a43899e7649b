#include "ua/api/sdk_impl/default_storage.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_temp_dir.h"

namespace {

TEST(DefaultStorageTest, RoundTripsValuesAndReplacesThemWhole) {
  kiv_test::ScopedTempDir root;
  DefaultStorage storage(root.path());
  ASSERT_EQ(root.path() + "/Kiv_RTC_INFO/", storage.directory());
  EXPECT_EQ("", storage.Get("AVCONF"));
  storage.Set("AVCONF", "{\"a\":1,\n\"b\":\"line\\nbreak\"}\n");
  EXPECT_EQ("{\"a\":1,\n\"b\":\"line\\nbreak\"}\n", storage.Get("AVCONF"));
  storage.Set("AVCONF", "{}");
  EXPECT_EQ("{}", storage.Get("AVCONF"));
  storage.Set("VIDEO_INFO", "");
  EXPECT_EQ("", storage.Get("VIDEO_INFO"));
  // A second storage on the same root reads what the first wrote.
  DefaultStorage again(root.path());
  EXPECT_EQ("{}", again.Get("AVCONF"));
}

TEST(DefaultStorageTest, WritesFilesOwnerOnlyAndLeavesNoTemporaryFile) {
  kiv_test::ScopedTempDir root;
  DefaultStorage storage(root.path());
  storage.Set("LOCAL_CONF", "{\"user_specified_engine_mode\":\"ENGINE_HIGH_QUALITY_MODE\"}");
  struct stat info;
  ASSERT_EQ(0, stat((storage.directory() + "LOCAL_CONF").c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
  // The temporary file of the write was renamed onto the key.
  DIR* dir = opendir(storage.directory().c_str());
  ASSERT_NE(nullptr, dir);
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.' || entry->d_name[1] > '.') names.push_back(entry->d_name);
  }
  closedir(dir);
  EXPECT_EQ(std::vector<std::string>{"LOCAL_CONF"}, names);
}

TEST(DefaultStorageTest, KeysNeverLeaveTheStorageDirectory) {
  kiv_test::ScopedTempDir root;
  root.Write("outside", "secret");
  DefaultStorage storage(root.path());
  struct Case {
    const char* key;
  } cases[] = {{"../outside"}, {".."}, {"."}, {""}, {"a/b"}, {"/etc/passwd"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ("", storage.Get(c.key));
    storage.Set(c.key, "overwritten");
  }
  EXPECT_EQ("secret", root.Read("outside"));
  EXPECT_EQ("", kiv_test::ScopedTempDir::ReadFile(root.path() + "/a/b"));
}

TEST(DefaultStorageTest, GarbageAndOddFilesAreIgnoredWithALogLine) {
  kiv_test::ScopedTempDir root;
  DefaultStorage storage(root.path());
  kiv_test::CapturingLogSink log;
  // A value with a NUL byte is not a stored text.
  std::string garbage("{\"a\":1}\0\xff\xfe", 10);
  {
    FILE* f = fopen((storage.directory() + "AVCONF").c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fwrite(garbage.data(), 1, garbage.size(), f);
    fclose(f);
  }
  EXPECT_EQ("", storage.Get("AVCONF"));
  EXPECT_TRUE(log.Contains("ignored unreadable stored value AVCONF"));
  // A directory under a key name is not a value either.
  ASSERT_EQ(0, mkdir((storage.directory() + "GRAY_CONF").c_str(), 0700));
  EXPECT_EQ("", storage.Get("GRAY_CONF"));
}

TEST(DefaultStorageTest, NoDirectoryMeansNothingIsReadOrWritten) {
  kiv_test::CapturingLogSink log;
  {
    DefaultStorage empty_root("");
    EXPECT_EQ("", empty_root.directory());
    empty_root.Set("AVCONF", "x");
    EXPECT_EQ("", empty_root.Get("AVCONF"));
    // Nothing at "/" nor in the working directory.
    EXPECT_NE(0, access("/Kiv_RTC_INFO/AVCONF", F_OK));
    EXPECT_NE(0, access("AVCONF", F_OK));
  }
  EXPECT_TRUE(log.Contains("dirPath="));
  if (geteuid() == 0) return;  // root writes anywhere: the read-only case needs a user
  kiv_test::ScopedTempDir root;
  ASSERT_EQ(0, chmod(root.path().c_str(), 0500));
  DefaultStorage read_only(root.path());
  EXPECT_EQ("", read_only.directory());
  chmod(root.path().c_str(), 0700);
}

TEST(DefaultStorageTest, ExistingDirectoryIsUsedAsItIs) {
  kiv_test::ScopedTempDir root;
  ASSERT_EQ(0, mkdir((root.path() + "/Kiv_RTC_INFO").c_str(), 0755));
  root.Write("Kiv_RTC_INFO/VIDEO_INFO", "{\"enable_bbr\":1}");
  DefaultStorage storage(root.path());
  EXPECT_EQ("{\"enable_bbr\":1}", storage.Get("VIDEO_INFO"));
}

}  // namespace
