#include "ua/base/rtc_logger.h"

#include <time.h>

#include <memory>
#include <atomic>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/recorded_lines.h"
#include "ua/base/log_time_stamp.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

class RecordingListener : public LoggerSource::Listener {
 public:
  void OnLogLine(const std::string& text) override { lines_.Add(text); }
  std::vector<std::string> lines() { return lines_.Lines(); }
  // Whether some line contains `text`.
  bool Has(const std::string& text) {
    return lines_.CountIf([&](const std::string& line) {
             return line.find(text) != std::string::npos;
           }) > 0;
  }

 private:
  kiv_test::RecordedLines lines_;
};

class LoggerSourceTest : public ::testing::Test {
 protected:
  ~LoggerSourceTest() override {
    source_.reset();
    // A source switches the thread-id prefix on for good; other tests of this
    // binary expect lines without it.
    rtc::LogMessage::SetThreadIdPrefix(false);
  }

  void Make(int level) {
    source_.reset(LoggerSourceFactory::Instance()->Create(level));
    source_->AddListener(&listener_, nullptr);
  }

  RecordingListener listener_;
  std::unique_ptr<LoggerSource, void (*)(LoggerSource*)> source_{
      nullptr, [](LoggerSource* s) { LoggerSourceFactory::Instance()->Destroy(s); }};
};

TEST_F(LoggerSourceTest, MapsLevelsToStreamLoggerSeverities) {
  struct Case {
    int level;
    rtc::LoggingSeverity severity;
  } cases[] = {{0, rtc::LS_SENSITIVE}, {1, rtc::LS_SENSITIVE}, {2, rtc::LS_VERBOSE},
               {3, rtc::LS_INFO},      {4, rtc::LS_WARNING},   {5, rtc::LS_ERROR},
               {6, rtc::LS_ERROR},     {7, rtc::LS_NONE},      {8, rtc::LS_WARNING},
               {-1, rtc::LS_WARNING}};
  for (const Case& c : cases)
    EXPECT_EQ(c.severity, LoggerSource::ToLoggingSeverity(c.level)) << c.level;
}

TEST_F(LoggerSourceTest, StampsStreamLoggerLinesWithUtcPlusEightTime) {
  Make(3);
  RTC_LOG(LS_VERBOSE) << "too detailed";
  RTC_LOG(LS_INFO) << "info line";
  RTC_LOG(LS_WARNING) << "warning line";
  RTC_LOG(LS_ERROR) << "error line";
  const time_t now = time(nullptr);

  std::vector<std::string> lines = listener_.lines();
  ASSERT_EQ(3u, lines.size());
  const std::regex stamped(R"(\[(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)\.\d{3}\] \[\d+\] \[INFO\] .*info line\n)");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(lines[0], match, stamped)) << lines[0];
  struct tm parsed = {};
  ASSERT_TRUE(strptime(match[1].str().c_str(), "%Y-%m-%d %H:%M:%S", &parsed));
  EXPECT_NEAR(static_cast<double>(now + 8 * 3600), static_cast<double>(timegm(&parsed)), 2.0);
  EXPECT_NE(std::string::npos, lines[1].find("[WARNING] "));
  EXPECT_NE(std::string::npos, lines[2].find("[ERROR] "));
}

TEST_F(LoggerSourceTest, LevelSevenKeepsTheSourceRegisteredButDropsEverything) {
  Make(3);
  source_->SetLevel(7);
  RTC_LOG(LS_ERROR) << "dropped";
  EXPECT_EQ(7, LogSinkList::Instance()->min_level());
  EXPECT_FALSE(LogSinkList::Instance()->Dispatch(2, "exec: x\n"));
  EXPECT_TRUE(listener_.lines().empty());
}

TEST_F(LoggerSourceTest, LevelOutOfRangeMeansWarningAndSinkListLevelFour) {
  Make(9);
  RTC_LOG(LS_INFO) << "not wanted";
  RTC_LOG(LS_WARNING) << "wanted";
  EXPECT_EQ(4, LogSinkList::Instance()->min_level());
  EXPECT_FALSE(listener_.Has("not wanted"));
  EXPECT_TRUE(listener_.Has("wanted"));
}

TEST_F(LoggerSourceTest, SinkListLinesReachListenersRawAndThroughTheStreamLogger) {
  Make(2);
  ASSERT_TRUE(LogSinkList::Instance()->Dispatch(2, "exec: Work\n"));
  std::vector<std::string> lines = listener_.lines();
  ASSERT_EQ(2u, lines.size());
  // First the stream-logger copy (stamped, with its own prefix), then the raw text.
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\[.{23}\] \[\d+\] \[VERBOSE\] \(rtc_logger\.cc:\d+\): exec: Work\n\n)")))
      << lines[0];
  EXPECT_EQ("exec: Work\n", lines[1]);
}

TEST_F(LoggerSourceTest, ListenerAddedTwiceGetsLinesTwiceAndOneRemovalDropsBoth) {
  Make(3);
  source_->AddListener(&listener_, nullptr);
  RTC_LOG(LS_INFO) << "twice";
  EXPECT_EQ(2u, listener_.lines().size());
  source_->RemoveListener(&listener_);
  RTC_LOG(LS_INFO) << "gone";
  EXPECT_EQ(2u, listener_.lines().size());
}

// Bounds the waits for another thread, so that a regression fails instead of
// hanging.
constexpr int kOtherThreadWaitMs = 10000;

