#include "webrtc/modules/audio_coding/neteq/delay_manager.h"

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/audio_coding/neteq/delay_peak_detector.h"
#include "webrtc/modules/audio_coding/neteq/test/scoped_neteq_switches.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace webrtc {
namespace {

constexpr int kRate = 8000;

TEST(DelayPeakDetectorTest, ThresholdComesFromThePacketLength) {
  TickTimer timer;
  DelayPeakDetector detector(&timer);
  detector.SetPacketAudioLength(20);  // 78 / 20 = 3 packets.
  detector.Update(1, 1);  // Not a spike: no stopwatch.
  for (int i = 0; i < 50; ++i) timer.Increment();
  EXPECT_FALSE(detector.Update(4, 1));  // 4 > 1 + 3: the first spike starts the clock.
  for (int i = 0; i < 50; ++i) timer.Increment();
  EXPECT_FALSE(detector.Update(4, 2));  // 4 is neither > 2 + 3 nor > 4.
  EXPECT_EQ(-1, detector.MaxPeakHeight());
  EXPECT_FALSE(detector.Update(5, 2));  // > 4: recorded.
  EXPECT_EQ(5, detector.MaxPeakHeight());

  DelayPeakDetector long_packets(&timer);
  long_packets.SetPacketAudioLength(100);  // Threshold 0: anything above the target.
  long_packets.SetPacketAudioLength(0);    // Ignored.
  long_packets.Update(3, 2);
  timer.Increment();
  long_packets.Update(3, 2);
  EXPECT_EQ(3, long_packets.MaxPeakHeight());
}

TEST(DelayPeakDetectorTest, PeakConditionHistoryAndReset) {
  TickTimer timer;
  DelayPeakDetector detector(&timer);
  detector.SetPacketAudioLength(20);
  auto wait_ms = [&timer](int ms) {
    for (int i = 0; i < ms / 10; ++i) timer.Increment();
  };
  EXPECT_FALSE(detector.Update(10, 1));  // Starts the stopwatch.
  EXPECT_FALSE(detector.Update(10, 1));  // Same tick: elapsed 0, nothing.
  EXPECT_EQ(-1, detector.MaxPeakHeight());
  wait_ms(500);
  EXPECT_FALSE(detector.Update(10, 1));  // One peak: not yet a condition.
  EXPECT_EQ(500u, detector.MaxPeakPeriod());
  wait_ms(500);
  EXPECT_TRUE(detector.Update(12, 1));
  EXPECT_EQ(12, detector.MaxPeakHeight());
  wait_ms(900);
  EXPECT_TRUE(detector.Update(1, 1));  // 900 <= 2 x 500.
  wait_ms(200);
  EXPECT_FALSE(detector.Update(1, 1));  // 1100 > 1000.
  for (int i = 0; i < 9; ++i) {
    wait_ms(100);
    detector.Update(20 + i, 1);
  }
  EXPECT_EQ(28, detector.MaxPeakHeight());  // The last eight of eleven peaks.
  EXPECT_EQ(100u, detector.MaxPeakPeriod());  // 1100 and 500 pushed out.

  wait_ms(15000);  // Too long a period: restarts the clock only.
  detector.Update(30, 1);
  EXPECT_EQ(28, detector.MaxPeakHeight());
  wait_ms(20010);  // The network changed: all forgotten, no stopwatch.
  EXPECT_FALSE(detector.Update(30, 1));
  EXPECT_EQ(-1, detector.MaxPeakHeight());
  EXPECT_EQ(0u, detector.MaxPeakPeriod());
  wait_ms(100);
  detector.Update(30, 1);  // Starts over: only the clock.
  EXPECT_EQ(-1, detector.MaxPeakHeight());
}

class DelayManagerTest : public ::testing::Test {
 protected:
  DelayManagerTest() : manager_(200, &detector_, &timer_) {}

  // Packets of `packet_ms`, each arriving `arrival_ms` after the previous one.
  void Feed(int count, int packet_ms, int arrival_ms) {
    for (int i = 0; i < count; ++i) {
      ASSERT_EQ(0, manager_.Update(sequence_, timestamp_, kRate));
      sequence_++;
      timestamp_ += packet_ms * kRate / 1000;
      Wait(arrival_ms);
    }
  }
  void Wait(int ms) {
    for (int t = 0; t < ms / 10; ++t) timer_.Increment();
    clock_.AdvanceTimeMillis(ms);
  }

