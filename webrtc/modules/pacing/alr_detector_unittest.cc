#include "webrtc/modules/pacing/alr_detector.h"

#include <gtest/gtest.h>

#include <string>

#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_field_trials.h"

namespace webrtc {
namespace {

constexpr int kEstimateBps = 1000000;

// Sends at `usage_percent` of the estimate in 10 ms steps for `duration_ms`.
void SendAt(AlrDetector* detector, int usage_percent, int64_t duration_ms, int64_t* now_ms) {
  const size_t bytes_per_10ms = static_cast<size_t>(kEstimateBps / 8 / 100 * usage_percent / 100);
  for (int64_t end = *now_ms + duration_ms; *now_ms < end; *now_ms += 10)
    detector->OnBytesSent(bytes_per_10ms, *now_ms);
}

TEST(AlrDetectorTest, RegionStartsBelowSixtyAndEndsAboveSeventyPercent) {
  AlrDetector detector;
  detector.SetEstimatedBitrate(kEstimateBps);
  int64_t now_ms = 10000;
  SendAt(&detector, 90, 1000, &now_ms);
  EXPECT_FALSE(detector.GetApplicationLimitedRegionStartTime());

  SendAt(&detector, 20, 1000, &now_ms);
  std::optional<int64_t> start = detector.GetApplicationLimitedRegionStartTime();
  ASSERT_TRUE(start);
  EXPECT_GT(*start, 11000);
  EXPECT_LT(*start, 11500);

  // 65 % is between the two percents: the region goes on.
  SendAt(&detector, 65, 1000, &now_ms);
  EXPECT_EQ(start, detector.GetApplicationLimitedRegionStartTime());
  SendAt(&detector, 90, 1000, &now_ms);
  EXPECT_FALSE(detector.GetApplicationLimitedRegionStartTime());
}

TEST(AlrDetectorTest, ExceedSentRatioIsSentOverExpectedBytes) {
  AlrDetector detector;
  detector.SetEstimatedBitrate(kEstimateBps);
  int64_t now_ms = 0;
  detector.OnBytesSent(1000, now_ms);
  EXPECT_EQ(0.0f, detector.exceed_sent_ratio());  // No rate yet.
  SendAt(&detector, 50, 3000, &now_ms);
  EXPECT_NEAR(0.5f, detector.exceed_sent_ratio(), 0.02f);
  SendAt(&detector, 100, 3000, &now_ms);
  EXPECT_NEAR(1.0f, detector.exceed_sent_ratio(), 0.02f);
}

TEST(AlrDetectorTest, NoRegionWithoutEstimate) {
  AlrDetector detector;
  int64_t now_ms = 0;
  SendAt(&detector, 10, 2000, &now_ms);
  EXPECT_FALSE(detector.GetApplicationLimitedRegionStartTime());
}

TEST(AlrDetectorTest, ScreenshareExperimentNeedsAllFourNumbers) {
  struct Case {
    std::string group;
    bool parsed;
  };
  const Case cases[] = {
      {"2.0-1000-50-80_Dogfood", true},
      {"2.0-1000-50-80", true},
      {"2.0-1000-50", false},
      {"_Dogfood", false},
      {"", false},
  };
  for (const Case& c : cases) {
    kiv_test::ScopedFieldTrials trials(c.group.empty() ? "" : "WebRTC-ProbingScreenshareBwe/" + c.group + "/");
    std::optional<AlrDetector::ScreenshareSettings> settings = AlrDetector::ParseExperimentSettings();
    ASSERT_EQ(c.parsed, settings.has_value()) << c.group;
    if (!settings) continue;
    EXPECT_EQ(2.0f, settings->pacing_factor);
    EXPECT_EQ(1000, settings->max_pacer_queue_length_ms);
    EXPECT_EQ(50, settings->alr_start_usage_percent);
    EXPECT_EQ(80, settings->alr_end_usage_percent);
  }
}

TEST(AlrDetectorTest, ExperimentPercentsReplaceTheDefaults) {
  kiv_test::CapturingLogSink log;
  kiv_test::ScopedFieldTrials trials("WebRTC-ProbingScreenshareBwe/2.0-1000-50-80/");
  AlrDetector detector;
  EXPECT_TRUE(log.Contains("Using screenshare ALR experiment settings: pacing factor: 2, max pacer queue length: "
                           "1000, ALR start usage percent: 50, ALR end usage percent: 80"));
  detector.SetEstimatedBitrate(kEstimateBps);
  int64_t now_ms = 0;
  SendAt(&detector, 55, 2000, &now_ms);  // Below 60 but not below 50.
  EXPECT_FALSE(detector.GetApplicationLimitedRegionStartTime());
  SendAt(&detector, 40, 1000, &now_ms);
  ASSERT_TRUE(detector.GetApplicationLimitedRegionStartTime());
  SendAt(&detector, 75, 1000, &now_ms);  // Above 70 but not above 80.
  EXPECT_TRUE(detector.GetApplicationLimitedRegionStartTime());
}

}  // namespace
}  // namespace webrtc
