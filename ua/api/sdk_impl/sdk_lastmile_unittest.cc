#include <memory>
#include <mutex>
#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/sdk_impl/kiv_sdk_test_fixture.h"
#include "ua/api/sdk_impl/sdk_report_test_support.h"
#include "ua/api/server_prober/turn_prober.h"
#include "ua/api/server_prober/turn_server_prober.h"
#include "ua/api/sdk_impl/sdk_statistics_services.h"
#include "ua/api/stats_impl/stats_msg.h"
#include "ua/api/stats_impl/stats_report.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread.h"

namespace {

// A prober with the real one's start and stop rules and no probing.
class ScriptedProber : public TurnProber {
 public:
  int Start(bool is_before_join) override {
    std::lock_guard<std::mutex> hold(mutex_);
    ++starts;
    if (!state_.stopped) return -1;  // "TurnProber: can't reentry!"
    state_.stopped = false;
    state_.is_before_join = is_before_join;
    return 0;
  }
  int Stop() override {
    std::lock_guard<std::mutex> hold(mutex_);
    ++stops;
    state_.stopped = true;
    state_.is_before_join = false;
    return 0;
  }
  State ReadState() override {
    std::lock_guard<std::mutex> hold(mutex_);
    return state_;
  }

  int starts = 0;
  int stops = 0;

 private:
  std::mutex mutex_;
  State state_;
};

class LastmileTest : public sdk_test::SdkCoreTest {
 protected:
  void SetUp() override {
    SdkCoreTest::SetUp();
    ASSERT_NE(nullptr, Create());
  }
  void UseProber() { sdk_->SetTurnProberForTesting(prober_); }

  std::shared_ptr<ScriptedProber> prober_ = std::make_shared<ScriptedProber>();
};

TEST_F(LastmileTest, WithoutProberBothOperationsFail) {
  EXPECT_EQ(-1, sdk_->StartLastmileDetect());
  EXPECT_EQ(-1, sdk_->StopLastmileDetect());
}

TEST_F(LastmileTest, SecondStartIsRefusedBeforeReachingTheProber) {
  UseProber();
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(0, sdk_->StartLastmileDetect());
  EXPECT_EQ(-1, sdk_->StartLastmileDetect());
  EXPECT_TRUE(log.Contains("TurnProber: Detect is running!"));
  EXPECT_EQ(1, prober_->starts);
  EXPECT_TRUE(prober_->ReadState().is_before_join);
}

TEST_F(LastmileTest, TheCallsOwnProbeIsNeverStoppedFromHere) {
  UseProber();
  ASSERT_EQ(0, prober_->Start(false));  // the call's probe
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, sdk_->StopLastmileDetect());
  EXPECT_TRUE(log.Contains("TurnProber: Stop invalid during calling!"));
  EXPECT_FALSE(prober_->ReadState().stopped);
  EXPECT_EQ(0, prober_->stops);
}

TEST_F(LastmileTest, TheApplicationsProbeStopsAnyTimeAndStopIsRepeatable) {
  UseProber();
  EXPECT_EQ(0, sdk_->StopLastmileDetect());  // already stopped: harmless
  ASSERT_EQ(0, sdk_->StartLastmileDetect());
  EXPECT_EQ(0, sdk_->StopLastmileDetect());
  EXPECT_TRUE(prober_->ReadState().stopped);
  EXPECT_EQ(0, sdk_->StartLastmileDetect());  // and starts again
  EXPECT_EQ(2, prober_->starts);
}

// The same answers with the prober that measures (its probe goes to
// 127.0.0.1 and is stopped at once).
TEST_F(LastmileTest, TheMeasuringProberKeepsBothAnswers) {
  std::unique_ptr<rtc::Thread> thread = rtc::Thread::CreateWithSocketServer();
  thread->Start();
  TurnServerProber::Settings settings;
  settings.thread = thread.get();
  settings.probe_host = "127.0.0.1";
  auto prober = std::make_shared<TurnServerProber>(settings);
  sdk_->SetTurnProberForTesting(prober);
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(0, sdk_->StartLastmileDetect());
  EXPECT_EQ(-1, sdk_->StartLastmileDetect());
  EXPECT_TRUE(log.Contains("TurnProber: Detect is running!"));
  EXPECT_EQ(0, sdk_->StopLastmileDetect());
  prober->SetSessionInfo("u", "a", "room", "s");
  prober->SetServerAddress("127.0.0.1", 9);
  ASSERT_EQ(0, prober->Start(false));  // the call's probe
  EXPECT_EQ(-1, sdk_->StopLastmileDetect());
  EXPECT_TRUE(log.Contains("TurnProber: Stop invalid during calling!"));
  EXPECT_FALSE(prober->ReadState().stopped);
  sdk_->SetTurnProberForTesting(nullptr);
  prober.reset();
}

