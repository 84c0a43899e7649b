/*
 * Checks the sorting of left-over logs on real files: each walk test fills a temporary directory,
 * runs the walk on the calling thread and compares the names and contents left behind. The fixture
 * gives the process's uploader a root path before the first test, because the walk asks that
 * uploader for its size limit.
 */
#include "ua/api/log_impl/log_serialize/log_file_manager.h"

#include <algorithm>
#include <vector>
#include <string>

#include "gtest/gtest.h"
#include "test/support/files_below.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/log_impl/log_serialize/log_file_writer.h"
#include "ua/api/log_impl/log_serialize/log_uploader.h"

namespace {

using kiv_test::ScopedTempDir;

// Both names have 22 characters and this one sorts first, so its ".log" counts as left over beside
// kCurrent.
constexpr char kBase[] = "2021-01-01-00-00-00000";
constexpr char kCurrent[] = "2021-02-02-00-00-00000";

// Lines count from 1; a `session_line_at` outside 1 to `count` leaves the session line out.
std::string Lines(int count, int session_line_at, const std::string& session_line) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text += i == session_line_at ? session_line : "[2021-01-01 00:00:00.000] line " + std::to_string(i);
    text += "\n";
  }
  return text;
}

// The id comes after the last space, where FindSessionIdInLog looks for it.
std::string SessionLine(const std::string& id) {
  return "[2021-01-01 00:00:01.000] [INFO] (kiv_log_impl.cc:1): PAAS_KIVSDK: LogUpLoader: "
         "Kiv_Log_Impl::SetUploadSessionID sessionID = " + id;
}

class LogFileManagerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The manager reads the upload size limit from the process's uploader,
    // whose own log goes here until the program ends.
    static const ScopedTempDir root("kiv_log_manager_root_");
    LogUpLoader::SetInitialRootPath(root.path());
  }
  void Run() { StartFilterUploadLog(dir_, kCurrent, /*synchronous=*/true); }

  ScopedTempDir work_{"kiv_log_manager_"};
  // Declared after work_, whose path it needs, and ends with '/' because the manager joins names
  // to it directly.
  const std::string dir_ = work_.path() + "/";
};

// Every file holds a valid session line, so only its name can keep it from being zipped and
// renamed.
TEST_F(LogFileManagerTest, LeavesTheCurrentLogAndSessionLogsAlone) {
  const std::vector<std::string> names = {
      std::string(kCurrent) + ".log", "VideoConf_2021-01-01-00-00-00000_abc.log",
      // The open log of a later writer in the same directory.
      "2021-02-02-00-00-00001.log",
      "VideoConf_x.log", "LogComponent_2021-01-01-00-00-00000.log",
      std::string(kBase) + ".log.1", std::string(kBase) + ".nosession",
      std::string(kBase) + ".zip"};
  for (const std::string& name : names) work_.Write(name, Lines(3, 2, SessionLine("abc")));
  Run();
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(kiv_test::NamesIn(work_.path()), sorted);
}

TEST_F(LogFileManagerTest, LeftOverLogWithASessionIsZippedAndNamedAfterIt) {
  const std::string text = Lines(400, 200, SessionLine("abc"));
  work_.Write(std::string(kBase) + ".log", text);
  Run();
  const std::string renamed = "VideoConf_" + std::string(kBase) + "_abc.log";
  // Upper case sorts before lower case, so "VideoConf_..." precedes "abc.zip".
  EXPECT_EQ(kiv_test::NamesIn(work_.path()), (std::vector<std::string>{renamed, "abc.zip"}));
  EXPECT_EQ(work_.Read(renamed), text);
  EXPECT_EQ(kiv_test::UnzippedText(work_.File("abc.zip")), text);
}

TEST_F(LogFileManagerTest, LeftOverLogWithoutASessionIsSetAside) {
  // The cases are a session line whose last word is "Return", a session line one past the 1000
  // lines read, and an empty file.
  struct Case {
    std::string text;
  } cases[] = {
      {Lines(10, 5, SessionLine("(null). Return"))},
      {Lines(1200, 1001, SessionLine("late"))},
      {""},
  };
  for (const Case& c : cases) {
    work_.Write(std::string(kBase) + ".log", c.text);
    Run();
    EXPECT_EQ(kiv_test::NamesIn(work_.path()), std::vector<std::string>{std::string(kBase) + ".nosession"});
    EXPECT_EQ(work_.Read(std::string(kBase) + ".nosession"), c.text);
    // Clears the directory so that the next case's expected list again holds one name.
    unlink(work_.File(std::string(kBase) + ".nosession").c_str());
  }
}

TEST_F(LogFileManagerTest, SessionIdIsTheLineLastWord) {
  // Two session lines are present; the first one wins.
  work_.Write("a.log", Lines(5, 3, SessionLine("s-1")) + SessionLine("second") + "\n");
  EXPECT_EQ(FindSessionIdInLog(dir_, "a.log"), "s-1");
  EXPECT_EQ(FindSessionIdInLog(dir_, "missing.log"), "");
}

}  // namespace
