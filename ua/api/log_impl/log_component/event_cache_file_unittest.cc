#include "ua/api/log_impl/log_component/event_cache_file.h"

#include <stdio.h>

#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/scoped_temp_dir.h"

namespace {

using Fields = std::vector<std::string>;

// Every line `bytes` gives, read from a file.
std::vector<Fields> LinesOf(const std::string& bytes, bool* ended = nullptr) {
  kiv_test::ScopedTempDir dir("kiv_event_cache_");
  FILE* file = fopen(dir.Write("Event_cache_1.tmp", bytes).c_str(), "rb");
  std::vector<Fields> lines;
  if (file == nullptr) return lines;
  const bool end = ReadEventCacheLines(
      file, [] { return false; }, [&](const Fields& fields) { lines.push_back(fields); });
  fclose(file);
  if (ended) *ended = end;
  return lines;
}

TEST(EventCacheFile, LinesSplitAtTheSeparatorAndOverlongOnesArePassedOver) {
  const std::string longest(kMaxEventCacheLineBytes, 'x');
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Fields> lines;
  };
  const Case cases[] = {
      {"two lines", "a--||--b\nc\n", {{"a", "b"}, {"c"}}},
      {"empty file", "", {}},
      {"empty lines", "\n\n", {{""}, {""}}},
      {"separators only", "--||----||--\n", {{"", "", ""}}},
      {"no line end at the end, a broken separator", "x--||-y", {{"x--||-y"}}},
      {"NUL and CR are text", std::string("a\0b--||--c\r\n", 11), {{std::string("a\0b", 3), "c\r"}}},
      {"the longest line", longest + "\nok\n", {{longest}, {"ok"}}},
      {"one byte more", longest + "x\nok\n", {{"ok"}}},
      {"one byte more without line end", "ok\n" + longest + "x", {{"ok"}}},
      {"megabytes without a line end", std::string(8 << 20, '-'), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool ended = false;
    EXPECT_EQ(c.lines, LinesOf(c.bytes, &ended));
    EXPECT_TRUE(ended);
  }
}

// Random files of separator fragments, line ends and other bytes: every line
// up to the limit comes back whole (its fields joined again), in order, and
// every longer one is left out.
TEST(EventCacheFile, RandomFilesComeBackLineByLine) {
  std::mt19937 random(166);
  const char alphabet[] = {'-', '|', '\n', '\0', '\r', 'a', static_cast<char>(0xff)};
  for (int round = 0; round < 40; ++round) {
    std::string bytes;
    const size_t size = random() % (3 * kMaxEventCacheLineBytes);
    while (bytes.size() < size) {
      // Now and then a long run without a line end.
      const size_t run = random() % 50 == 0 ? random() % (2 * kMaxEventCacheLineBytes) : 1;
      char byte = alphabet[random() % sizeof(alphabet)];
      if (run > 1 && byte == '\n') byte = 'a';
      bytes.append(run, byte);
    }
    std::vector<std::string> expected;
    for (size_t start = 0; start < bytes.size();) {
      size_t end = bytes.find('\n', start);
      if (end == std::string::npos) end = bytes.size();
      if (end - start <= kMaxEventCacheLineBytes) expected.push_back(bytes.substr(start, end - start));
      start = end + 1;
    }
    std::vector<std::string> got;
    for (const Fields& fields : LinesOf(bytes)) {
      std::string line = fields[0];
      for (size_t i = 1; i < fields.size(); ++i) line += "--||--" + fields[i];
      got.push_back(line);
    }
    // Line by line: a whole file in the failure would bury it.
    ASSERT_EQ(expected.size(), got.size()) << "round " << round;
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_TRUE(expected[i] == got[i]) << "round " << round << ", line " << i << " of "
                                         << expected[i].size() << " bytes comes back with "
                                         << got[i].size();
    }
  }
}

TEST(EventCacheFile, StopEndsTheReadingBeforeTheNextLine) {
  kiv_test::ScopedTempDir dir("kiv_event_cache_");
  FILE* file = fopen(dir.Write("Event_cache_2.tmp", "1\n2\n3\n").c_str(), "rb");
  ASSERT_NE(nullptr, file);
  std::vector<Fields> lines;
  EXPECT_FALSE(ReadEventCacheLines(
      file, [&] { return lines.size() == 2; }, [&](const Fields& f) { lines.push_back(f); }));
  fclose(file);
  EXPECT_EQ((std::vector<Fields>{{"1"}, {"2"}}), lines);
}

}  // namespace