// A listener that, on the line "exec: first", has another thread register a
// second listener and waits for it: a listener called under the source's lock
// would make that thread wait for the lock the listener holds.
class WaitingListener : public RecordingListener {
 public:
  WaitingListener(LoggerSource* source, RecordingListener* second)
      : source_(source), second_(second) {}
  void OnLogLine(const std::string& text) override {
    RecordingListener::OnLogLine(text);
    if (text != "exec: first\n") return;
    other_ = std::thread([this] {
      source_->AddListener(second_, nullptr);
      added_.Set();
    });
    other_in_time_ = added_.Wait(kOtherThreadWaitMs);
  }
  // Joined once the line is delivered: a source that still held a lock would
  // keep the other thread waiting for it until then.
  bool JoinOtherAndReport() {
    if (other_.joinable()) other_.join();
    return other_in_time_;
  }

 private:
  LoggerSource* const source_;
  RecordingListener* const second_;
  rtc::Event added_{true, false};
  std::thread other_;
  std::atomic<bool> other_in_time_{false};
};

TEST_F(LoggerSourceTest, ListenerMayWaitForAnotherThreadThatUsesTheSource) {
  Make(2);
  RecordingListener second;
  WaitingListener waiting(source_.get(), &second);
  source_->AddListener(&waiting, nullptr);
  ASSERT_TRUE(LogSinkList::Instance()->Dispatch(2, "exec: first\n"));
  EXPECT_TRUE(waiting.JoinOtherAndReport());
  RTC_LOG(LS_INFO) << "after";
  EXPECT_TRUE(second.Has("after"));
  source_->RemoveListener(&waiting);
  source_->RemoveListener(&second);
}

// Blocks in its call until the test lets it go; records whether the call has
// returned.
class BlockingListener : public LoggerSource::Listener {
 public:
  void OnLogLine(const std::string& /*text*/) override {
    entered_.Set();
    released_.Wait(rtc::Event::kForever);
    returned_ = true;
  }
  rtc::Event entered_{true, false};
  rtc::Event released_{true, false};
  std::atomic<bool> returned_{false};
};

TEST_F(LoggerSourceTest, RemoveListenerWaitsForTheCallAnotherThreadIsMaking) {
  Make(3);
  source_->RemoveListener(&listener_);
  BlockingListener blocking;
  source_->AddListener(&blocking, nullptr);
  std::thread logging([] { RTC_LOG(LS_INFO) << "held"; });
  ASSERT_TRUE(blocking.entered_.Wait(kOtherThreadWaitMs));
  std::atomic<bool> returned_before_removal_ended{false};
  std::thread removing([&] {
    source_->RemoveListener(&blocking);
    returned_before_removal_ended = blocking.returned_.load();
  });
  blocking.released_.Set();
  removing.join();
  logging.join();
  EXPECT_TRUE(returned_before_removal_ended);
}

// A sink that, on its first line, has another thread dispatch a line and
// waits for it.
class WaitingSink : public LogSinkList::Sink {
 public:
  void OnLog(int level, const std::string& text) override {
    lines_.Add(text);
    if (text != "first") return;
    other_ = std::thread([this, level] {
      LogSinkList::Instance()->Dispatch(level, "from another thread");
      dispatched_.Set();
    });
    other_in_time_ = dispatched_.Wait(kOtherThreadWaitMs);
  }
  // Joined once the line is delivered, as for the listener above.
  bool JoinOtherAndReport() {
    if (other_.joinable()) other_.join();
    return other_in_time_;
  }
  kiv_test::RecordedLines lines_;

 private:
  rtc::Event dispatched_{true, false};
  std::thread other_;
  std::atomic<bool> other_in_time_{false};
};

TEST(LogSinkListTest, SinkMayWaitForAnotherThreadThatDispatches) {
  LogSinkList* list = LogSinkList::Instance();
  const int saved = list->min_level();
  list->set_min_level(2);
  WaitingSink sink;
  list->AddSink(&sink, nullptr);
  EXPECT_TRUE(list->Dispatch(2, "first"));
  EXPECT_TRUE(sink.JoinOtherAndReport());
  list->RemoveSink(&sink);
  list->set_min_level(saved);
  EXPECT_EQ(sink.lines_.Lines(), (std::vector<std::string>{"first", "from another thread"}));
}

class CountingSink : public LogSinkList::Sink {
 public:
  void OnLog(int level, const std::string& text) override { received.push_back(std::to_string(level) + text); }
  std::vector<std::string> received;
};

TEST(LogSinkListTest, DispatchHonoursTheMinimumLevel) {
  LogSinkList* list = LogSinkList::Instance();
  const int saved = list->min_level();
  CountingSink first, second;
  list->AddSink(&first, nullptr);
  list->AddSink(&second, nullptr);
  list->AddSink(nullptr, nullptr);  // Ignored.
  list->set_min_level(2);

  EXPECT_TRUE(list->Dispatch(2, "a"));
  EXPECT_TRUE(list->Dispatch(5, "b"));
  EXPECT_FALSE(list->Dispatch(1, "c"));
  EXPECT_EQ(first.received, (std::vector<std::string>{"2a", "5b"}));
  EXPECT_EQ(second.received, first.received);

  list->RemoveSink(&first);
  list->RemoveSink(&second);
  list->set_min_level(saved);
}

TEST(LogTimeStampTest, FormatsLocalTimeWithMillisecondsAndMeasuresElapsedTime) {
  EXPECT_TRUE(std::regex_match(FormatLogTime(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})")));
  rtc::ScopedFakeClock clock;
  LogTimeStamp stamp;
  EXPECT_EQ(0, stamp.ElapsedMs());
  clock.AdvanceTimeMillis(1500);
  EXPECT_EQ(1500, stamp.ElapsedMs());
  EXPECT_EQ(23u, stamp.text().size());
}

}  // namespace
