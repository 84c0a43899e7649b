/*
 * Checks the logging macros and LogMessage by comparing the exact text, number and order of the
 * lines that registered sinks receive. Tests build LogMessage directly where file name and line
 * number must be fixed, and use the macros where skipping or argument evaluation matters. The sink
 * list, the minimum severity and the thread id prefix belong to the whole process, so a test has
 * to undo what it changes before the next one starts. The later tests cover a sink that logs from
 * its own callback, parallel loggers, and removal while another thread is logging.
 */
#include "webrtc/rtc_base/logging.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/rtc_base/platform_thread_types.h"

namespace rtc {
namespace {

using kiv_test::CapturingLogSink;

TEST(LoggingTest, StatementsBelowTheMinimumBuildNothing) {
  // Holds only while no sink is registered, so it also depends on earlier tests having removed
  // theirs.
  ASSERT_EQ(LS_NONE, LogMessage::GetMinLogSeverity());
  int evaluated = 0;
  // Counts evaluations: a statement below the minimum takes the void branch of the macro's
  // conditional, so count() is never called.
  auto count = [&] { return ++evaluated; };
  RTC_LOG(LS_ERROR) << count();
  EXPECT_EQ(0, evaluated);

  CapturingLogSink sink(LS_WARNING);
  RTC_LOG(LS_INFO) << count();
  RTC_LOG_TAG(LS_INFO, "TAG", "Class") << count();
  EXPECT_EQ(0, evaluated);
  // The comparison is "at or above", so a warning passes a minimum of LS_WARNING, and its argument
  // runs exactly once.
  RTC_LOG(LS_WARNING) << count();
  EXPECT_EQ(1, evaluated);
  EXPECT_EQ(1u, sink.lines().size());
}

TEST(LoggingTest, SinksReceiveOnlyLinesAtOrAboveTheirLevel) {
  CapturingLogSink warning_sink(LS_WARNING);
  RTC_LOG(LS_INFO) << "info 1";
  RTC_LOG(LS_WARNING) << "warning 1";
  RTC_LOG(LS_ERROR) << "error 1";
  {
    // This sink lowers the process-wide minimum from LS_WARNING to LS_INFO. From here info lines
    // are built, and only the per-sink level keeps them away from warning_sink.
    CapturingLogSink info_sink(LS_INFO);
    RTC_LOG(LS_INFO) << "info 2";
    RTC_LOG(LS_VERBOSE) << "verbose 2";
    EXPECT_EQ(1, info_sink.CountExact("info 2"));
    EXPECT_EQ(0, info_sink.Count("verbose"));
  }
  // Covers two different cases: "info 1" was never built, while "info 2" was built but filtered
  // out for this sink.
  EXPECT_EQ(0, warning_sink.Count("info"));
  EXPECT_EQ(1, warning_sink.CountExact("warning 1"));
  EXPECT_EQ(1, warning_sink.CountExact("error 1"));
}

// Used where only the effect of registration on the minimum matters. It is added and removed by
// hand so that the test controls the order.
class NullSink : public LogSink {
 public:
  void OnLogMessage(const std::string&) override {}
};

TEST(LoggingTest, MinimumSeverityIsTheLeastSinkLevel) {
  NullSink info;
  NullSink warning;
  // Both registration orders must give the same minimum, which would fail if the last sink added
  // simply set it.
  for (bool info_first : {true, false}) {
    if (info_first) {
      LogMessage::AddLogSink(&info, LS_INFO);
      LogMessage::AddLogSink(&warning, LS_WARNING);
    } else {
      LogMessage::AddLogSink(&warning, LS_WARNING);
      LogMessage::AddLogSink(&info, LS_INFO);
    }
    EXPECT_EQ(LS_INFO, LogMessage::GetMinLogSeverity());
    LogMessage::RemoveLogSink(&info);
    // Removing the lower sink has to raise the minimum again, from 2 (LS_INFO) to 3 (LS_WARNING),
    // and then to 5 (LS_NONE) once the list is empty.
    EXPECT_EQ(LS_WARNING, LogMessage::GetMinLogSeverity());
    LogMessage::RemoveLogSink(&warning);
    EXPECT_EQ(LS_NONE, LogMessage::GetMinLogSeverity());
  }
  // Removing a sink that is not registered changes nothing.
  LogMessage::RemoveLogSink(&info);
  EXPECT_EQ(LS_NONE, LogMessage::GetMinLogSeverity());
}

TEST(LoggingTest, SinkRegisteredTwiceReceivesEveryLineTwice) {
  CapturingLogSink sink(LS_INFO);
  // The sink is already registered by its construction, so this adds a second entry for the same
  // pointer.
  LogMessage::AddLogSink(&sink, LS_INFO);
  RTC_LOG(LS_INFO) << "twice";
  EXPECT_EQ(2, sink.CountExact("twice"));
  // Takes away one of the two entries; the other still delivers "once" a single time.
  LogMessage::RemoveLogSink(&sink);
  RTC_LOG(LS_INFO) << "once";
  EXPECT_EQ(1, sink.CountExact("once"));
}

TEST(LoggingTest, LinesHaveTheExactPrefixAndFormat) {
  // The lowest level, so that the rows of every severity below are built and delivered.
  CapturingLogSink sink(LS_SENSITIVE);
  struct Case {
    const char* file;
    LoggingSeverity severity;
    const char* text;
    const char* expected;
  };
  // The base name starts after the last separator of either kind, so "a/b\\c.cc" and "a\\b/c.cc"
  // both print c.cc. A path ending in a slash leaves an empty name but keeps the line number, and
  // a null file drops the whole parenthesised part. A newline in the caller's text is kept and the
  // final one still added, which gives two.
  const Case cases[] = {
      {nullptr, LS_INFO, "no file", "[INFO] no file\n"},
      {"a/b\\c.cc", LS_WARNING, "x", "[WARNING] (c.cc:7): x\n"},
      {"a\\b/c.cc", LS_ERROR, "x", "[ERROR] (c.cc:7): x\n"},
      {"bare.cc", LS_VERBOSE, "x", "[VERBOSE] (bare.cc:7): x\n"},
      {"/abs/dir/", LS_SENSITIVE, "x", "[SENSITIVE] (:7): x\n"},
      {"f.cc", LS_INFO, "ends in newline\n", "[INFO] (f.cc:7): ends in newline\n\n"},
  };
  for (const Case& c : cases) {
    sink.Clear();
    // The temporary is destroyed at the end of this statement, which emits the line before the
    // assertions read it.
    LogMessage(c.file, 7, c.severity).stream() << c.text;
    ASSERT_EQ(1u, sink.lines().size());
    EXPECT_EQ(c.expected, sink.lines()[0]);
  }
}

TEST(LoggingTest, TagFormsJoinTagAndSubTag) {
  CapturingLogSink sink(LS_INFO);
  LogMessage("dir/device_monitor.cc", 12, LS_INFO, "PAAS_KIVSDK", "DeviceMonitor")
          .stream()
      << "started";
  // An empty sub-tag also drops the joining underscore.
  LogMessage("x.cc", 3, LS_INFO, "PAAS_KIVSDK", "").stream() << "no sub-tag";
  LogMessage("x.cc", 4, LS_INFO, "LinuxServerAgent").stream() << "tag only";
  const std::vector<std::string> expected = {
      "[INFO] (device_monitor.cc:12): PAAS_KIVSDK_DeviceMonitor: started\n",
      "[INFO] (x.cc:3): PAAS_KIVSDK: no sub-tag\n",
      "[INFO] (x.cc:4): LinuxServerAgent: tag only\n",
  };
  EXPECT_EQ(expected, sink.lines());

  sink.Clear();
  // The macro fills in this file's own name and line, so only the part after the location is
  // compared.
  RTC_LOG_TAG(LS_WARNING, "PAAS_KIVSDK", "DeviceMonitor") << "macro " << 1;
  RTC_LOG_TAG(LS_WARNING, "LinuxServerAgent") << "macro " << 2;
  EXPECT_EQ(1, sink.CountExact("PAAS_KIVSDK_DeviceMonitor: macro 1"));
  EXPECT_EQ(1, sink.CountExact("LinuxServerAgent: macro 2"));
}

TEST(LoggingTest, ErrorContextAppendsCodeAndSystemText) {
  CapturingLogSink sink(LS_INFO);
  // Code 2 is ENOENT on Linux; it is printed as eight hex digits, followed by the system's text.
  LogMessage("e.cc", 1, LS_ERROR, ERRCTX_ERRNO, 2).stream() << "open";
  // Context 2 is neither NONE nor ERRNO, so the code stands alone. The int -1 shows its 32-bit
  // pattern, 0xffffffff.
  LogMessage("e.cc", 2, LS_ERROR, static_cast<LogErrorContext>(2), -1).stream()
      << "other";
  // The macro reads errno while constructing the message, before "recv" is streamed. EAGAIN is 11
  // on Linux, hence 0x0000000b.
  errno = EAGAIN;
  RTC_LOG_ERRNO(LS_WARNING) << "recv";
  const std::vector<std::string> lines = sink.lines();
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ("[ERROR] (e.cc:1): open : [0x00000002] No such file or directory\n",
            lines[0]);
  EXPECT_EQ("[ERROR] (e.cc:2): other : [0xffffffff]\n", lines[1]);
  EXPECT_EQ("recv : [0x0000000b] Resource temporarily unavailable",
            CapturingLogSink::TextOf(lines[2]));
}

TEST(LoggingTest, OnlySeverityNoneReachesStandardError) {
  CapturingLogSink sink(LS_INFO);
  testing::internal::CaptureStderr();
  LogMessage("s.cc", 5, LS_ERROR).stream() << "sink only";
  LogMessage("s.cc", 6, LS_NONE).stream() << "to stderr";
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ("[NONE] (s.cc:6): to stderr\n", err);
  // Standard error is an additional output: the LS_NONE line, at 5, also reaches the sink
  // registered at 2.
  EXPECT_EQ(2u, sink.lines().size());
}

TEST(LoggingTest, ThreadIdPrefixShowsTheKernelThreadId) {
  CapturingLogSink sink(LS_INFO);
  LogMessage::SetThreadIdPrefix(true);
  LogMessage("t.cc", 9, LS_INFO).stream() << "with id";
  // Switched off before any assertion can leave the test early, since the flag would otherwise
  // change the lines of later tests.
  LogMessage::SetThreadIdPrefix(false);
  ASSERT_EQ(1u, sink.lines().size());
  // Compares with this thread's own id, because the message was logged here.
  EXPECT_EQ("[" + std::to_string(CurrentThreadId()) + "] [INFO] (t.cc:9): with id\n",
            sink.lines()[0]);
  EXPECT_EQ("with id", CapturingLogSink::TextOf(sink.lines()[0]));
}

// Logs one line of its own from inside its first delivery.
class ReentrantSink : public LogSink {
 public:
  void OnLogMessage(const std::string& message) override {
    lines.push_back(message);
    // Ends the recursion: the inner line makes the size 2, so its delivery logs nothing further.
    if (lines.size() == 1)
      RTC_LOG(LS_INFO) << "inner";
  }
  std::vector<std::string> lines;
};

TEST(LoggingTest, SinkMayLogFromItsCallback) {
  ReentrantSink reentrant;
  // Must be registered before `later`, so that the outer line has not yet reached `later` when the
  // inner one is logged.
  LogMessage::AddLogSink(&reentrant, LS_INFO);
  CapturingLogSink later(LS_INFO);
  RTC_LOG(LS_INFO) << "outer";
  LogMessage::RemoveLogSink(&reentrant);

  ASSERT_EQ(2u, reentrant.lines.size());
  EXPECT_EQ("outer", CapturingLogSink::TextOf(reentrant.lines[0]));
  EXPECT_EQ("inner", CapturingLogSink::TextOf(reentrant.lines[1]));
  // The inner line is delivered to every sink before the outer one goes on.
  ASSERT_EQ(2u, later.lines().size());
  EXPECT_EQ("inner", CapturingLogSink::TextOf(later.lines()[0]));
  EXPECT_EQ("outer", CapturingLogSink::TextOf(later.lines()[1]));
}

// Fails the test when two deliveries overlap or a line arrives after removal.
class SerialSink : public LogSink {
 public:
  void OnLogMessage(const std::string& message) override {
    // fetch_add returns the previous value, so anything but 0 means another delivery is still
    // inside.
    if (inside_.fetch_add(1) != 0)
      overlaps_++;
    if (removed_.load())
      late_lines_++;
    if (message.back() != '\n' || message.find('\n') != message.size() - 1)
      broken_lines_++;
    lines_++;
    inside_.fetch_sub(1);
  }
  std::atomic<int> inside_{0};
  std::atomic<int> overlaps_{0};
  std::atomic<bool> removed_{false};
  std::atomic<int> late_lines_{0};
  std::atomic<int> broken_lines_{0};
  std::atomic<int> lines_{0};
};

TEST(LoggingTest, ConcurrentThreadsNeverInterleaveLines) {
  constexpr int kThreads = 8;
  constexpr int kLinesPerThread = 300;
  SerialSink serial;
  LogMessage::AddLogSink(&serial, LS_INFO);
  CapturingLogSink capture(LS_INFO);
  const std::string payload(200, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while the threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLinesPerThread; ++i)
        RTC_LOG(LS_INFO) << "thread " << t << " line " << i << " " << payload;
    });
  }
  // After the joins all 8 * 300 = 2400 statements have finished, so the counts below are final.
  for (std::thread& thread : threads)
    thread.join();
  LogMessage::RemoveLogSink(&serial);

  EXPECT_EQ(0, serial.overlaps_.load());
  EXPECT_EQ(0, serial.broken_lines_.load());
  EXPECT_EQ(kThreads * kLinesPerThread, serial.lines_.load());
  // Each thread's lines arrive whole and in its own order.
  std::vector<int> next(kThreads, 0);
  for (const std::string& line : capture.lines()) {
    int t = -1;
    int i = -1;
    const std::string text = CapturingLogSink::TextOf(line);
    ASSERT_EQ(2, sscanf(text.c_str(), "thread %d line %d", &t, &i)) << text;
    ASSERT_TRUE(t >= 0 && t < kThreads);
    // next[t] is the line number expected from thread t. Lines of different threads may alternate,
    // but each thread must count up from 0 without gaps or repeats.
    EXPECT_EQ(next[t]++, i);
    EXPECT_EQ("thread " + std::to_string(t) + " line " + std::to_string(i) +
                  " " + payload,
              text);
  }
  // Catches lines missing at a thread's end, which the running check cannot see.
  EXPECT_EQ(std::vector<int>(kThreads, kLinesPerThread), next);
}

