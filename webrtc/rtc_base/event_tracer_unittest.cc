/*
 * Drives the tracer end to end: events go in through EventTracer's static calls, and the finished
 * file is judged both as text and by Python's json module. The hooks belong to the whole process,
 * so the fixture installs the tracer before each of its tests and removes it afterwards, while the
 * tests outside the fixture begin with none installed. A capture is stopped before its file is
 * read, because the JSON is complete only once the closing bracket is written.
 */
#include "webrtc/rtc_base/event_tracer.h"

#include <stdlib.h>

#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/test_ca.h"

namespace {

using kiv_test::ScopedTempDir;
using rtc::tracing::kTraceValueBool;
using rtc::tracing::kTraceValueCopyString;
using rtc::tracing::kTraceValueDouble;
using rtc::tracing::kTraceValueInt;
using rtc::tracing::kTraceValuePointer;
using rtc::tracing::kTraceValueString;
using rtc::tracing::kTraceValueUint;
using webrtc::EventTracer;

// Whether Python's json reads the file; its complaint otherwise.
std::string JsonProblem(const std::string& path) {
  std::string output;
  const int status = kiv_test::RunCommand(
      {"/usr/bin/python3", "-c", "import json,sys; json.load(open(sys.argv[1]))", path}, &output);
  // A failure that printed nothing becomes "failed", so an empty result can only mean success.
  return status == 0 ? "" : output.empty() ? "failed" : output;
}

// A Python expression over the parsed file `d`, printed.
std::string JsonQuery(const std::string& path, const std::string& expression) {
  std::string output;
  kiv_test::RunCommand({"/usr/bin/python3", "-c",
                        "import json,sys; d=json.load(open(sys.argv[1])); print(" + expression +
                            ", end='')",
                        path},
                       &output);
  while (!output.empty() && output.back() == '\n') output.pop_back();
  // Trailing newlines are gone by now, so a query that cares about such characters has to wrap its
  // value in repr().
  return output;
}

// Acts as a trace point: it asks for the category first and sends nothing when the answer is an
// empty text. The argument count comes from `names` alone, so `types` and `values` must be at
// least as long. The three arrays die when the call returns, so the tracer cannot hold on to them.
void Trace(const char* category, const char* name, std::vector<const char*> names = {},
           std::vector<unsigned char> types = {}, std::vector<unsigned long long> values = {}) {
  const unsigned char* enabled = EventTracer::GetCategoryEnabled(category);
  if (*enabled == 0) return;
  EventTracer::AddTraceEvent('X', enabled, name, 0, static_cast<int>(names.size()), names.data(),
                             types.data(), values.data(), 0);
}

// Only the address travels in the value slot, so the text must stay alive for as long as the
// tracer may read it.
unsigned long long TextValue(const char* text) {
  return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(text));
}

// Runs outside the fixture, so no tracer exists. Stopping and adding have no result to compare;
// they pass by returning.
TEST(EventTracerHooksTest, EveryCategoryIsDisabledWithoutHooks) {
  EXPECT_EQ(0, *EventTracer::GetCategoryEnabled("webrtc"));
  EXPECT_FALSE(rtc::tracing::StartTraceCaptureToPath("/tmp/kiv_no_tracer.json"));
  rtc::tracing::StopTraceCapture();
  EventTracer::AddTraceEvent('I', EventTracer::GetCategoryEnabled("webrtc"), "dropped", 0, 0,
                             nullptr, nullptr, nullptr, 0);
}

// TearDown also runs after a failed assertion, so the next test's install does not meet a leftover
// tracer, which would be fatal. The directory is a member and outlives TearDown, and with it the
// tracer's last write.
class EventTracerTest : public ::testing::Test {
 protected:
  void SetUp() override { rtc::tracing::InstallInternalTracer(); }
  void TearDown() override { rtc::tracing::RemoveInternalTracer(); }
  std::string Capture(const std::string& name) {
    const std::string path = dir_.File(name);
    // EXPECT_TRUE is used because ASSERT_TRUE only compiles in functions that return void.
    EXPECT_TRUE(rtc::tracing::StartTraceCaptureToPath(path.c_str()));
    return path;
  }
  ScopedTempDir dir_{"kiv_event_tracer_"};
};

