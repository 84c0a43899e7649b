#include "ua/api/log_impl/log_component_files.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "gtest/gtest.h"
#include "test/support/scoped_temp_dir.h"

namespace {

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// The local zone for one test.
class ScopedZone {
 public:
  explicit ScopedZone(const char* zone) {
    const char* old = getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedZone() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_;
  std::string old_;
};

TEST(LogComponentFilesTest, UrlEncodeKeepsOnlyUnreservedBytes) {
  struct Case {
    std::string text, encoded;
  } cases[] = {{"a b/c~", "a%20b%2Fc~"},
               {"\xE4", "%E4"},
               {"Az09-._~", "Az09-._~"},
               {"a=b&c+d%", "a%3Db%26c%2Bd%25"},
               {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(UrlEncode(c.text), c.encoded);
}

TEST(LogComponentFilesTest, NamesAndSuffixes) {
  EXPECT_EQ(TimeTextOfLogName("/x/VideoConf_2021-03-04-10-20-30123_abc.log"),
            "2021-03-04-10-20-30123");
  EXPECT_EQ(TimeTextOfLogName("VideoConf_2021_abc.log"), "");
  EXPECT_EQ(TimeTextOfLogName("/x/VideoConf_abc.log"), "");
  EXPECT_EQ(TimeTextOfLogName("/x/a_b_c_d.log"), "b_c");
  EXPECT_TRUE(EndsWith("a.zip", ".zip"));
  EXPECT_FALSE(EndsWith("zip", ".zip"));
  std::string name = MakeLogTimeName();
  EXPECT_EQ(name.size(), 22u);
  EXPECT_EQ(name[4], '-');
  EXPECT_EQ(name[16], '-');
}

TEST(LogComponentFilesTest, UploadDateIsShiftedEightHours) {
  ScopedZone utc("UTC");
  // 2024-05-07 20:00:00 UTC.
  EXPECT_EQ(MakeUploadDateAt(1715112000, 0), "20240508");
  EXPECT_EQ(MakeUploadDateAt(1715112000 - 4 * 3600 - 1, 0), "20240507");
  EXPECT_EQ(MakeUploadDateAt(1715112000, -3600 * 5), "20240507");
}

TEST(LogComponentFilesTest, ListingMatchesPrefixAndExtension) {
  kiv_test::ScopedTempDir dir;
  Touch(dir.File("Event_cache_1.tmp"));
  Touch(dir.File("Event_cache_1.tmp.bak"));
  Touch(dir.File("Other_1.tmp"));
  mkdir(dir.File("Event_cache_dir.tmp").c_str(), 0700);
  std::vector<std::string> names =
      ListDirEntries(dir.path(), "Event_cache_", ".tmp");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Event_cache_1.tmp",
                                             "Event_cache_dir.tmp"}));
  EXPECT_EQ(ListDirEntries(dir.path(), "Event_cache_", "").size(), 3u);
  EXPECT_TRUE(ListDirEntries(dir.File("missing"), "", "").empty());
}

TEST(LogComponentFilesTest, TheEmptyDataDirectoryTouchesNothing) {
  kiv_test::ScopedTempDir dir;
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  mkdir("cache", 0700);
  Touch("cache/Event_cache_1.tmp");
  SetLogComponentDataBaseForTesting("");
  EXPECT_EQ(GetDataDir(), "");
  EXPECT_EQ(GetCacheDir(), "");
  RecoverEventCacheFiles();
  RemoveExpiredComponentLogs();
  EXPECT_FALSE(OpenComponentLogFile());
  EXPECT_TRUE(Exists("cache/Event_cache_1.tmp"));
  EXPECT_FALSE(Exists("Kiv_RTC_Data"));
  ASSERT_EQ(chdir(cwd), 0);
}

TEST(LogComponentFilesTest, AGivenDataDirectoryIsKept) {
  kiv_test::ScopedTempDir dir;
  SetLogComponentDataBaseForTesting(dir.path() + "/");
  std::string data = GetDataDir();
  EXPECT_EQ(data, dir.path() + "/Kiv_RTC_Data/");
  std::string cache = GetCacheDir();
  Touch(cache + "Event_cache_7.tmp");
  Touch(cache + "Event_cache_8.tmp.bak");
  RecoverEventCacheFiles();
  EXPECT_TRUE(Exists(cache + "Event_cache_7"));
  EXPECT_FALSE(Exists(cache + "Event_cache_7.tmp"));
  EXPECT_TRUE(Exists(cache + "Event_cache_8.tmp.bak"));

  Touch(data + "LogComponent_2001-01-01-00-00-00123.log");
  std::string fresh = "LogComponent_" + MakeLogTimeName() + ".log";
  Touch(data + fresh);
  EXPECT_TRUE(IsExpiredComponentLog("LogComponent_2001-01-01-00-00-00.log"));
  EXPECT_FALSE(IsExpiredComponentLog("LogComponent_2001-01-01-00-00-00"));
  EXPECT_FALSE(IsExpiredComponentLog("Other_2001-01-01-00-00-00.log"));
  RemoveExpiredComponentLogs();
  EXPECT_FALSE(Exists(data + "LogComponent_2001-01-01-00-00-00123.log"));
  EXPECT_TRUE(Exists(data + fresh));
  EXPECT_TRUE(OpenComponentLogFile());
  EXPECT_NE(ComponentLogFile(), nullptr);
  SetLogComponentDataBaseForTesting("");
  EXPECT_EQ(ComponentLogFile(), nullptr);
}

}  // namespace
