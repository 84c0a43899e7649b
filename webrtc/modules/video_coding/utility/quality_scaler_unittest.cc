#include "webrtc/modules/video_coding/utility/quality_scaler.h"

#include <atomic>
#include <memory>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/video_coding/utility/moving_average.h"
#include "webrtc/modules/video_coding/utility/video_quality_mode_flag.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/task_queue.h"

namespace webrtc {
namespace {

constexpr int kWaitMs = 10000;

TEST(MovingAverageTest, AveragesTheLastSamples) {
  MovingAverage average(3);
  EXPECT_FALSE(average.GetAverage());
  EXPECT_EQ(average.size(), 0u);
  average.AddSample(1);
  average.AddSample(2);
  EXPECT_EQ(*average.GetAverage(), 1) << "3 / 2, truncated";
  average.AddSample(6);
  average.AddSample(10);
  EXPECT_EQ(*average.GetAverage(), 6) << "2, 6 and 10";
  EXPECT_EQ(average.size(), 3u);
  average.AddSample(-30);
  EXPECT_EQ(*average.GetAverage(), -4) << "-14 / 3 truncated toward zero";
  average.Reset();
  EXPECT_FALSE(average.GetAverage());
  average.AddSample(7);
  EXPECT_EQ(*average.GetAverage(), 7);
}

TEST(QualityScalerThresholdsTest, DefaultsByCodecType) {
  struct Case {
    VideoCodecType type;
    int low, high;
  } cases[] = {{kVideoCodecH264, 24, 37},
               {kVideoCodecVP8, 29, 95},
               {kVideoCodecVP9, 96, 185},
               {kVideoCodecGeneric, -1, -1},
               {kVideoCodecUnknown, -1, -1}};
  for (const Case& c : cases) {
    const QualityScaler::QpThresholds t = QualityScaler::DefaultThresholds(c.type);
    EXPECT_EQ(t.low, c.low) << c.type;
    EXPECT_EQ(t.high, c.high) << c.type;
  }
}

// Counts what the scaler asks for, by reason.
class CountingObserver : public AdaptationObserverInterface {
 public:
  bool AdaptUp(AdaptReason reason) override {
    ++(reason == kQuality ? qp_up : bw_up);
    return up_steps;
  }
  void AdaptDown(AdaptReason reason) override { ++(reason == kQuality ? qp_down : bw_down); }
  std::atomic<int> qp_up{0}, qp_down{0}, bw_up{0}, bw_down{0};
  // What AdaptUp answers: whether it took a step.
  std::atomic<bool> up_steps{true};
};

// A scaler living on a real task queue, driven by the fake clock.
class QualityScalerTest : public ::testing::Test {
 protected:
  QualityScalerTest() : clock_(1000 * rtc::kNumNanosecsPerSec) {}
  ~QualityScalerTest() override {
    DestroyScaler();
    SetVideoQualityModeFlag(false);
  }

  template <class Closure>
  void OnQueue(Closure&& closure) {
    rtc::Event done(false, false);
    queue_->PostTask([&] {
      closure();
      done.Set();
    });
    ASSERT_TRUE(done.Wait(kWaitMs));
  }

  void CreateScaler(VideoCodecType type = kVideoCodecH264) {
    OnQueue([&] { scaler_.reset(new QualityScaler(&observer_, type)); });
  }
  void CreateScaler(QualityScaler::QpThresholds thresholds) {
    OnQueue([&] { scaler_.reset(new QualityScaler(&observer_, thresholds)); });
  }
  void DestroyScaler() {
    if (queue_)
      OnQueue([&] { scaler_.reset(); });
  }
  void ReportQps(int qp, int count) {
    OnQueue([&] {
      for (int i = 0; i < count; ++i)
        scaler_->ReportQP(qp);
    });
  }
  // Lets the clock reach the next check and waits for it to have run.
  void Advance(int64_t ms) {
    clock_.AdvanceTimeMillis(ms);
    OnQueue([] {});
  }