  rtc::ScopedFakeClock clock_{int64_t{1000000} * 1000000};
  TickTimer timer_;
  DelayPeakDetector detector_{&timer_};
  DelayManager manager_;
  uint16_t sequence_ = 65500;  // Crosses the wrap.
  uint32_t timestamp_ = 0xFFFFF000u;
};

TEST_F(DelayManagerTest, SteadyPacketsSettleOnTheCumulativeFloor) {
  ASSERT_EQ(0, manager_.SetPacketAudioLength(20));
  Feed(100, 20, 20);
  EXPECT_EQ(1, manager_.last_iat_packets());
  EXPECT_EQ(768, manager_.iat_cumulative_sum());
  EXPECT_EQ(768, manager_.max_iat_cumulative_sum());
  EXPECT_EQ(1, manager_.base_target_level());
  EXPECT_EQ(3 << 8, manager_.TargetLevel());  // 60 ms.
  EXPECT_EQ(60, manager_.least_required_delay_ms());
  EXPECT_NEAR(0, manager_.EstimatedClockDriftPpm(), 20000);
  EXPECT_FALSE(manager_.PeakFound());
}

TEST_F(DelayManagerTest, AReorderedPacketAddsItsDistance) {
  ASSERT_EQ(0, manager_.SetPacketAudioLength(20));
  Feed(10, 20, 20);
  const uint16_t newest = sequence_ - 1;
  // Two ahead (one lost): iat 1 - 1 = 0.
  ASSERT_EQ(0, manager_.Update(newest + 2, timestamp_ + 160, kRate));
  EXPECT_EQ(0, manager_.last_iat_packets());
  // The missing one now, in the same tick: uses the stored length; 0 + (newest + 3 - (newest + 1)).
  ASSERT_EQ(0, manager_.Update(newest + 1, timestamp_, kRate));
  EXPECT_EQ(2, manager_.last_iat_packets());
  EXPECT_EQ(-1, manager_.Update(newest + 3, timestamp_ + 320, 0));
}

TEST_F(DelayManagerTest, OptimizeSwitchRaisesLowTargetsToTheWindowedMaximum) {
  // A 500 ms stall in a steady stream lifts the cumulative sum to 25 x 256 + 512.
  // Indexed by the inter-arrival time (switch 0 or 1) the histogram says one
  // packet, and the target rises to the windowed maximum, capped at 200 ms
  // (400 ms with 1). Indexed by the sum (2 or 3), the histogram itself follows
  // the sum, which drifts back slowly: above either cap, nothing is capped.
  struct Case {
    int optimize;
    int expected_target;
  };
  for (const Case& c : {Case{0, 2560}, Case{1, 5120}, Case{2, -1}, Case{3, -1}}) {
    SCOPED_TRACE(c.optimize);
    test::ScopedNetEqSwitches switches(c.optimize, 0);
    manager_.Reset();
    ASSERT_EQ(0, manager_.SetPacketAudioLength(20));
    Feed(20, 20, 20);
    Wait(480);
    Feed(30, 20, 20);
    EXPECT_EQ(25 * 256 + 512, manager_.max_iat_cumulative_sum());
    if (c.optimize >= 2) {
      const int sum_packets = manager_.iat_cumulative_sum() >> 8;
      EXPECT_EQ(26, sum_packets);
      EXPECT_EQ(sum_packets, manager_.base_target_level());
      EXPECT_EQ(sum_packets << 8, manager_.TargetLevel());
    } else {
      EXPECT_EQ(1, manager_.base_target_level());
      EXPECT_GT(manager_.iat_vector()[1], 1 << 29);
      EXPECT_EQ(c.expected_target, manager_.TargetLevel());
    }
  }
}

TEST_F(DelayManagerTest, SumIndexedHistogramForgetsFaster) {
  // After the same history, the faster forgetting (32702) leaves less of the
  // old peak in its bin than 32745 does.
  int bin_after[2];
  for (int optimize : {0, 2}) {
    test::ScopedNetEqSwitches switches(optimize, 0);
    manager_.Reset();
    ASSERT_EQ(0, manager_.SetPacketAudioLength(20));
    Feed(30, 20, 20);
    Wait(80);  // iat 5 once.
    Feed(1, 20, 20);
    const int index = optimize ? manager_.iat_cumulative_sum() >> 8 : 5;
    Feed(1, 20, 20);
    const int peak_bin_before = manager_.iat_vector()[index];
    Feed(50, 20, 20);
    bin_after[optimize ? 1 : 0] = static_cast<int>(
        int64_t{manager_.iat_vector()[index]} * 1000 / std::max(peak_bin_before, 1));
  }
  EXPECT_LT(bin_after[1], bin_after[0]);
}

TEST_F(DelayManagerTest, ArqExtraDelayIsAddedBelow600MsInWholePackets) {
  struct Case {
    int packet_ms;
    int iat_packets;
    int expected_ms;
  };
  // Below 200 ms the windowed maximum of the cumulative sum raises the
  // target to the 200 ms cap first (the sum grows by iat - 1 packets a packet).
  const Case cases[] = {
      {50, 2, 350},   // 200 + 150.
      {20, 5, 340},   // 200 + 150 = 350, down to 17 packets.
      {50, 10, 600},  // 500 + 150, at most 600.
      {50, 13, 650},  // Above 599: no extra delay.
  };
  test::ScopedNetEqSwitches switches(0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected_ms);
    manager_.Reset();
    manager_.SetExtraDelay(150);
    ASSERT_EQ(0, manager_.SetPacketAudioLength(c.packet_ms));
    Feed(40, c.packet_ms, c.packet_ms * c.iat_packets);
    EXPECT_EQ(c.expected_ms / c.packet_ms << 8, manager_.TargetLevel());
  }
  // The switch off: no extra delay, the raised target alone.
  test::ScopedNetEqSwitches off(0, 0);
  manager_.Reset();
  manager_.SetExtraDelay(150);
  ASSERT_EQ(0, manager_.SetPacketAudioLength(50));
  Feed(40, 50, 100);
  EXPECT_EQ(4 << 8, manager_.TargetLevel());
  manager_.SetExtraDelay(-5);  // Never negative.
  Feed(1, 50, 100);
  EXPECT_EQ(4 << 8, manager_.TargetLevel());
}

