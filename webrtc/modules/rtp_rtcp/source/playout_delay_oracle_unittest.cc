/*
 * Checks when the oracle starts asking for the playout-delay extension and which report makes it
 * stop. Each test drives its own oracle with plain calls, so the order of the requests and reports
 * is the whole scenario.
 */
#include "webrtc/modules/rtp_rtcp/source/playout_delay_oracle.h"

#include "gtest/gtest.h"

namespace webrtc {
namespace {

constexpr uint32_t kSsrc = 1234;

// Sets just the two block fields that the oracle reads.
ReportBlockList Report(uint32_t ssrc, uint32_t extended_highest_sequence_number) {
  RTCPReportBlock block;
  block.source_ssrc = ssrc;
  block.extended_highest_sequence_number = extended_highest_sequence_number;
  return ReportBlockList{block};
}

TEST(PlayoutDelayOracleTest, NoRequestChangesOnlyTheSsrc) {
  PlayoutDelayOracle oracle;
  oracle.UpdateRequest(kSsrc, PlayoutDelay{-1, -1}, 10);
  EXPECT_FALSE(oracle.send_playout_delay());
  EXPECT_EQ((PlayoutDelay{-1, -1}), oracle.playout_delay());
}

TEST(PlayoutDelayOracleTest, SendsANewDelayUntilAReportPassesItsPacket) {
  PlayoutDelayOracle oracle;
  oracle.UpdateRequest(kSsrc, PlayoutDelay{20, -1}, 100);
  EXPECT_TRUE(oracle.send_playout_delay());
  EXPECT_EQ((PlayoutDelay{20, -1}), oracle.playout_delay());
  oracle.OnReceivedRtcpReportBlocks(Report(kSsrc + 1, 500));  // Another stream.
  oracle.OnReceivedRtcpReportBlocks(Report(kSsrc, 100));      // Not past it.
  EXPECT_TRUE(oracle.send_playout_delay());
  oracle.OnReceivedRtcpReportBlocks(Report(kSsrc, 101));
  EXPECT_FALSE(oracle.send_playout_delay());
  // The same delay again is not a new request.
  oracle.UpdateRequest(kSsrc, PlayoutDelay{20, -1}, 200);
  EXPECT_FALSE(oracle.send_playout_delay());
  // The minimum is unchanged; the new maximum alone starts another request, now counted from 210.
  oracle.UpdateRequest(kSsrc, PlayoutDelay{20, 300}, 210);
  EXPECT_TRUE(oracle.send_playout_delay());
  EXPECT_EQ((PlayoutDelay{20, 300}), oracle.playout_delay());
}

TEST(PlayoutDelayOracleTest, RequestAfterTheWrapNeedsAReportPastTheWrap) {
  PlayoutDelayOracle oracle;
  // Carries no request, but gives the unwrapper a number before the wrap, from which 5 is then
  // placed after it.
  oracle.UpdateRequest(kSsrc, PlayoutDelay{-1, -1}, 65530);
  oracle.UpdateRequest(kSsrc, PlayoutDelay{0, 100}, 5);  // Unwraps to 65541.
  oracle.OnReceivedRtcpReportBlocks(Report(kSsrc, 65535));
  EXPECT_TRUE(oracle.send_playout_delay());
  // 65542 is the first extended number past the request at 65541.
  oracle.OnReceivedRtcpReportBlocks(Report(kSsrc, 65536 + 6));
  EXPECT_FALSE(oracle.send_playout_delay());
}

}  // namespace
}  // namespace webrtc
