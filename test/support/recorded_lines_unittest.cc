/*
 * Exercises the recorder from one and two threads: wakes, time-outs, whole-line against prefix
 * matching, and records of a type other than text. Expected failures use a short time-out so that
 * they cost little, while waits that depend on a writer thread keep the long default.
 */
#include "test/support/recorded_lines.h"

#include <future>
#include <thread>

#include "gtest/gtest.h"

namespace kiv_test {
namespace {

constexpr std::chrono::milliseconds kShortWait{20};

// The writer adds its line only once the wait has checked the lines and
// found nothing, so only the wake of Add can end the wait before its
// time-out.
TEST(RecordedLinesTest, WaitIsWokenByALineAddedOnAnotherThread) {
  RecordedLines lines;
  std::promise<void> waiting;
  std::future<void> waiting_started = waiting.get_future();
  std::thread writer([&] {
    waiting_started.wait();
    lines.Add("join 0");
  });
  bool first_check = true;
  const auto start = std::chrono::steady_clock::now();
  const bool woken = lines.WaitUntil([&](const std::vector<std::string>& recorded) {
    // The predicate runs again after each wake, and a second set_value on the same promise would
    // throw, so only the first check signals.
    if (first_check) {
      first_check = false;
      // The items are still locked here. The writer may start Add at once, but it blocks until the
      // wait releases the lock, so this check is sure to see an empty list.
      waiting.set_value();
    }
    return !recorded.empty();
  });
  // Without the wake the wait would find the line only at its time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, kRecordedWait);
  // Joined before the lines are read, and before the promise and the recorder that the thread
  // refers to go out of scope.
  writer.join();
  EXPECT_TRUE(woken);
  EXPECT_EQ(std::vector<std::string>{"join 0"}, lines.Lines());
}

TEST(RecordedLinesTest, WaitsForLinesWrittenByAnotherThread) {
  RecordedLines lines;
  std::thread writer([&] {
    for (int i = 0; i < 100; ++i) lines.Add("tick " + std::to_string(i));
    lines.Add("done");
  });
  EXPECT_TRUE(lines.WaitFor("done"));
  // One writer adds its lines in order, so once "done" is there all 100 ticks are too, and this
  // wait and the next end at their first check.
  EXPECT_TRUE(lines.WaitForPrefix("tick ", 100));
  EXPECT_TRUE(lines.WaitForSequence({"tick 0", "tick 99", "done"}));
  writer.join();
  EXPECT_EQ(101u, lines.Size());
}

TEST(RecordedLinesTest, WaitReturnsFalseOnceTheTimeOutPassed) {
  RecordedLines lines;
  lines.Add("join 0");
  lines.Add("leave 0");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(lines.WaitFor("join 1", 1, kShortWait));
  EXPECT_GE(std::chrono::steady_clock::now() - start, kShortWait);
  // One "join 0" is recorded, so a count of 2 is never reached, although a count of 1 would hold
  // at once.
  EXPECT_FALSE(lines.WaitFor("join 0", 2, kShortWait));
  EXPECT_FALSE(lines.WaitForPrefix("leave", 2, kShortWait));
  // "leave 0" matches the second line, but no "join 0" follows it, so the match stops at 1 of 2.
  EXPECT_FALSE(lines.WaitForSequence({"leave 0", "join 0"}, kShortWait));
  EXPECT_FALSE(lines.WaitForSize(3, kShortWait));
  // What is there already ends a wait at once.
  EXPECT_TRUE(lines.WaitForSequence({"join 0", "leave 0"}, kShortWait));
  EXPECT_TRUE(lines.WaitForSize(2, kShortWait));
}

TEST(RecordedLinesTest, TellsWholeLinesFromPrefixes) {
  RecordedLines lines;
  for (const char* line : {"event 1", "event 10", "event 1", "text hello"}) lines.Add(line);
  struct Case {
    const char* text;
    size_t whole;
    size_t prefixed;
  };
  // "event 1" is also the start of "event 10", hence 2 whole lines but 3 by prefix. A text longer
  // than the line matches neither way, and the empty prefix matches all 4 lines.
  const Case cases[] = {
      {"event 1", 2, 3},
      {"event 10", 1, 1},
      {"event", 0, 3},
      {"text hello", 1, 1},
      {"text hello world", 0, 0},
      {"", 0, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.whole, lines.Count(c.text)) << c.text;
    EXPECT_EQ(c.whole > 0, lines.Has(c.text)) << c.text;
    EXPECT_EQ(c.prefixed, lines.CountPrefix(c.text)) << c.text;
    EXPECT_EQ(c.prefixed > 0, lines.HasPrefix(c.text)) << c.text;
  }
  EXPECT_EQ("event 10", lines.Find("event 10"));
  EXPECT_EQ("event 1", lines.Find("event"));
  EXPECT_EQ("", lines.Find("leave"));
  lines.Clear();
  EXPECT_TRUE(lines.Lines().empty());
}

TEST(RecordedTest, CountsAndWaitsForRecordsOfItsOwnType) {
  struct Report {
    std::string kind;
    int code;
  };
  Recorded<Report> reports;
  reports.Add({"error", 7});
  reports.Add({"msg", 0});
  reports.Add({"error", 9});
  const auto is_error = [](const Report& r) { return r.kind == "error"; };
  EXPECT_EQ(2u, reports.CountIf(is_error));
  EXPECT_TRUE(reports.WaitForCountIf(is_error, 2, kShortWait));
  EXPECT_FALSE(reports.WaitForCountIf(is_error, 3, kShortWait));
  Report found{};
  // Skipping one error passes over code 7 and copies the record with code 9. Skipping two leaves
  // no match, so the later wait runs into its time-out.
  EXPECT_TRUE(reports.WaitForMatch(is_error, 1, &found, kShortWait));
  EXPECT_EQ(9, found.code);
  EXPECT_FALSE(reports.WaitForMatch(is_error, 2, &found, kShortWait));
  ASSERT_EQ(3u, reports.All().size());
  EXPECT_EQ(9, reports.All()[2].code);
}

}  // namespace
}  // namespace kiv_test
