/*
 * Tests the detector that turns the capture and send times of frames into a CPU usage value and
 * asks an observer to adapt up or down. Many cases give the detector a scripted estimator, feed it
 * frames on a fake clock and run the check by hand, so the test chooses both the usage and the
 * time that passes. The fixture owns the clock, the log and the observers that the detector points
 * to. The remaining cases use the measuring estimator, the simulated one picked by a field trial,
 * and a periodic check on a real task queue.
 */
#include "webrtc/video/overuse_frame_detector.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_field_trials.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/common_video/include/encoded_frame_observer.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/task_queue.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"
#include "webrtc/video/send_statistics_proxy.h"

namespace webrtc {
namespace {

constexpr int64_t kFrameIntervalUs = 33000;
constexpr int kCheckPeriodMs = 5000;

// A reason other than the CPU fails the running test. The counts are plain members, so assigning a
// fresh observer zeroes them while the detector keeps pointing at the same object.
class CountingAdaptationObserver : public AdaptationObserverInterface {
 public:
  bool AdaptUp(AdaptReason reason) override {
    EXPECT_EQ(kCpu, reason);
    ++ups;
    return true;
  }
  void AdaptDown(AdaptReason reason) override {
    EXPECT_EQ(kCpu, reason);
    ++downs;
  }
  int ups = 0;
  int downs = 0;
};

class RecordingTimingObserver : public EncodedFrameObserver {
 public:
  void OnEncodeTiming(int64_t capture_ntp_ms, int encode_duration_ms) override {
    timings.emplace_back(capture_ntp_ms, encode_duration_ms);
  }
  std::vector<std::pair<int64_t, int>> timings;
};

// Answers the usage it is told; remembers the frame-interval cap.
class ScriptedUsage : public OveruseFrameDetector::UsageEstimator {
 public:
  // Only counts: the scripted usage survives a restart, so a test can tell the detector's own
  // reset state from the estimator's.
  void Reset() override { ++resets; }
  void AddCaptureSample(float) override {}
  void AddEncodeSample(float, int64_t) override {}
  void SetMaxFrameInterval(float max_frame_interval_ms) override {
    max_frame_interval_ms_ = max_frame_interval_ms;
  }
  int Value() override { return usage; }

  // Lies between the overuse and underuse limits, so checks at this value move the detector
  // neither way.
  int usage = 63;
  int resets = 0;
  float max_frame_interval_ms_ = 45.0f;
};

// The timestamp in microseconds is the frame's own time; the capture time that the detector
// measures from is passed separately to OnFrameCaptured.
VideoFrame MakeFrame(int width, int height, uint32_t rtp_timestamp, int64_t timestamp_us) {
  VideoFrame frame(I420Buffer::Create(width, height), kVideoRotation_0, timestamp_us);
  frame.set_timestamp(rtp_timestamp);
  return frame;
}

class OveruseFrameDetectorTest : public ::testing::Test {
 protected:
  OveruseFrameDetectorTest() { clock_.SetTimeNanos(int64_t{100000} * 1000000); }

  void MakeScripted(const OveruseOptions& options = OveruseOptions()) {
    auto usage = std::make_unique<ScriptedUsage>();
    // Taken before the move below hands the estimator over; the pointer is good only while that
    // detector lives.
    usage_ = usage.get();
    detector_ = std::make_unique<OveruseFrameDetector>(options, &adaptation_, &timing_,
                                                       nullptr, std::move(usage));
  }

  // Frames every 33 ms for `duration_ms`, each sent on `encode_ms` after it
  // was taken.
  void FeedFrames(int64_t duration_ms, int encode_ms = 10, int width = 640, int height = 480) {
    // The clock ends one full interval after the last capture, so back-to-back calls keep an even
    // 33 ms spacing. encode_ms must not exceed 33, or the second advance would be negative.
    for (int64_t elapsed_us = 0; elapsed_us < duration_ms * 1000; elapsed_us += kFrameIntervalUs) {
      // 33 ms on the 90 kHz RTP video clock are 2970 ticks. The new value is kept in the fixture,
      // so timestamps stay distinct across calls.
      const uint32_t rtp = rtp_timestamp_ += 2970;
      detector_->OnFrameCaptured(MakeFrame(width, height, rtp, rtc::TimeMicros()),
                                 rtc::TimeMicros());
      clock_.AdvanceTimeMicros(encode_ms * 1000);
      detector_->OnFrameSent(rtp, rtc::TimeMicros());
      clock_.AdvanceTimeMicros(kFrameIntervalUs - encode_ms * 1000);
    }
  }

