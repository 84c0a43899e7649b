#include "webrtc/modules/congestion_controller/loss_differentiation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace webrtc {
namespace {

constexpr int64_t kNowMs = 100000;

// Received records with arrival - send alternating between 0 and
// `offset_swing` ms (so the deviation settles near half the swing), 10 ms
// apart, then one lost record and one received `final_offset` ms late.
std::vector<SentPacketFeedback> PrimedThenLossThen(int offset_swing, int final_offset) {
  std::vector<SentPacketFeedback> records;
  uint16_t sequence = 0;
  int64_t send_ms = 1000;
  for (int i = 0; i < 200; ++i, ++sequence, send_ms += 10) {
    SentPacketFeedback record(send_ms + (i % 2) * offset_swing, sequence);
    record.send_time_ms = send_ms;
    records.push_back(record);
  }
  SentPacketFeedback lost(SentPacketFeedback::kNotReceived, sequence++);
  lost.send_time_ms = send_ms;
  records.push_back(lost);
  send_ms += 10;
  SentPacketFeedback last(send_ms + final_offset, sequence);
  last.send_time_ms = send_ms;
  records.push_back(last);
  return records;
}

TEST(LossDifferentiationTest, LossBeforeALatePacketIsCongestionAndArmsTheHold) {
  LossDifferentiation lda;
  const std::vector<SentPacketFeedback> records = PrimedThenLossThen(20, 100);
  lda.OnFeedback(records, kNowMs, 0.0f);
  // One congestion loss among the window's packets, smoothed by 0.15.
  EXPECT_FLOAT_EQ(0.15f / records.size(), lda.congestion_loss_ratio());
  EXPECT_FLOAT_EQ(0.0f, lda.background_loss_ratio());
  // Armed at 6, one feedback already counted down.
  EXPECT_EQ(5, lda.hold_counter());
  lda.OnFeedback({}, kNowMs + 50, 0.0f);
  EXPECT_EQ(4, lda.hold_counter());
}

TEST(LossDifferentiationTest, SmallDeviationMakesEveryLossBackground) {
  LossDifferentiation lda;
  // Offsets swing by 4 ms and the last is 20 ms late: the deviation stays at or below 5.
  const std::vector<SentPacketFeedback> records = PrimedThenLossThen(4, 20);
  lda.OnFeedback(records, kNowMs, 0.0f);
  EXPECT_FLOAT_EQ(0.0f, lda.congestion_loss_ratio());
  EXPECT_FLOAT_EQ(0.15f / records.size(), lda.background_loss_ratio());
  EXPECT_EQ(0, lda.hold_counter());
}

TEST(LossDifferentiationTest, DecisionFollowsTheRatios) {
  struct Case {
    float congestion;
    float background;
    int32_t congested_after_eight;
  };
  const Case cases[] = {
      {0.10f, 0.20f, 0},  // BR > 1.2 CR and CR < 0.18.
      {0.20f, 0.90f, 1},  // CR >= 0.18.
      {0.10f, 0.12f, 1},  // BR <= 1.2 CR.
      {0.04f, 0.00f, 0},  // CR below 0.05.
  };
  for (const Case& c : cases) {
    LossDifferentiation lda;
    lda.SetRatiosForTesting(c.congestion, c.background);
    // Empty feedbacks leave an empty window, so the ratios stay as set.
    for (int i = 0; i < 8; ++i) lda.OnFeedback({}, kNowMs + i, 0.0f);
    EXPECT_FLOAT_EQ(c.congestion, lda.congestion_loss_ratio());
    EXPECT_FLOAT_EQ(c.background, lda.background_loss_ratio());
    EXPECT_EQ(c.congested_after_eight, lda.congested()) << c.congestion << "," << c.background;
  }
}

TEST(LossDifferentiationTest, MoreThanSevenOfTheLastFifteenDecisionsAreCongested) {
  LossDifferentiation lda;
  lda.SetRatiosForTesting(0.20f, 0.0f);
  for (int i = 0; i < 7; ++i) lda.OnFeedback({}, kNowMs, 0.0f);
  EXPECT_EQ(0, lda.congested());
  lda.OnFeedback({}, kNowMs, 0.0f);
  EXPECT_EQ(1, lda.congested());
  lda.SetRatiosForTesting(0.0f, 0.0f);
  for (int i = 0; i < 7; ++i) lda.OnFeedback({}, kNowMs, 0.0f);
  EXPECT_EQ(1, lda.congested());  // Still eight of the last fifteen.
  lda.OnFeedback({}, kNowMs, 0.0f);
  EXPECT_EQ(0, lda.congested());
}

TEST(LossDifferentiationTest, EmptyWindowLeavesTheRatiosFinite) {
  LossDifferentiation lda;
  lda.OnFeedback({}, kNowMs, 0.0f);
  lda.OnFeedback({}, kNowMs + 5000, 0.0f);
  EXPECT_TRUE(std::isfinite(lda.congestion_loss_ratio()));
  EXPECT_TRUE(std::isfinite(lda.background_loss_ratio()));
  EXPECT_EQ(0.0f, lda.congestion_loss_ratio());
}

TEST(LossDifferentiationTest, WindowDropsOneEntryOlderThanThreeSeconds) {
  LossDifferentiation lda;
  const std::vector<SentPacketFeedback> lossy = PrimedThenLossThen(4, 0);
  lda.OnFeedback(lossy, kNowMs, 0.0f);
  const float after_loss = lda.background_loss_ratio();
  // 3001 ms later the lossy entry leaves the window: the share decays.
  std::vector<SentPacketFeedback> clean(lossy.begin(), lossy.begin() + 10);
  lda.OnFeedback(clean, kNowMs + 3001, 0.0f);
  EXPECT_FLOAT_EQ(after_loss * 0.85f, lda.background_loss_ratio());
}

}  // namespace
}  // namespace webrtc