  rtc::ScopedFakeClock clock_;
  CountingObserver observer_;
  std::unique_ptr<rtc::TaskQueue> queue_{new rtc::TaskQueue("QualityScalerTest")};
  std::unique_ptr<QualityScaler> scaler_;
};

TEST_F(QualityScalerTest, CreationLogsAndPostsTheChecks) {
  struct Case {
    bool quality_mode;
    int tasks;
  } cases[] = {{false, 1}, {true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality_mode);
    SetVideoQualityModeFlag(c.quality_mode);
    kiv_test::CapturingLogSink log;
    CreateScaler();
    EXPECT_EQ(log.CountExact("QP thresholds: low: 24, high: 37"), 1);
    EXPECT_EQ(log.CountExact("Created CheckQPTask. Scheduling on queue..."), c.tasks);
    DestroyScaler();
    EXPECT_EQ(log.CountExact("Stopping QP Check task."), c.tasks);
  }
}

TEST_F(QualityScalerTest, H264AverageQpDecides) {
  struct Case {
    int qp;
    int up, down;
  } cases[] = {{24, 1, 0}, {25, 0, 0}, {37, 0, 0}, {38, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.qp);
    observer_.qp_up = observer_.qp_down = 0;
    CreateScaler();
    ReportQps(c.qp, 30);
    Advance(2000);
    EXPECT_EQ(observer_.qp_up, c.up);
    EXPECT_EQ(observer_.qp_down, c.down);
    DestroyScaler();
  }
}

TEST_F(QualityScalerTest, ThirtyFramesAreNeededForADecision) {
  CreateScaler();
  ReportQps(50, 29);
  Advance(2000);
  EXPECT_EQ(observer_.qp_down, 0);
  ReportQps(50, 1);
  Advance(2000);
  EXPECT_EQ(observer_.qp_down, 1);
}

TEST_F(QualityScalerTest, TwentyPercentDropsStepDownEvenAtALowQp) {
  CreateScaler();
  OnQueue([&] {
    for (int i = 0; i < 60; ++i) {
      if (i % 5 == 0)
        scaler_->ReportDroppedFrame();
      else
        scaler_->ReportQP(10);
    }
  });
  Advance(2000);
  EXPECT_EQ(observer_.qp_down, 1);
  EXPECT_EQ(observer_.qp_up, 0);
}

TEST_F(QualityScalerTest, TheFirstStepDownSlowsTheQpCheck) {
  CreateScaler();
  ReportQps(50, 30);
  Advance(2000);
  ASSERT_EQ(observer_.qp_down, 1);
  ReportQps(50, 30);
  Advance(4999);
  EXPECT_EQ(observer_.qp_down, 1) << "next check after 5000 ms";
  Advance(1);
  EXPECT_EQ(observer_.qp_down, 2);
}

TEST_F(QualityScalerTest, UnknownCodecsNeverStepUpOnQp) {
  CreateScaler(kVideoCodecGeneric);
  ReportQps(0, 30);
  Advance(2000);
  EXPECT_EQ(observer_.qp_up, 0);
  EXPECT_EQ(observer_.qp_down, 1);
}

TEST_F(QualityScalerTest, StoppedTasksEndWithoutTouchingTheScaler) {
  SetVideoQualityModeFlag(true);
  CreateScaler();
  ReportQps(50, 30);
  DestroyScaler();
  Advance(2000);  // Both tasks run once more and end.
  EXPECT_EQ(observer_.qp_down, 0);
  // The other order: the queue deletes the tasks unrun, the scaler's stop
  // mark stays valid (the sanitizers watch this).
  CreateScaler();
  queue_.reset();
  scaler_.reset();
  EXPECT_EQ(observer_.qp_down, 0);
}

class QualityScalerBandwidthTest : public QualityScalerTest {
 protected:
  void SetUp() override {
    SetVideoQualityModeFlag(true);
    // Thresholds the QP averages below never reach: the QP check stays out.
    CreateScaler(QualityScaler::QpThresholds{10, 50});
  }
  // Frames of the last second, encoded at `bps` under the target
  // `target_bps`, just before the first checks are due.
  void EncodedBeforeFirstCheck(uint32_t bps, uint32_t target_bps) {
    clock_.AdvanceTimeMillis(QualityScaler::kSamplingPeriodMs - 1);
    OnQueue([&] {
      scaler_->SetCurrentBitrate(target_bps);
      const int64_t now = rtc::TimeMillis();
      for (int i = 0; i < 10; ++i)
        scaler_->ReportEncodedSize(bps / 10, now - 900 + 100 * i);
    });
    Advance(1);
  }
};

TEST_F(QualityScalerBandwidthTest, BelowTheTargetAtLowQpStepsUpAndThenKeepsSteppingUp) {
  ReportQps(26, 15);  // L = 26.
  EncodedBeforeFirstCheck(400000, 500000);
  EXPECT_EQ(observer_.bw_up, 1) << "second rule";
  // The target held: the first rule steps up again at every check.
  Advance(2000);
  EXPECT_EQ(observer_.bw_up, 2);
  Advance(2000);
  EXPECT_EQ(observer_.bw_up, 3);
  EXPECT_EQ(observer_.bw_down, 0);
}

TEST_F(QualityScalerBandwidthTest, FarAboveTheTargetWithARisingQpStepsDownThenBackUp) {
  // 60 frames averaging 20, the last 15 averaging 28, the last 5 30.
  ReportQps(18, 15);
  ReportQps(17, 30);
  ReportQps(27, 10);
  ReportQps(30, 5);
  EncodedBeforeFirstCheck(2400000, 500000);
  EXPECT_EQ(observer_.bw_down, 1);
  EXPECT_EQ(observer_.bw_up, 0);
  // The target did not fall since: the first up rule undoes the step.
  Advance(2000);
  EXPECT_EQ(observer_.bw_up, 1);
}

// The QP check, slowed to every 5 s by a step down, sees the samples since
// the bandwidth check's last up only when that up took a step; one that
// took none leaves them, and a low QP steps the size back up.
TEST_F(QualityScalerTest, ABandwidthUpThatTookNoStepLeavesTheQpSamples) {
  struct Case {
    bool up_steps;
    int qp_up;
  };
  for (const Case& c : {Case{false, 1}, Case{true, 0}}) {
    SCOPED_TRACE(c.up_steps);
    SetVideoQualityModeFlag(true);
    observer_.qp_up = observer_.qp_down = observer_.bw_up = 0;
    observer_.up_steps = c.up_steps;
    CreateScaler();
    OnQueue([&] {
      for (int i = 0; i < 30; ++i)
        scaler_->ReportDroppedFrame();
    });
    Advance(QualityScaler::kSamplingPeriodMs);
    ASSERT_EQ(observer_.qp_down, 1) << "too many drops: the QP check now runs every 5 s";
    // Two seconds of pictures at QP 20, encoded below the target.
    ReportQps(20, 60);
    clock_.AdvanceTimeMillis(QualityScaler::kSamplingPeriodMs - 1);
    OnQueue([&] {
      scaler_->SetCurrentBitrate(500000);
      const int64_t now = rtc::TimeMillis();
      for (int i = 0; i < 10; ++i)
        scaler_->ReportEncodedSize(40000, now - 900 + 100 * i);
    });
    Advance(1);
    ASSERT_EQ(observer_.bw_up, 1) << "the second rule";
    Advance(QualityScaler::kSamplingPeriodMs);
    ASSERT_EQ(observer_.bw_up, 2) << "the first rule: the target held";
    Advance(QualityScaler::kSamplingPeriodMs * 5 / 2 - 2 * QualityScaler::kSamplingPeriodMs);
    EXPECT_EQ(observer_.qp_up, c.qp_up);
    DestroyScaler();
  }
}

TEST_F(QualityScalerBandwidthTest, NoDecisionWithoutATarget) {
  ReportQps(10, 60);
  EncodedBeforeFirstCheck(2400000, 0);
  Advance(2000);
  EXPECT_EQ(observer_.bw_up, 0);
  EXPECT_EQ(observer_.bw_down, 0);
}

TEST_F(QualityScalerTest, WithTheFlagClearAtCreationThereIsNoBandwidthCheck) {
  CreateScaler(QualityScaler::QpThresholds{10, 50});
  ReportQps(26, 15);
  // What would step up by the second bandwidth rule.
  clock_.AdvanceTimeMillis(QualityScaler::kSamplingPeriodMs - 1);
  OnQueue([&] {
    scaler_->SetCurrentBitrate(500000);
    const int64_t now = rtc::TimeMillis();
    for (int i = 0; i < 10; ++i)
      scaler_->ReportEncodedSize(40000, now - 900 + 100 * i);
  });
  SetVideoQualityModeFlag(true);  // Too late: no task was made for it.
  Advance(1);
  EXPECT_EQ(observer_.bw_up, 0);
}

}  // namespace
}  // namespace webrtc
