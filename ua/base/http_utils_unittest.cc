#include "ua/base/http_utils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/forked_child.h"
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

// Services started in the same second once drew the same transaction ids
// (and nearly the same session ids): a server that recognises re-sends by
// their id then took one service's join for a re-send of another's.
TEST(RandomStrings, ProcessesStartedAtOnceDrawDistinctIds) {
  constexpr int kProcesses = 64;
  int lines[2];
  ASSERT_EQ(0, pipe(lines));
  std::vector<std::unique_ptr<kiv_test::ForkedChild>> children;
  for (int i = 0; i < kProcesses; ++i) {
    children.push_back(std::make_unique<kiv_test::ForkedChild>([&lines] {
      // As the signalling stacks draw a transaction id, the SDK core a
      // session and the configuration fetch its tid.
      const int object = 0;
      const intptr_t address = reinterpret_cast<intptr_t>(&object);
      const std::string line =
          CreateRandomIdString(address, 12, "") + " " + CreateRandomIdString(address, 8, "room") +
          CreateRandomIdString(address, 8, "user") + CreateRandomIdString(address, 8, "app") +
          CreateRandomIdString(address, 8, "") + " " + CreateRandomAlnumString(20) + "\n";
      // One write of less than PIPE_BUF bytes: lines do not interleave.
      return write(lines[1], line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0
                                                                                            : 1;
    }));
    ASSERT_GT(children.back()->pid(), 0);
  }
  close(lines[1]);
  for (auto& child : children) ASSERT_TRUE(child->Go());
  for (auto& child : children) EXPECT_EQ(0, child->Wait());
  std::string output;
  char buffer[4096];
  for (ssize_t n; (n = read(lines[0], buffer, sizeof(buffer))) > 0;) output.append(buffer, n);
  close(lines[0]);

  std::set<std::string> tids, sessions, fetch_tids;
  std::istringstream in(output);
  for (std::string tid, session, fetch_tid; in >> tid >> session >> fetch_tid;) {
    EXPECT_EQ(12u, tid.size());
    EXPECT_EQ(32u, session.size());
    EXPECT_EQ(20u, fetch_tid.size());
    tids.insert(tid);
    sessions.insert(session);
    fetch_tids.insert(fetch_tid);
  }
  EXPECT_EQ(kProcesses, static_cast<int>(tids.size()));
  EXPECT_EQ(kProcesses, static_cast<int>(sessions.size()));
  EXPECT_EQ(kProcesses, static_cast<int>(fetch_tids.size()));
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
