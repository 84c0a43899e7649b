#include "ua/base/http_utils.h"

#include <sys/stat.h>
#include <unistd.h>

#include "gtest/gtest.h"
#include "test/support/test_ca.h"

namespace {

TEST(BuildQueryString, OrdersKeysAndEscapesValues) {
  struct Case {
    std::map<std::string, std::string> parameters;
    std::string expected;
  } cases[] = {
      {{}, "/a"},
      {{{"b", "2"}, {"a", "1"}}, "/a?a=1&b=2"},
      {{{"q", "x&y=z"}, {"s p", "é"}}, "/a?q=x%26y%3Dz&s%20p=%C3%A9"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, BuildQueryString("/a", c.parameters));
}

TEST(RandomStrings, HaveTheAskedLengthAndAlphabet) {
  EXPECT_EQ("", CreateRandomIdString(0x1234, 0, "seed"));
  EXPECT_EQ("", CreateRandomAlnumString(-1));
  const std::string a = CreateRandomIdString(0x1234, 12, "ab");
  const std::string b = CreateRandomIdString(0x1234, 12, "ab");
  ASSERT_EQ(12u, a.size());
  // Same seed text: same hash digits first, then draws that differ because
  // the seeding counter advances.
  EXPECT_EQ(a.substr(0, 2), b.substr(0, 2));
  EXPECT_NE(a, b);
  const std::string alnum = CreateRandomAlnumString(20);
  ASSERT_EQ(20u, alnum.size());
  for (char c : a + alnum) EXPECT_TRUE(isalnum(static_cast<unsigned char>(c))) << c;
}

TEST(FileChecks, EnsureDirectoryCreatesOneLevel) {
  const std::string dir = kiv_test::MakeTempDir("kiv_http_utils_");
  EXPECT_TRUE(PathExists(dir));
  EXPECT_FALSE(PathExists(dir + "/sub"));
  EXPECT_TRUE(EnsureDirectory(dir + "/sub"));
  EXPECT_TRUE(PathExists(dir + "/sub"));
  EXPECT_TRUE(EnsureDirectory(dir + "/sub"));  // writable already
  EXPECT_FALSE(EnsureDirectory(dir + "/x/y"));
  kiv_test::RemoveTree(dir);
}

}  // namespace