TEST_F(DelayManagerTest, LimitsLengthsAndDelays) {
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, manager_.SetPacketAudioLength(0));
  EXPECT_EQ(1, log.CountExact("SetPacketAudioLength: length_ms = 0"));

  int lower = 0, higher = 0;
  manager_.BufferLimits(&lower, &higher);  // No packet length: a wide window.
  EXPECT_EQ(768, lower);
  EXPECT_EQ(768 + 0x7FFF, higher);
  ASSERT_EQ(0, manager_.SetPacketAudioLength(20));
  manager_.BufferLimits(&lower, &higher);
  EXPECT_EQ(768, lower);
  EXPECT_EQ(1024, higher);
  manager_.BufferLimits(nullptr, &higher);
  EXPECT_EQ(1, log.CountExact("BufferLimits: NULL pointers supplied as input"));

  // 200 packets x 20 ms x 3/4 = 3000 ms at most.
  EXPECT_FALSE(manager_.SetMinimumDelay(3001));
  EXPECT_FALSE(manager_.SetMinimumDelay(1500));  // Above the maximum (1024 at start).
  EXPECT_TRUE(manager_.SetMaximumDelay(0));
  EXPECT_TRUE(manager_.SetMinimumDelay(1500));
  EXPECT_FALSE(manager_.SetMaximumDelay(1000));  // Below the minimum.
  EXPECT_FALSE(manager_.SetMaximumDelay(10));
  EXPECT_TRUE(manager_.SetMaximumDelay(2000));
  Feed(30, 20, 20);
  EXPECT_EQ(1500 * 256 / 20, manager_.TargetLevel());  // Raised to the minimum delay.

  manager_.LastDecodedWasCngOrDtmf(false);
  EXPECT_EQ(-1, manager_.last_pack_cng_or_dtmf());
  manager_.set_last_pack_cng_or_dtmf(0);
  manager_.LastDecodedWasCngOrDtmf(false);
  EXPECT_EQ(0, manager_.last_pack_cng_or_dtmf());
  manager_.LastDecodedWasCngOrDtmf(true);
  EXPECT_EQ(1, manager_.last_pack_cng_or_dtmf());
}

TEST_F(DelayManagerTest, ResetStartsFromTheGeometricHistogram) {
  manager_.Reset();
  const DelayManager::IATVector& histogram = manager_.iat_vector();
  ASSERT_EQ(65u, histogram.size());
  EXPECT_EQ(8193 << 16, histogram[0]);
  EXPECT_EQ(4096 << 16, histogram[1]);
  EXPECT_EQ(1 << 16, histogram[13]);
  EXPECT_EQ(0, histogram[14]);
  EXPECT_EQ(1024, manager_.TargetLevel());
  EXPECT_EQ(4, manager_.base_target_level());
}

}  // namespace
}  // namespace webrtc