  // One check period of frames at `usage`, then the check.
  void Check(int usage) {
    // Set before the frames are fed, so that a value read while they are measured is already the
    // new one.
    usage_->usage = usage;
    // 152 frames start within 5000 ms, so the clock really moves 152 * 33 = 5016 ms. Two checks
    // therefore pass a delay of 10000 ms.
    FeedFrames(kCheckPeriodMs);
    detector_->RunOveruseCheck();
  }

  // The first checks only count.
  void PassMinChecks() {
    for (int i = 0; i < OveruseOptions().min_checks; ++i) Check(63);
  }

  // The ramp-up delay the last check logged.
  std::string LastRampUpDelay() const {
    std::string delay;
    // Later matches overwrite earlier ones, and the result stays empty if no line matches. The 14
    // is the length of the searched text; without a line break the count is huge and substr stops
    // at the end of the line.
    for (const std::string& line : log_.lines()) {
      const size_t pos = line.find(" rampup delay ");
      if (pos != std::string::npos) delay = line.substr(pos + 14, line.find('\n', pos) - pos - 14);
    }
    return delay;
  }

  rtc::ScopedFakeClock clock_;
  kiv_test::CapturingLogSink log_;
  CountingAdaptationObserver adaptation_;
  RecordingTimingObserver timing_;
  ScriptedUsage* usage_ = nullptr;
  // Declared after the clock and the observers, so it is destroyed before them.
  std::unique_ptr<OveruseFrameDetector> detector_;
  uint32_t rtp_timestamp_ = 0;
};

TEST_F(OveruseFrameDetectorTest, AdaptsDownAfterTwoOverusingChecksInARow) {
  struct Case {
    int first;
    int second;
    int downs;
  };
  // The limit of 85 is inclusive: 85 twice adapts down, while 84 then 90 holds just one overusing
  // check. In 86 then 80 the second check breaks the run.
  for (const Case& c : {Case{86, 86, 1}, Case{86, 80, 0}, Case{85, 85, 1}, Case{84, 90, 0}}) {
    SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
    adaptation_ = CountingAdaptationObserver();
    MakeScripted();
    PassMinChecks();
    Check(c.first);
    Check(c.second);
    EXPECT_EQ(c.downs, adaptation_.downs);
    EXPECT_EQ(0, adaptation_.ups);
  }
}

TEST_F(OveruseFrameDetectorTest, FirstChecksOfEachEstimateOnlyCount) {
  MakeScripted();
  // Three checks are used up by counting, so even 90 has no effect until the fourth and fifth make
  // two overusing checks in a row.
  for (int i = 0; i < 3; ++i) Check(90);
  EXPECT_EQ(0, adaptation_.downs);
  Check(90);
  Check(90);
  EXPECT_EQ(1, adaptation_.downs);
  // A new frame size restarts the estimate and the count of checks.
  usage_->usage = 90;
  FeedFrames(kCheckPeriodMs, 10, 320, 240);
  // The checks run back to back without new frames. Three count again and the fourth is the first
  // overusing one, so only the fifth adapts down.
  for (int i = 0; i < 4; ++i) detector_->RunOveruseCheck();
  EXPECT_EQ(1, adaptation_.downs);
  detector_->RunOveruseCheck();
  EXPECT_EQ(2, adaptation_.downs);
}

TEST_F(OveruseFrameDetectorTest, RampUpDelayDoublesUpToFourMinutesWhenOveruseFollowsRampUp) {
  MakeScripted();
  PassMinChecks();
  // The delay starts from 40 s and doubles to 80 s and 160 s; the next doubling would give 320 s
  // and is held at 240 s.
  for (const char* expected : {"80000", "160000", "240000", "240000"}) {
    // The loop below checks at low usage until the current delay has run out. At 5016 ms a check,
    // 240 s take about 48 rounds.
    const int ups = adaptation_.ups;
    while (adaptation_.ups == ups) Check(20);
    Check(90);
    Check(90);
    EXPECT_EQ(expected, LastRampUpDelay());
  }
  EXPECT_EQ(4, adaptation_.downs);
}

TEST_F(OveruseFrameDetectorTest, RampUpDelayReturnsToFortySecondsAfterQuietPeriod) {
  MakeScripted();
  PassMinChecks();
  Check(20);  // Up.
  Check(90);
  Check(90);  // Down 10 s later: 80 s.
  EXPECT_EQ("80000", LastRampUpDelay());
  const int64_t up_wait_start_ms = rtc::TimeMillis();
  while (adaptation_.ups == 1) Check(20);
  // The two overusing checks already used about 10 s since the ramp-up, so the wait measured from
  // here may be that much shorter than 80 s.
  EXPECT_GE(rtc::TimeMillis() - up_wait_start_ms, 80000 - 10000);
  // The middle value matters: at 20 the quick ramp-up would adapt up again during the quiet time.
  // Nine checks take 45144 ms, longer than the 40 s delay.
  for (int i = 0; i < 9; ++i) Check(63);  // 45 s without overuse.
  Check(90);
  Check(90);
  EXPECT_EQ("40000", LastRampUpDelay());
}

TEST_F(OveruseFrameDetectorTest, QuickRampUpTenSecondsAfterAdaptUpUntilOveruse) {
  MakeScripted();
  PassMinChecks();
  Check(20);
  EXPECT_EQ(1, adaptation_.ups);
  Check(20);  // 5 s later: too early.
  EXPECT_EQ(1, adaptation_.ups);
  EXPECT_EQ("10000", LastRampUpDelay());
  Check(20);  // 10 s later.
  EXPECT_EQ(2, adaptation_.ups);
  Check(90);
  Check(90);
  EXPECT_EQ("80000", LastRampUpDelay());
  // Three checks cover 15 s, enough for the quick delay of 10 s but far from 80 s, so no
  // adaptation shows that overuse ended the quick ramp-up.
  Check(20);
  Check(20);
  Check(20);
  EXPECT_EQ(2, adaptation_.ups);
}

TEST_F(OveruseFrameDetectorTest, TargetFramerateSetsFrameIntervalCap) {
  MakeScripted();
  struct Case {
    int fps;
    float cap_ms;
  };
  // Rates are held between 7 and 30 fps, and the interval is cut to whole milliseconds before the
  // 1.35 factor: 1000 / 7 gives 142, and 5 fps gives the same.
  for (const Case& c : {Case{60, 33 * 1.35f}, Case{30, 33 * 1.35f}, Case{20, 50 * 1.35f},
                        Case{7, 142 * 1.35f}, Case{5, 142 * 1.35f}}) {
    detector_->SetTargetFramerate(c.fps);
    EXPECT_EQ(c.cap_ms, usage_->max_frame_interval_ms_) << c.fps;
  }
  EXPECT_FLOAT_EQ(44.55f, 33 * 1.35f);
  EXPECT_FLOAT_EQ(191.7f, 142 * 1.35f);
}

TEST_F(OveruseFrameDetectorTest, CaptureGapLongerThanTimeoutOrNewSizeRestartsEstimate) {
  MakeScripted();
  FeedFrames(2000);
  const int resets = usage_->resets;
  // FeedFrames has already moved 33 ms past its last capture, hence the subtraction. Exactly 1500
  // ms does not restart the estimate.
  clock_.AdvanceTimeMillis(1500 - 33);  // 1500 ms between two captures.
  FeedFrames(100);
  EXPECT_EQ(resets, usage_->resets);
  clock_.AdvanceTimeMillis(1600 - 33);
  FeedFrames(100);
  EXPECT_EQ(resets + 1, usage_->resets);
  // The four frames fed since the restart span about 100 ms, too short for a first measurement, so
  // there is no usage yet.
  EXPECT_EQ(-1, detector_->encode_usage_percent());
  // No gap here: the size change alone restarts the estimate.
  FeedFrames(100, 10, 320, 240);
  EXPECT_EQ(resets + 2, usage_->resets);
}

TEST_F(OveruseFrameDetectorTest, EncodeTimeRunsToFirstLayerSentAndUnsentFramesLeaveNoSample) {
  MakeScripted();
  const int64_t t0_us = rtc::TimeMicros();
  detector_->OnFrameCaptured(MakeFrame(640, 480, 1000, 7000000), t0_us);
  detector_->OnFrameSent(1000, t0_us + 12000);
  detector_->OnFrameSent(1000, t0_us + 25000);  // Second layer.
  detector_->OnFrameCaptured(MakeFrame(640, 480, 4000, 7033000), t0_us + 33000);
  // Frame 4000 is never sent; a later frame's send moves time on.
  detector_->OnFrameCaptured(MakeFrame(640, 480, 7000, 7066000), t0_us + 66000);
  // One microsecond short of a second after the capture of frame 1000.
  detector_->OnFrameSent(7000, t0_us + 999999);
  EXPECT_TRUE(timing_.timings.empty());  // Within the second of frame 1000.
  // Frame 4000 is now exactly one second old as well, yet the single timing belongs to frame 1000:
  // 12 ms to its first send, not 25 ms to its second.
  detector_->OnFrameSent(7000, t0_us + 1000000 + 33000);
  ASSERT_EQ(1u, timing_.timings.size());
  EXPECT_EQ(7000, timing_.timings[0].first);
  EXPECT_EQ(12, timing_.timings[0].second);
  EXPECT_EQ(usage_->usage, detector_->encode_usage_percent());
}

// The measuring estimate through the detector into the statistics proxy.
TEST_F(OveruseFrameDetectorTest, MeasuredUsageReachesStatisticsAfterEnoughSamples) {
  SimulatedClock stats_clock(1000000);
  SendStatisticsProxy stats(&stats_clock, SendStatisticsProxy::Config(),
                            SendStatisticsProxy::ContentType::kRealtimeVideo);
  detector_ = std::make_unique<OveruseFrameDetector>(OveruseOptions(), &adaptation_, nullptr,
                                                     &stats);
  FeedFrames(1000 + 100 * 33, 10);  // 100 measured encodes.
  // The usage still stands at the start value, as fewer than 120 encodes were measured, while the
  // encode time is already reported.
  EXPECT_EQ(64, stats.GetStats().encode_usage_perc);
  EXPECT_EQ(10, stats.GetStats().encode_ms);
  FeedFrames(60 * 1000, 10);
  const int usage = stats.GetStats().encode_usage_perc;
  EXPECT_NEAR(100 * 10 / 33, usage, 3);
  // A gap of 1600 ms restarts: back to the midpoint until 120 encodes.
  clock_.AdvanceTimeMillis(1600 - 33);
  FeedFrames(1000 + 100 * 33, 10);
  EXPECT_EQ(64, detector_->encode_usage_percent());
}

TEST(EncodeUsageEstimatorTest, UsageOverCappedFrameInterval) {
  const std::unique_ptr<OveruseFrameDetector::UsageEstimator> usage =
      CreateUsageEstimator(OveruseOptions());
  // One sample short of the 120 needed, so the start value is still returned.
  for (int i = 0; i < 119; ++i) usage->AddEncodeSample(40.0f, 300);
  EXPECT_EQ(64, usage->Value());
  for (int i = 0; i < 1000; ++i) {
    usage->AddEncodeSample(40.0f, 300);
    usage->AddCaptureSample(500.0f);
  }
  // The 500 ms capture interval is capped at 45 ms: 100 * 40 / 45 = 88.9, rounded to 89.
  EXPECT_EQ(89, usage->Value());  // 4000 / 45.0
  usage->SetMaxFrameInterval(33 * 1.35f);
  EXPECT_EQ(90, usage->Value());  // 4000 / 44.55
  // The cap applies when the value is read and leaves the smoothed interval alone, so raising it
  // takes effect without new samples: 20.9 rounds to 21.
  usage->SetMaxFrameInterval(142 * 1.35f);
  EXPECT_EQ(21, usage->Value());  // 4000 / 191.7
  usage->Reset();
  EXPECT_EQ(64, usage->Value());
}

TEST(EncodeUsageEstimatorTest, FieldTrialPeriodsSelectSimulatedOveruse) {
  rtc::ScopedFakeClock clock;
  clock.SetTimeNanos(int64_t{1000} * 1000000);
  kiv_test::CapturingLogSink log;
  struct Case {
    const char* trial;
    const char* warning;
  };
  // Both bad settings log a warning and fall back to the usual estimator with its start value.
  for (const Case& c : {Case{"1-2-x", "Malformed toggling interval: 1-2-x"},
                        Case{"100-0-100", "Invalid (non-positive) normal/overuse/underuse "
                                          "periods: 100 / 0 / 100"}}) {
    kiv_test::ScopedFieldTrials trials(std::string("WebRTC-ForceSimulatedOveruseIntervalMs/") +
                                       c.trial + "/");
    EXPECT_EQ(64, CreateUsageEstimator(OveruseOptions())->Value());
    EXPECT_TRUE(log.Contains(c.warning)) << c.trial;
  }
  kiv_test::ScopedFieldTrials trials("WebRTC-ForceSimulatedOveruseIntervalMs/1000-2000-3000/");
  const auto usage = CreateUsageEstimator(OveruseOptions());
  EXPECT_TRUE(log.Contains("Simulating overuse with intervals 1000ms normal mode, 2000ms overuse mode."));
  EXPECT_EQ(64, usage->Value());
  // Each advance goes 1 ms past the phase it ends: 1000 ms normal, 2000 ms at 250, then 3000 ms at
  // 5 before normal returns.
  clock.AdvanceTimeMillis(1001);
  EXPECT_EQ(250, usage->Value());
  clock.AdvanceTimeMillis(2001);
  EXPECT_EQ(5, usage->Value());
  clock.AdvanceTimeMillis(3001);
  EXPECT_EQ(64, usage->Value());
  EXPECT_TRUE(log.Contains("Actual CPU overuse measurements in effect."));
}

// The periodic check on a real queue: first 100 ms after BeginChecking,
// then every 5 s; a stopped and destroyed detector is not touched again.
TEST(OveruseCheckTaskTest, ChecksOnItsQueueUntilStopped) {
  rtc::ScopedFakeClock clock;
  clock.SetTimeNanos(int64_t{1000} * 1000000);
  kiv_test::CapturingLogSink log;
  CountingAdaptationObserver adaptation;
  OveruseOptions options;
  // No check is spent on counting alone, so the very first one can log its stats.
  options.min_checks = 0;
  rtc::TaskQueue queue("EncoderQueue");
  std::unique_ptr<OveruseFrameDetector> detector;
  // Resets itself after a successful wait, which lets the test wait on it a second time at the
  // end.
  rtc::Event ready(false, false);
  // The detector is created, used and destroyed in tasks on this queue; the test thread only waits
  // on events.
  queue.PostTask([&] {
    detector = std::make_unique<OveruseFrameDetector>(options, &adaptation, nullptr, nullptr);
    detector->OnFrameCaptured(MakeFrame(64, 48, 1, 0), rtc::TimeMicros());
    // The send time is passed in one second ahead, so the frame ages without moving the fake clock
    // that also drives the queue.
    detector->OnFrameSent(1, rtc::TimeMicros() + 1000000);
    detector->BeginChecking();
    ready.Set();
  });
  ASSERT_TRUE(ready.Wait(10000));
  // The check logs before it posts its next run: the fake clock moves on
  // only once the queue has finished that run, or the next one falls due a
  // whole period late.
  auto drain = [&queue] {
    rtc::Event done(false, false);
    queue.PostTask([&done] { done.Set(); });
    return done.Wait(10000);
  };
  clock.AdvanceTimeMillis(100);
  ASSERT_TRUE(log.WaitForCount(" Frame stats: ", 1, 10000));
  ASSERT_TRUE(drain());
  clock.AdvanceTimeMillis(5000);
  ASSERT_TRUE(log.WaitForCount(" Frame stats: ", 2, 10000));
  ASSERT_TRUE(drain());
  rtc::Event stopped(false, false);
  queue.PostTask([&] {
    detector->StopChecking();
    detector.reset();
    // Due after the check task's next run.
    queue.PostDelayedTask([&] { ready.Set(); }, 5500);
    stopped.Set();
  });
  ASSERT_TRUE(stopped.Wait(10000));
  // Goes past the 5500 ms marker task. A check still scheduled would have run before the marker
  // and raised the count above 2.
  clock.AdvanceTimeMillis(6000);
  ASSERT_TRUE(ready.Wait(10000));
  EXPECT_EQ(2, log.Count(" Frame stats: "));
}

}  // namespace
}  // namespace webrtc
