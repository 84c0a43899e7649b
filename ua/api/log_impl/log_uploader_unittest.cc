#include "ua/api/log_impl/log_uploader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "webrtc/rtc_base/logging.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The uploader is one per process, so its life is told in one test.
TEST(LogUpLoaderTest, RootPathThenLocalFileThenClose) {
  char dir_template[] = "/tmp/log_uploader_test_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir_template));
  const std::string root = std::string(dir_template) + "/nested/Kiv_RTC_Log_Client/";

  EXPECT_EQ(LogUpLoader::kRootNotUsable, LogUpLoader::SetInitialRootPath(""));
  EXPECT_EQ(LogUpLoader::kRootNotUsable,
            LogUpLoader::SetInitialRootPath("/proc/no_such_dir/logs/"));
  // Missing levels are created.
  EXPECT_EQ(0, LogUpLoader::SetInitialRootPath(root));
  struct stat info;
  ASSERT_EQ(0, stat(root.c_str(), &info));
  EXPECT_TRUE(S_ISDIR(info.st_mode));

  LogUpLoader* uploader = LogUpLoader::Instance();
  ASSERT_EQ(uploader, LogUpLoader::Instance());
  const std::string file = uploader->LogFilePath();
  ASSERT_EQ(0u, file.find(root)) << file;
  EXPECT_EQ(LogUpLoader::kRootStoredAfterCreation, LogUpLoader::SetInitialRootPath(root));

  EXPECT_EQ(0, uploader->WriteLog("dir/source.cc", 12, 3, "LinuxServer", "info line"));
  EXPECT_EQ(0, uploader->WriteLog("source.cc", 13, 2, "LinuxServer", "verbose line"));
  EXPECT_EQ(0, uploader->WriteLog("source.cc", 14, 5, "LinuxServer", "error line"));
  RTC_LOG(LS_WARNING) << "a runtime line";
  uploader->Close();
  RTC_LOG(LS_ERROR) << "after close";

  const std::string text = ReadFile(file);
  EXPECT_NE(std::string::npos, text.find("[INFO] (source.cc:12): LinuxServer: info line\n"))
      << text;
  EXPECT_EQ(std::string::npos, text.find("verbose line")) << text;
  EXPECT_NE(std::string::npos, text.find("[ERROR] (source.cc:14): LinuxServer: error line"))
      << text;
  EXPECT_NE(std::string::npos, text.find("a runtime line")) << text;
  EXPECT_EQ(std::string::npos, text.find("after close")) << text;
  EXPECT_EQ('[', text[0]);  // every line starts with its time stamp
  EXPECT_TRUE(uploader->LogFilePath().empty());

  std::string command = std::string("rm -rf ") + dir_template;
  EXPECT_EQ(0, system(command.c_str()));
}

}  // namespace
