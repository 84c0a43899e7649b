#include "ua/api/log_impl/log_component/component_log.h"

#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "gtest/gtest.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/log_impl/log_component_files.h"

namespace {

std::string ComponentLogText(const std::string& data_dir) {
  std::string text;
  for (const std::string& name :
       ListDirEntries(data_dir, "LogComponent_", ".log")) {
    std::ifstream in(data_dir + name);
    std::stringstream s;
    s << in.rdbuf();
    text += s.str();
  }
  return text;
}

TEST(ComponentLogTest, WithoutADataDirectoryNothingIsOpened) {
  SetLogComponentDataBaseForTesting("");
  componentLog("LogComponent", 3, "dropped %d", 1);
  EXPECT_EQ(ComponentLogFile(), nullptr);
}

TEST(ComponentLogTest, WritesLevelThreeLinesOnly) {
  kiv_test::ScopedTempDir dir;
  SetLogComponentDataBaseForTesting(dir.path() + "/");
  componentLog("LogComponent", 0, "level %d", 0);
  EXPECT_EQ(ComponentLogFile(), nullptr);
  componentLog("LogComponent", 3, "create log config failed!");
  componentLog("LogComponent", 3, "%s", std::string(3000, 'y').c_str());
  ASSERT_NE(ComponentLogFile(), nullptr);
  std::string text = ComponentLogText(GetDataDir());
  SetLogComponentDataBaseForTesting("");
  std::regex line(
      "\\[[1-9][0-9]{3}\\\\[1-9][0-9]?\\\\[1-9][0-9]? (0|[1-9][0-9]?)\\."
      "(0|[1-9][0-9]?)\\.(0|[1-9][0-9]?)\\]LogComponent: (.*)");
  std::istringstream lines(text);
  std::string first, second, rest;
  ASSERT_TRUE(std::getline(lines, first));
  ASSERT_TRUE(std::getline(lines, second));
  EXPECT_FALSE(std::getline(lines, rest));
  std::smatch match;
  ASSERT_TRUE(std::regex_match(first, match, line)) << first;
  EXPECT_EQ(match[4].str(), "create log config failed!");
  ASSERT_TRUE(std::regex_match(second, match, line));
  EXPECT_EQ(match[4].str(), std::string(2047, 'y'));
}

}  // namespace
