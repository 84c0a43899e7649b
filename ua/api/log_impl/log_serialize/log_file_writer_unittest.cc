/*
 * Runs LogFileWriter against a real file system and checks what it leaves there: the file's name,
 * its folder and its text. A writer opens its file when constructed, takes lines through
 * OnLogMessage, hands out a failure through TakeError, and renames the file in CloseAndRename. The
 * fixture makes a temporary folder the working directory, so the relative fallback folder lands
 * there too. The tests built on "/proc" as a root and on a private mount need root and are skipped
 * for other users.
 */
#include "ua/api/log_impl/log_serialize/log_file_writer.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>

#include "gtest/gtest.h"
#include "test/support/forked_child.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/log_impl/log_component_files.h"

namespace {

using kiv_test::ScopedTempDir;

// The search resumes one character after each hit, so overlapping matches count: "aaa" holds "aa"
// twice.
int Count(const std::string& text, const std::string& needle) {
  int count = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++count;
  return count;
}

// struct tm counts years from 1900 and months from 0, so March 2021 is stored as 121 and 2.
time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  struct tm local = {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // -1 lets mktime work out whether daylight saving applies; 0 would move summer times by an hour
  // in zones that have it.
  local.tm_isdst = -1;
  return mktime(&local);
}

// A day is a flat 86400 seconds, so a clock change in between may shift the hour. Callers stay a
// whole day away from the 14-day limit, where that shift cannot matter.
std::string TimeNameDaysAgo(int days) {
  return MakeLogTimeNameAt(time(nullptr) - days * 86400, 0);
}

// Runs the test in a fresh working directory: the fallback directory
// "Kiv_RTC_Log/" is relative to it.
class LogFileWriterTest : public ::testing::Test {
 protected:
  // The old directory is kept because the working directory belongs to the whole test process.
  // TearDown goes back to it before work_ is destroyed, so later tests do not start in a removed
  // folder.
  void SetUp() override {
    ASSERT_NE(getcwd(previous_dir_, sizeof(previous_dir_)), nullptr);
    ASSERT_EQ(chdir(work_.path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(previous_dir_), 0); }

  ScopedTempDir work_{"kiv_log_writer_"};
  char previous_dir_[4096];
};

TEST_F(LogFileWriterTest, TimeNameIsLocalTimeAndThreeDigitsOfMilliseconds) {
  EXPECT_EQ(MakeLogTimeNameAt(LocalTime(2021, 3, 4, 10, 20, 30), 123), "2021-03-04-10-20-30123");
  // Milliseconds are padded to three digits and follow the seconds with no separator: 30 s and 7
  // ms give "30007". That is why the pattern below ends in five digits.
  EXPECT_EQ(MakeLogTimeNameAt(LocalTime(2021, 3, 4, 10, 20, 30), 7), "2021-03-04-10-20-30007");
  LogFileWriter writer(work_.path());
  EXPECT_TRUE(std::regex_match(writer.file_name(),
                               std::regex(R"(\d{4}-\d\d-\d\d-\d\d-\d\d-\d{5}\.log)")))
      << writer.file_name();
}

TEST_F(LogFileWriterTest, ResolvesItsDirectory) {
  const std::string dir = work_.File("logs");
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  // A missing slash is added and an existing one is not doubled. An empty root, or one with two
  // levels missing, gives the relative fallback.
  struct Case {
    std::string root;
    std::string expected;
  } cases[] = {
      {dir, dir + "/"},
      {dir + "/", dir + "/"},
      {"", "Kiv_RTC_Log/"},
      {work_.File("missing/deeper"), "Kiv_RTC_Log/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveLogDir(c.root), c.expected) << c.root;
    LogFileWriter writer(c.root);
    EXPECT_EQ(writer.directory(), c.expected) << c.root;
    // Falling back to another folder is not a failure as long as the file could be made there.
    EXPECT_EQ(writer.status(), 0);
    EXPECT_TRUE(IsRegularFile(writer.directory() + writer.file_name()));
  }
}

TEST_F(LogFileWriterTest, DeletedFileIsMadeAgainAtTheNextLineAtMost21Times) {
  LogFileWriter writer(work_.path());
  const std::string path = writer.directory() + writer.file_name();
  writer.OnLogMessage("first line\n");
  ASSERT_EQ(unlink(path.c_str()), 0);
  // This line goes into the unlinked file and is lost with it. The writer then finds the path
  // gone, makes the file again and writes its notice there, so the new text starts with the
  // notice.
  writer.OnLogMessage("line after the deletion\n");
  writer.OnLogMessage("second line after it\n");
  const std::string text = ScopedTempDir::ReadFile(path);
  EXPECT_EQ(text, "Log message error, retry with path: " + path +
                      ", retry time: 1second line after it\n");
  for (int i = 0; i < 30; ++i) {
    unlink(path.c_str());
    writer.OnLogMessage("line " + std::to_string(i) + "\n");
  }
  writer.OnLogMessage("last\n");
  // The 21st re-open is the last: later lines went to the unlinked file.
  EXPECT_FALSE(IsRegularFile(path));
  EXPECT_EQ(writer.status(), 0);
}

// As root, "/proc" passes the writability check but takes no file: the
// writer falls back to "Kiv_RTC_Log/" and re-opens on every line.
TEST_F(LogFileWriterTest, UncreatableFileReopensOnEveryLineUntilTheCountPasses20) {
  if (getuid() != 0) GTEST_SKIP() << "needs root";
  LogFileWriter writer("/proc");
  EXPECT_EQ(writer.status(), LogFileWriter::kFileNotCreated);
  EXPECT_EQ(writer.directory(), "Kiv_RTC_Log/");
  for (int i = 0; i < 25; ++i) writer.OnLogMessage("line " + std::to_string(i) + "\n");
  const std::string text = ScopedTempDir::ReadFile("Kiv_RTC_Log/" + writer.file_name());
  EXPECT_EQ(Count(text, "Log message error, retry with path: Kiv_RTC_Log/"), 21) << text;
  // The notice ends without a newline, so the next line continues it.
  EXPECT_NE(text.find("retry time: 21line 21\n"), std::string::npos) << text;
  EXPECT_NE(text.find("line 24\n"), std::string::npos);
  int code = 0;
  std::string status_text;
  // The first call hands out the failure and clears it, so the second one gets 0 and an empty
  // text. The text names the path that failed, not the fallback in use.
  writer.TakeError(&code, &status_text);
  EXPECT_EQ(code, LogFileWriter::kFileNotCreated);
  EXPECT_EQ(status_text.find("Create log file failed with path: /proc/"), 0u) << status_text;
  writer.TakeError(&code, &status_text);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(status_text, "");
}

TEST_F(LogFileWriterTest, CleanUpRemovesOnlyExpiredLogs) {
  const time_t now = time(nullptr);
  const std::string old_name = TimeNameDaysAgo(15);
  const std::string recent_name = TimeNameDaysAgo(13);
  // Age is read from the time in the name, not from the file's own timestamps: all these files are
  // written just now, yet those named 15 days back must go.
  struct Case {
    std::string name;
    bool expired;
  } cases[] = {
      {old_name + ".nosession", true},
      {old_name + ".log.upload", true},
      {"VideoConf_" + old_name + "_abc.log", true},
      {"VideoConf_" + old_name + "_abc.upload", true},
      {recent_name + ".nosession", false},
      {"VideoConf_" + recent_name + "_abc.log", false},
      {old_name + ".zip", false},
      {"abc.zip", false},
      {"VideoConf_abc.log", false},
      // Not named as logs: a user's files in a directory given to the writer.
      {"notes.txt", false},
      {"core.dump", false},
      {"VideoConf_notatime_abc.log", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsExpiredLog(14, c.name, now), c.expired) << c.name;
    work_.Write(c.name, "x");
  }
  // The constructor does the clean-up, so the files have to exist before this line.
  LogFileWriter writer(work_.path());
  for (const Case& c : cases) EXPECT_EQ(IsRegularFile(work_.File(c.name)), !c.expired) << c.name;
}

TEST_F(LogFileWriterTest, ClosedNamesCarryTheSessionTheServerTimeAndTheDestroyMark) {
  {
    LogFileWriter writer(work_.path());
    const std::string open_name = writer.file_name();
    writer.OnLogMessage("a line\n");
    ASSERT_TRUE(writer.CloseAndRename("sid1", false));
    // Cutting four characters drops ".log" from the open name.
    EXPECT_EQ(writer.file_name(), "VideoConf_" + open_name.substr(0, open_name.size() - 4) +
                                      "_sid1.log");
    EXPECT_EQ(work_.Read(writer.file_name()), "a line\n");
  }
  {
    LogFileWriter writer(work_.path());
    writer.SetNtpOffset(3600);
    // Taken before the close, so the name may be slightly later; the tolerance of 2 seconds below
    // covers that.
    const time_t closed = time(nullptr);
    ASSERT_TRUE(writer.CloseAndRename("sid2", false));
    const std::string name = writer.file_name();
    ASSERT_EQ(name.find("VideoConf_"), 0u);
    const std::string time_text = TimeTextOfLogName("/" + name);
    struct tm local = {};
    ASSERT_NE(strptime(time_text.c_str(), "%Y-%m-%d-%H-%M-%S", &local), nullptr) << name;
    // The parsed text says nothing of daylight saving, so mktime has to find it out.
    local.tm_isdst = -1;
    EXPECT_NEAR(static_cast<double>(mktime(&local)), static_cast<double>(closed + 3600), 2.0)
        << name;
  }
  {
    LogFileWriter writer(work_.path());
    const std::string open_name = writer.file_name();
    ASSERT_TRUE(writer.CloseAndRename("sid3", true));
    EXPECT_TRUE(IsRegularFile(work_.File("VideoConf_" +
                                         open_name.substr(0, open_name.size() - 4) +
                                         "_sid3(destroy).log")));
  }
}

TEST_F(LogFileWriterTest, ChangeDirMovesTheWritingOrKeepsTheCurrentFile) {
  LogFileWriter writer(work_.path());
  const std::string first = writer.directory() + writer.file_name();
  // An unusable path falls back to "Kiv_RTC_Log/" of the working
  // directory; where that cannot be made either, the writer stays.
  ASSERT_EQ(chdir("/proc"), 0);
  // With "/proc" as the working directory the relative fallback cannot be made either, which is
  // what brings out this status.
  EXPECT_EQ(writer.ChangeDir("/proc/no_such_dir/deeper"), LogFileWriter::kMoveNoDirectory);
  ASSERT_EQ(chdir(work_.path().c_str()), 0);
  writer.OnLogMessage("still here\n");
  // A status other than 0 re-opens the file at every line, with its notice.
  EXPECT_EQ(ScopedTempDir::ReadFile(first).find("still here\nLog message error, retry with path: " +
                                                first + ", retry time: 1"),
            0u);
  int code;
  std::string text;
  writer.TakeError(&code, &text);
  EXPECT_EQ(code, LogFileWriter::kMoveNoDirectory);
  EXPECT_EQ(text, "Create log dir failed with path: /proc/no_such_dir/deeper");

  const std::string moved_dir = work_.File("moved");
  ASSERT_EQ(mkdir(moved_dir.c_str(), 0755), 0);
  EXPECT_EQ(writer.ChangeDir(moved_dir), 0);
  writer.OnLogMessage("moved line\n");
  // The file holds this line alone: the status is 0 again after TakeError and the successful move,
  // so no notice is added.
  EXPECT_EQ(ScopedTempDir::ReadFile(moved_dir + "/" + writer.file_name()), "moved line\n");
  EXPECT_EQ(ScopedTempDir::ReadFile(first).find("moved line"), std::string::npos);
}

// A full disk for a moment costs only the lines written while it was full,
// also once the re-opens are spent.
TEST_F(LogFileWriterTest, LinesResumeAfterAFullDiskIsEmptied) {
  if (getuid() != 0) GTEST_SKIP() << "needs root for a private mount namespace";
  const std::string small = work_.File("small");
  ASSERT_EQ(mkdir(small.c_str(), 0700), 0);
  // The mount is made in a child process, so it does not outlive the child or show up in the other
  // tests. Codes 10 to 13 tell which step failed.
  const int result = kiv_test::RunInChild([&] {
    // Mounts are made private before the tmpfs is added; otherwise it could spread back to the
    // parent's namespace where "/" is shared.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
      return 10;
    }
    LogFileWriter writer(small);
    if (writer.status() != 0) return 11;
    const std::string filler = small + "/filler";
    {
      std::ofstream fill(filler, std::ios::binary);
      const std::string block(4096, 'f');
      // Without the flush a block could sit in the stream's buffer and the full disk would go
      // unnoticed.
      while (fill.write(block.data(), block.size()) && fill.flush()) {
      }
    }
    const std::string line(512, 'x');
    // 40 lines of 513 bytes are 20520 bytes, more than five 4096-byte blocks, and 40 is well above
    // the 21 re-opens.
    for (int i = 0; i < 40; ++i) writer.OnLogMessage(line + "\n");
    if (unlink(filler.c_str()) != 0) return 12;
    writer.OnLogMessage("line after the disk has room again\n");
    const std::string text =
        ScopedTempDir::ReadFile(writer.directory() + writer.file_name());
    return text.find("line after the disk has room again\n") != std::string::npos ? 0 : 13;
  });
  EXPECT_EQ(result, 0);
}

}  // namespace
