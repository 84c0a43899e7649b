#include "webrtc/video/send_stream_bitrate_limits.h"

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"

namespace webrtc {
namespace {

VideoStreamLayer Layer(int min_bps, int target_bps, int max_bps) {
  VideoStreamLayer layer;
  layer.min_bitrate_bps = min_bps;
  layer.target_bitrate_bps = target_bps;
  layer.max_bitrate_bps = max_bps;
  return layer;
}

TEST(SendStreamBitrateLimitsTest, PaddingAndMaximumFollowTheStreams) {
  struct Case {
    std::vector<VideoStreamLayer> streams;
    int min_transmit_bps;
    bool suspend_below_min;
    uint32_t max_bps;
    int padding_bps;
  };
  const Case cases[] = {
      {{Layer(50000, 150000, 200000)}, 0, false, 200000, 0},
      {{Layer(50000, 150000, 200000)}, 80000, false, 200000, 80000},
      {{Layer(50000, 150000, 200000)}, 0, true, 200000, 50000},
      {{Layer(50000, 150000, 200000), Layer(300000, 800000, 1200000)}, 0, false, 1400000, 450000},
      {{Layer(50000, 150000, 200000), Layer(300000, 800000, 1200000)}, 600000, false, 1400000, 600000},
  };
  for (const Case& c : cases) {
    const SendStreamBitrateLimits limits = BitrateLimitsForStreams(c.streams, c.min_transmit_bps, c.suspend_below_min);
    EXPECT_EQ(10000, limits.min_bitrate_bps);
    EXPECT_EQ(c.max_bps, limits.max_bitrate_bps);
    EXPECT_EQ(c.padding_bps, limits.max_padding_bitrate_bps);
  }
}

TEST(SendStreamBitrateLimitsTest, TransportOverheadOfAWholeFrameIsRefused) {
  kiv_test::CapturingLogSink log;
  EXPECT_FALSE(MaxPacketSizeForTransportOverhead(1500, 1200).has_value());
  EXPECT_FALSE(MaxPacketSizeForTransportOverhead(65535, 1200).has_value());
  EXPECT_EQ(2, log.Count("Transport overhead exceeds size of ethernet frame"));
  EXPECT_EQ(1u, MaxPacketSizeForTransportOverhead(1499, 1200).value_or(0));
  EXPECT_EQ(1200u, MaxPacketSizeForTransportOverhead(48, 1200).value_or(0));
  EXPECT_EQ(1400u, MaxPacketSizeForTransportOverhead(100, 1460).value_or(0));
}

}  // namespace
}  // namespace webrtc
