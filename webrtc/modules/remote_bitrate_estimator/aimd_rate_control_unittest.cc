#include "webrtc/modules/remote_bitrate_estimator/aimd_rate_control.h"

#include <gtest/gtest.h>

#include "test/support/scoped_field_trials.h"

namespace webrtc {
namespace {

constexpr int64_t kNowMs = 100000;

RateControlSignal Signal(BandwidthUsage usage, std::optional<uint32_t> incoming,
                         std::optional<uint32_t> incoming_max = std::nullopt) {
  return RateControlSignal(usage, incoming, incoming_max ? incoming_max : incoming, 0.0);
}

TEST(AimdRateControlTest, DecreaseDepthFollowsTheQueueDelay) {
  struct Case {
    int32_t queue_delay_ms;
    uint32_t expected_bps;
  };
  // The reduction is truncated in single precision: 1 - 0.85f keeps 74999 of 500000.
  const Case cases[] = {{0, 450000}, {200, 450000}, {250, 425001}, {500, 425001}, {600, 375000}};
  for (const Case& c : cases) {
    AimdRateControl aimd;
    aimd.SetEstimate(1000000, kNowMs);
    aimd.SetQueueDelay(c.queue_delay_ms);
    const RateControlSignal input = Signal(BandwidthUsage::kBwOverusing, 500000);
    EXPECT_EQ(c.expected_bps, aimd.Update(&input, kNowMs + 100)) << c.queue_delay_ms;
  }
}

TEST(AimdRateControlTest, DecreaseFromSmallIncomingRatesStopsAtTheFloor) {
  struct Case {
    uint32_t incoming_bps;
    int min_bps;
    uint32_t expected_bps;
  };
  const Case cases[] = {{10000, 0, 10000}, {5000, 0, 10000}, {11200, 0, 10080}, {10000, 20000, 20000}};
  for (const Case& c : cases) {
    AimdRateControl aimd;
    aimd.SetEstimate(100000, kNowMs);
    if (c.min_bps > 0) aimd.SetMinBitrate(c.min_bps);
    const RateControlSignal input = Signal(BandwidthUsage::kBwOverusing, c.incoming_bps);
    EXPECT_EQ(c.expected_bps, aimd.Update(&input, kNowMs + 100)) << c.incoming_bps;
  }
}

TEST(AimdRateControlTest, OnlyOveruseInitialisesTheEstimateEarly) {
  AimdRateControl aimd;
  const RateControlSignal normal = Signal(BandwidthUsage::kBwNormal, 500000);
  const RateControlSignal underuse = Signal(BandwidthUsage::kBwUnderusing, 500000);
  EXPECT_EQ(30000000u, aimd.Update(&normal, kNowMs));
  EXPECT_EQ(30000000u, aimd.Update(&underuse, kNowMs + 1000));
  EXPECT_FALSE(aimd.ValidEstimate());
  const RateControlSignal overuse = Signal(BandwidthUsage::kBwOverusing, 500000);
  EXPECT_EQ(450000u, aimd.Update(&overuse, kNowMs + 2000));
  EXPECT_TRUE(aimd.ValidEstimate());
}

TEST(AimdRateControlTest, IncomingRateInitialisesAfterFiveSeconds) {
  AimdRateControl aimd;
  const RateControlSignal normal = Signal(BandwidthUsage::kBwNormal, 500000);
  aimd.Update(&normal, kNowMs);
  EXPECT_EQ(30000000u, aimd.Update(&normal, kNowMs + 5000));
  EXPECT_FALSE(aimd.ValidEstimate());
  const uint32_t estimate = aimd.Update(&normal, kNowMs + 5001);
  EXPECT_TRUE(aimd.ValidEstimate());
  EXPECT_GE(estimate, 500000u);
  EXPECT_LE(estimate, 500000u * 22 / 10 + 10000);
}

TEST(AimdRateControlTest, FastCandidateIsCappedByTheIncomingMaximum) {
  struct Case {
    int audio_bw_adpt;
    int start_bps;
    uint32_t incoming_bps;
    uint32_t incoming_max_bps;
    uint32_t expected_bps;
    bool force;
  };
  const Case cases[] = {
      // Below 200 kbps the fast candidate may reach 1.5 x the incoming maximum.
      {1, 100000, 70000, 70000, 115000, true},
      // At or above, 1.24 x.
      {1, 300000, 200000, 270000, 344800, true},
      // Switch off: the plain 8 % step only.
      {0, 100000, 70000, 70000, 108000, false},
      {0, 300000, 200000, 270000, 324000, false},
  };
  for (const Case& c : cases) {
    std::atomic<int> audio_bw_adpt{c.audio_bw_adpt};
    AimdRateControl aimd(0, &audio_bw_adpt);
    aimd.SetEstimate(c.start_bps, kNowMs);
    const RateControlSignal input = Signal(BandwidthUsage::kBwNormal, c.incoming_bps, c.incoming_max_bps);
    aimd.Update(&input, kNowMs);  // Hold to increase, no time elapsed: +1000 bps.
    aimd.SetEstimate(c.start_bps, kNowMs);
    EXPECT_EQ(c.expected_bps, aimd.Update(&input, kNowMs + 1000)) << c.start_bps << " switch " << c.audio_bw_adpt;
    EXPECT_EQ(c.force, aimd.IsNeedUpdateForce());
  }
}

TEST(AimdRateControlTest, PlainIncreaseCapFollowsTheNewGccVariant) {
  struct Case {
    uint8_t new_gcc;
    uint32_t expected_bps;
  };
  // 2.2 x 43000 + 10000 = 104600 holds the 8 % step; 2.5 x allows all of it.
  const Case cases[] = {{0, 104600}, {1, 108000}};
  for (const Case& c : cases) {
    AimdRateControl aimd(c.new_gcc);
    aimd.SetEstimate(100000, kNowMs);
    const RateControlSignal input = Signal(BandwidthUsage::kBwNormal, 43000);
    aimd.Update(&input, kNowMs);
    aimd.SetEstimate(100000, kNowMs);
    EXPECT_EQ(c.expected_bps, aimd.Update(&input, kNowMs + 1000)) << int{c.new_gcc};
  }
}

TEST(AimdRateControlTest, MinimumFollowsTheAudioSendSideTrial) {
  struct Case {
    const char* trials;
    uint32_t expected_bps;
  };
  const Case cases[] = {{"", 10000}, {"WebRTC-Audio-SendSideBwe/Enabled/", 5000}};
  for (const Case& c : cases) {
    kiv_test::ScopedFieldTrials trials(c.trials);
    AimdRateControl aimd;
    aimd.SetEstimate(0, kNowMs);
    EXPECT_EQ(c.expected_bps, aimd.LatestEstimate()) << c.trials;
  }
}

TEST(AimdRateControlTest, ReportIntervalFollowsTheEstimate) {
  struct Case {
    int estimate_bps;
    int64_t expected_ms;
  };
  const Case cases[] = {{0, 1000}, {6400, 1000}, {12800, 1000}, {32000, 400}, {64000, 200}, {2000000, 200}};
  for (const Case& c : cases) {
    AimdRateControl aimd;
    aimd.SetStartBitrate(c.estimate_bps);
    EXPECT_EQ(c.expected_ms, aimd.ReportIntervalMs()) << c.estimate_bps;
  }
}

TEST(AimdRateControlTest, RecoveryPeriodStaysWithinBounds) {
  AimdRateControl fresh;
  EXPECT_EQ(3000, fresh.ExpectedRecoveryPeriodMs());
  for (int start_bps : {20000, 100000, 500000, 3000000, 30000000}) {
    for (uint32_t incoming_bps : {15000u, 90000u, 400000u, 2000000u}) {
      AimdRateControl aimd;
      aimd.SetEstimate(start_bps, kNowMs);
      const RateControlSignal input = Signal(BandwidthUsage::kBwOverusing, incoming_bps);
      aimd.Update(&input, kNowMs + 100);
      EXPECT_GE(aimd.ExpectedRecoveryPeriodMs(), 2000) << start_bps << " " << incoming_bps;
      EXPECT_LE(aimd.ExpectedRecoveryPeriodMs(), 50000) << start_bps << " " << incoming_bps;
    }
  }
  AimdRateControl deep;
  deep.SetEstimate(30000000, kNowMs);
  const RateControlSignal input = Signal(BandwidthUsage::kBwOverusing, 1000000);
  deep.Update(&input, kNowMs + 100);
  EXPECT_EQ(50000, deep.ExpectedRecoveryPeriodMs());
}

TEST(AimdRateControlTest, ReductionIsAllowedAfterTheRttOrOnAHalvedRate) {
  AimdRateControl aimd;
  aimd.SetRtt(100);
  aimd.SetEstimate(1000000, kNowMs);
  EXPECT_FALSE(aimd.ReductionAllowed(kNowMs + 99, 600000));
  EXPECT_TRUE(aimd.ReductionAllowed(kNowMs + 99, 400000));
  EXPECT_TRUE(aimd.ReductionAllowed(kNowMs + 100, 600000));
  aimd.SetRtt(10);
  EXPECT_FALSE(aimd.ReductionAllowed(kNowMs + 29, 600000));
  EXPECT_TRUE(aimd.ReductionAllowed(kNowMs + 30, 600000));
}

TEST(AimdRateControlDeathTest, NullInputIsFatal) {
  AimdRateControl aimd;
  EXPECT_DEATH(aimd.Update(nullptr, kNowMs), "Check failed: input");
}

}  // namespace
}  // namespace webrtc
