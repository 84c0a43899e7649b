/*
 * Checks the bitrate limits, the packet size limit and the overhead arithmetic against figures
 * worked out by hand. The limits run from a table of layer sets, the packet size is probed on both
 * sides of a full ethernet frame, and the overhead cases include rates and sizes at which an
 * unsigned subtraction or a division would go wrong.
 */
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
  // The two-layer rows add maxima of 200000 + 1200000 = 1400000 and padding of 150000 + 300000 =
  // 450000, which the last row's transmit minimum of 600000 replaces. A single layer pads with its
  // minimum of 50000 only when suspension is on.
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
  // One byte below the refusal limit leaves 1500 - 1499 = 1 byte.
  EXPECT_EQ(1u, MaxPacketSizeForTransportOverhead(1499, 1200).value_or(0));
  // An overhead of 48 leaves 1452, so the configured 1200 wins; in the next check 1500 - 100 =
  // 1400 is below the configured 1460.
  EXPECT_EQ(1200u, MaxPacketSizeForTransportOverhead(48, 1200).value_or(0));
  EXPECT_EQ(1400u, MaxPacketSizeForTransportOverhead(100, 1460).value_or(0));
}

TEST(SendStreamBitrateLimitsTest, OverheadTrialTakesEveryPacketsHeadersOffPayloadAndProtection) {
  const SendStreamPacketOverhead overhead{/*max_packet_size=*/1200, /*rtp_overhead=*/12,
                                          /*transport_overhead=*/28};
  // 1000000 bps fill ceil(1000000 / (8 x 1228)) = 102 packets of 40 header bytes.
  EXPECT_EQ(1000000u - 102u * 8 * 40, PayloadBitrateAfterOverhead(1000000, overhead));
  // A rate below one packet's headers leaves nothing.
  EXPECT_EQ(0u, PayloadBitrateAfterOverhead(100, overhead));
  // The target's 800000 bps fill ceil(800000 / (8 x 1216)) = 83 packets.
  EXPECT_EQ(200000u - 83u * 8 * 40, ProtectionBitrateAfterOverhead(1000000, 800000, overhead));
  // The protection share is 10000, less than the 83 x 320 = 26560 header bits, so the result stops
  // at 0.
  EXPECT_EQ(0u, ProtectionBitrateAfterOverhead(810000, 800000, overhead));
  // A rate below the target has no protection share even before headers are taken off.
  EXPECT_EQ(0u, ProtectionBitrateAfterOverhead(700000, 800000, overhead));
  // An RTP overhead as large as the packet leaves no room: no division by 0.
  EXPECT_EQ(0u, ProtectionBitrateAfterOverhead(1000000, 800000, {12, 12, 0}));
  // A packet size of 0 must return before the packet count divides by it.
  EXPECT_EQ(0u, PayloadBitrateAfterOverhead(1000000, {0, 0, 0}));
}

}  // namespace
}  // namespace webrtc
