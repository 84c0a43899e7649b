#include "webrtc/modules/congestion_controller/uplink_low_bandwidth_detector.h"

#include <gtest/gtest.h>

namespace webrtc {
namespace {

TEST(UplinkLowBandwidthDetectorTest, ThresholdsFollowTheMaximumBitrate) {
  struct Case {
    int max_bps;
    uint32_t begin_bps;
    uint32_t end_bps;
  };
  const Case cases[] = {{1000000, 200000, 400000}, {200000, 100000, 100000}, {5000000, 1000000, 2000000}};
  for (const Case& c : cases) {
    UplinkLowBandwidthDetector detector(nullptr, nullptr);
    detector.SetMaxBitrate(c.max_bps);
    EXPECT_EQ(c.begin_bps, detector.begin_threshold_bps());
    EXPECT_EQ(c.end_bps, detector.end_threshold_bps());
  }
}

TEST(UplinkLowBandwidthDetectorTest, FlagRisesAfter4001MsOfOvershootAndClearsOnRecovery) {
  struct Case {
    int64_t low_for_ms;
    float send_ratio;
    bool raised;
  };
  const Case cases[] = {{4001, 1.1f, true}, {4000, 1.1f, false}, {4001, 1.0f, false}};
  for (const Case& c : cases) {
    std::atomic<int> audio_bw_adpt{1};
    std::atomic<bool> flag{false};
    UplinkLowBandwidthDetector detector(&audio_bw_adpt, &flag);
    detector.SetMaxBitrate(1000000);
    detector.Update(150000, 300, 400, c.send_ratio, 0);
    detector.Update(150000, 300, 400, c.send_ratio, c.low_for_ms);
    EXPECT_EQ(c.raised, flag.load()) << c.low_for_ms << " " << c.send_ratio;
  }
  std::atomic<int> audio_bw_adpt{1};
  std::atomic<bool> flag{false};
  UplinkLowBandwidthDetector detector(&audio_bw_adpt, &flag);
  detector.Update(150000, 300, 400, 1.5f, 0);
  detector.Update(150000, 300, 200, 1.5f, 5000);  // The RTT caps the queue delay: not long.
  EXPECT_FALSE(flag.load());
  detector.Update(150000, 300, 400, 1.5f, 9001);
  detector.Update(150000, 300, 400, 1.5f, 13002);
  EXPECT_TRUE(flag.load());
  detector.Update(400000, 100, 400, 1.5f, 14000);  // Not above the end threshold.
  EXPECT_TRUE(flag.load());
  detector.Update(400001, 100, 400, 1.5f, 15000);
  EXPECT_FALSE(flag.load());
  flag = true;
  audio_bw_adpt = 0;  // Switch off: cleared at once.
  detector.Update(150000, 300, 400, 1.5f, 16000);
  EXPECT_FALSE(flag.load());
}

}  // namespace
}  // namespace webrtc