TEST_F(EventTracerTest, EmptyCaptureHoldsItsTwoInstantEvents) {
  const std::string path = Capture("empty.json");
  rtc::tracing::StopTraceCapture();
  const std::string text = ScopedTempDir::ReadFile(path);
  std::vector<std::string> lines;
  // Only text that ends in a newline counts as a line, so the closing "]}" needs its own newline
  // to become the fourth.
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  ASSERT_EQ(lines.size(), 4u) << text;
  EXPECT_EQ(lines[0], "{ \"traceEvents\": [");
  EXPECT_EQ(lines[1].find(" { \"name\": \"EventLogger::Start\", \"cat\": \"webrtc\", \"ph\": \"I\""),
            0u) << lines[1];
  // The comma leads the second event instead of ending the first, so an event can be written
  // before it is known whether another follows.
  EXPECT_EQ(lines[2].find(",{ \"name\": \"EventLogger::Stop\""), 0u) << lines[2];
  EXPECT_EQ(lines[3], "]}");
  EXPECT_EQ(JsonProblem(path), "");
  EXPECT_EQ(JsonQuery(path, "d['traceEvents'][0]['pid']"), "1");
}

TEST_F(EventTracerTest, CategoriesArgumentsAndEscapes) {
  EXPECT_EQ(0, *EventTracer::GetCategoryEnabled("disabled-by-default-x"));
  EXPECT_STREQ("webrtc",
               reinterpret_cast<const char*>(EventTracer::GetCategoryEnabled("webrtc")));
  const std::string path = Capture("args.json");
  double half = 0.5;
  unsigned long long half_bits;
  // The slot carries the bit pattern of the double. A cast would convert the number instead and
  // turn 0.5 into 0.
  memcpy(&half_bits, &half, sizeof(half));
  Trace("disabled-by-default-x", "hidden");
  Trace("webrtc", "typed", {"yes", "no", "count", "delta", "ratio", "where"},
        {kTraceValueBool, kTraceValueBool, kTraceValueUint, kTraceValueInt, kTraceValueDouble,
         kTraceValuePointer},
        {1, 0, 42, static_cast<unsigned long long>(-7), half_bits, 0x1234});
  std::string copied = "copied \"text\"";
  // The literals live as long as the program, so passing their address is enough; `copied` does
  // not, hence its copying type.
  Trace("webrtc", "texts", {"quoted", "copy", "empty"},
        {kTraceValueString, kTraceValueCopyString, kTraceValueString},
        {TextValue("a \"quote\" and a \\ backslash"), TextValue(copied.c_str()), TextValue("")});
  // Changes the string after its address was handed over. The "copy" argument can be relied on to
  // show the earlier text only if it was copied while the event was being added.
  copied.assign("overwritten before the write");
  // Python's json refuses raw control characters inside strings, so the newline, the tab and \x01
  // must all be escaped for the file to load.
  Trace("we\"b\nrtc", "na\tme\x01");
  rtc::tracing::StopTraceCapture();
  ASSERT_EQ(JsonProblem(path), "") << ScopedTempDir::ReadFile(path);
  const std::string text = ScopedTempDir::ReadFile(path);
  EXPECT_EQ(text.find("hidden"), std::string::npos);
  // The -7 went in as a huge unsigned number and comes back signed because of its type. The
  // pointer is quoted, since JSON has no hexadecimal numbers.
  EXPECT_NE(text.find("\"yes\": true, \"no\": false, \"count\": 42, \"delta\": -7, "
                      "\"ratio\": 0.500000, \"where\": \"0x1234\" }"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"quoted\": \"a \\\"quote\\\" and a \\\\ backslash\""), std::string::npos)
      << text;
  // Event 0 is the tracer's own start event and "hidden" was never sent, so "typed" is 1, "texts"
  // is 2 and the event with the escapes is 3.
  EXPECT_EQ(JsonQuery(path, "d['traceEvents'][2]['args']['copy']"), "copied \"text\"");
  EXPECT_EQ(JsonQuery(path, "d['traceEvents'][2]['args']['empty']"), "");
  EXPECT_EQ(JsonQuery(path, "repr(d['traceEvents'][3]['cat'])"), "'we\"b\\nrtc'");
  EXPECT_EQ(JsonQuery(path, "repr(d['traceEvents'][3]['name'])"), "'na\\tme\\x01'");
  EXPECT_EQ(JsonQuery(path, "d['traceEvents'][1]['cat']"), "webrtc");
}