// A prober's reports: every round-trip sample reaches the statistics' TURN
// window as it is, the last-mile quality the application's observer.
class LastmileReportsTest : public sdk_test::SdkCoreTest {
 protected:
  sdk_test::ScopedRecordingStatsReport reports_;  // before the SDK core is made
};

TEST_F(LastmileReportsTest, TheProbersReportsReachTheWindowAndTheApplication) {
  ASSERT_NE(nullptr, Create());
  TurnProberListener* listener = sdk_->turn_prober_listener();
  listener->OnProbeRtt({"10.0.0.8:3478", 42});
  listener->OnProbeRtt({"10.0.0.8:3478", 0});
  listener->OnLastmileQuality(3);
  EXPECT_EQ((std::vector<std::string>{"AddTurnRttSample 10.0.0.8:3478 42",
                                      "AddTurnRttSample 10.0.0.8:3478 0"}),
            reports_.lines.lines());
  EXPECT_TRUE(listener_.WaitFor("onLastmileDetectResultWithQuality 3"));
}

// The real statistics report under the SDK core, its TURN window's reports
// (type 58) kept as they are sent; the core's other reports go unseen.
class TurnWindowReports : public StatsReport {
 public:
  void SendAvStatsReport(const StatsEventMap& record, int report_type) override {
    if (report_type != kTurnRttReportType) return;
    rtc::MutexLock hold(&mutex_);
    sent_.push_back(ConvertKeyMap(record));
  }
  std::vector<StatsEvent> sent() {
    rtc::MutexLock hold(&mutex_);
    return sent_;
  }
  static constexpr int kTurnRttReportType = 58;

 private:
  rtc::Mutex mutex_;
  std::vector<StatsEvent> sent_ RTC_GUARDED_BY(mutex_);
};

class ReportVideoStatsValueTest : public sdk_test::SdkCoreTest {
 protected:
  void SetUp() override {
    SdkCoreTest::SetUp();
    SetSdkStatisticsFactory([this] {
      SdkStatistics statistics;
      statistics.report = report_;
      return statistics;
    });
    ASSERT_NE(nullptr, Create());
  }
  void TearDown() override {
    SdkCoreTest::TearDown();
    SetSdkStatisticsFactory(nullptr);
  }
  std::shared_ptr<TurnWindowReports> report_ = std::make_shared<TurnWindowReports>();
};

TEST_F(ReportVideoStatsValueTest, EachValueIsOneSampleOfTheTurnWindow) {
  std::string values;
  for (int i = 0; i < 29; ++i) {
    sdk_->ReportVideoStatsValue({i == 0 ? "10.0.0.8:3478" : "10.0.0.9:3478", 40 + i});
    values += std::to_string(40 + i) + ",";
  }
  EXPECT_TRUE(report_->sent().empty()) << "the window holds 30 samples";
  // The prober's reports take the same road.
  sdk_->turn_prober_listener()->OnProbeRtt({"10.0.0.9:3478", 7});
  values += "7";
  const std::vector<StatsEvent> sent = report_->sent();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(values, sent[0].at("turnrtt"));
  EXPECT_EQ("10.0.0.8:3478", sent[0].at("turnip")) << "the server of the window's first sample";
  EXPECT_NE(0, std::stoll(sent[0].at("ctm")));
}

TEST_F(ReportVideoStatsValueTest, TheLastmileQualityReachesTheListener) {
  sdk_->NotifyLastmileDetectResult(4);
  EXPECT_TRUE(listener_.WaitFor("onLastmileDetectResultWithQuality 4"));
}

}  // namespace