TEST(LoggingTest, NoLineReachesASinkAfterItsRemoval) {
  SerialSink sink;
  LogMessage::AddLogSink(&sink, LS_INFO);
  std::atomic<bool> stop{false};
  std::thread logger([&] {
    while (!stop.load())
      RTC_LOG_V(LS_INFO) << "busy";
  });
  // Waits until lines are flowing, so the removal happens while the logger is busy.
  while (sink.lines_.load() < 100) {
  }
  LogMessage::RemoveLogSink(&sink);
  // Raised only after RemoveLogSink has returned, so a line that sees the flag was delivered too
  // late.
  sink.removed_.store(true);
  // Keep the logger running for a while after the removal.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  stop.store(true);
  logger.join();
  EXPECT_EQ(0, sink.late_lines_.load());
}

TEST(LocationTest, PrintsFunctionAndFileLine) {
  EXPECT_EQ("Unknown@Unknown", Location().ToString());

  // Must stay directly above the RTC_FROM_HERE line, whose number it predicts.
  const int line = __LINE__ + 1;
  const Location here = RTC_FROM_HERE;
  // GoogleTest places the test's code in a member function named TestBody.
  EXPECT_STREQ("TestBody", here.function_name());
  EXPECT_EQ(std::string(__FILE__) + ":" + std::to_string(line), here.file_and_line());
  EXPECT_EQ(std::string("TestBody@") + here.file_and_line(), here.ToString());

  Location copy = Location();
  copy = here;
  EXPECT_EQ(here.file_and_line(), copy.file_and_line());

  static const std::string long_name(300, 'f');
  // The text is cut at 255 characters, so a 300-character name leaves no room for the "@" and the
  // file.
  const std::string cut = Location(long_name.c_str(), "file.cc:1").ToString();
  EXPECT_EQ(std::string(255, 'f'), cut);
}

}  // namespace
}  // namespace rtc