TEST_F(EventTracerTest, StopWithoutCaptureWritesNothingAndCapturesStandAlone) {
  rtc::tracing::StopTraceCapture();
  FILE* first = fopen(dir_.File("first.json").c_str(), "w");
  rtc::tracing::StartTraceCaptureToFile(first);
  Trace("webrtc", "first capture event");
  rtc::tracing::StopTraceCapture();
  fclose(first);  // the caller's own file
  // The category is enabled even while no capture runs, so Trace does send this event; it must not
  // turn up in the next file.
  Trace("webrtc", "between captures");
  const std::string second = Capture("second.json");
  Trace("webrtc", "second capture event");
  rtc::tracing::StopTraceCapture();
  rtc::tracing::StopTraceCapture();
  EXPECT_EQ(JsonProblem(dir_.File("first.json")), "");
  EXPECT_EQ(JsonProblem(second), "");
  const std::string text = ScopedTempDir::ReadFile(second);
  EXPECT_EQ(text.find("first capture event"), std::string::npos);
  EXPECT_EQ(text.find("between captures"), std::string::npos);
  EXPECT_NE(text.find("second capture event"), std::string::npos);
  // A tracer is installed here, so the false comes from the failed open and not from a missing
  // tracer.
  EXPECT_FALSE(rtc::tracing::StartTraceCaptureToPath("/proc/no_such_dir/trace.json"));
}

TEST_F(EventTracerTest, EventsOfEightThreadsAllAppearWithTheirThreadIds) {
  const std::string path = Capture("threads.json");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 500; ++i) Trace("webrtc", "thread event");
    });
  }
  // All threads must be done before the stop, or late events would be lost. 8 threads with 500
  // events each make the 4000 counted below.
  for (std::thread& thread : threads) thread.join();
  rtc::tracing::StopTraceCapture();
  ASSERT_EQ(JsonProblem(path), "");
  EXPECT_EQ(JsonQuery(path, "sum(1 for e in d['traceEvents'] if e['name'] == 'thread event')"),
            "4000");
  EXPECT_EQ(JsonQuery(path,
                      "len(set(e['tid'] for e in d['traceEvents'] if e['name'] == 'thread event'))"),
            "8");
}

// EXPECT_DEATH runs its statement in a child process, so the tracer installed there never reaches
// this one. The text is a pattern looked for in the child's error output.
TEST(EventTracerDeathTest, InstallingTwiceIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        rtc::tracing::InstallInternalTracer();
        rtc::tracing::InstallInternalTracer();
      },
      "Check failed: rtc::AtomicOps::CompareAndSwapPtr");
}

// Capturing into stderr needs no file, and the pattern may match anywhere among the trace output.
// Its parentheses are escaped because it is a regular expression.
TEST(EventTracerDeathTest, StartingTwiceIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        rtc::tracing::InstallInternalTracer();
        rtc::tracing::StartTraceCaptureToFile(stderr);
        rtc::tracing::StartTraceCaptureToFile(stderr);
      },
      "Check failed: 0 == rtc::AtomicOps::CompareAndSwap\\(&g_event_logging_active, 0, 1\\)");
}

}  // namespace
