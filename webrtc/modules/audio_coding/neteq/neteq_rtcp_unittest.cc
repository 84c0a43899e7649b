/*
 * Checks the receive statistics by feeding hand-picked sequence numbers and arrival times through
 * a small helper and comparing the report with figures worked out by hand. Each test starts from
 * Init, and the order of the report calls matters, because a call that resets the baseline changes
 * the next fraction.
 */
#include "webrtc/modules/audio_coding/neteq/neteq_rtcp.h"

#include "gtest/gtest.h"

namespace webrtc {
namespace {

void Receive(NetEqRtcp* rtcp, uint16_t sequence_number, uint32_t timestamp, uint32_t arrival) {
  RtpHeaderInfo header;
  header.sequence_number = sequence_number;
  header.timestamp = timestamp;
  rtcp->Update(header, arrival);
}

TEST(NetEqRtcpTest, WrapLateAndDuplicatePackets) {
  NetEqRtcp rtcp;
  rtcp.Init(65534);
  // Arrival equals timestamp, so the transit stays constant and jitter must be zero.
  for (uint16_t s : {65534, 65535, 0, 1}) Receive(&rtcp, s, 160u * s, 160u * s);
  RtcpStatistics stats;
  rtcp.GetStatistics(false, &stats);
  // One wrap plus sequence number 1: 65536 + 1.
  EXPECT_EQ(65537u, stats.extended_highest_sequence_number);
  EXPECT_EQ(0u, stats.cumulative_lost);
  EXPECT_EQ(0u, stats.jitter);

  Receive(&rtcp, 65535, 0, 0);  // Late: counted, moves nothing.
  Receive(&rtcp, 1, 0, 0);      // Duplicate.
  rtcp.GetStatistics(false, &stats);
  EXPECT_EQ(65537u, stats.extended_highest_sequence_number);
  // Six packets were received against 65537 - 65534 + 1 = 4 expected.
  EXPECT_EQ(0u, stats.cumulative_lost);  // More received than expected.
  EXPECT_EQ(0, stats.fraction_lost);
}

TEST(NetEqRtcpTest, FractionLostSinceTheLastResetOfItsBaseline) {
  NetEqRtcp rtcp;
  rtcp.Init(100);
  // Number 100 is itself lost, yet it counts because Init set the base there. Number 199 arrives,
  // so the expected count is the full 100.
  for (uint16_t s = 100; s < 200; ++s)
    if (s % 4 != 0) Receive(&rtcp, s, 0, 0);  // A quarter lost.
  RtcpStatistics stats;
  rtcp.GetStatistics(true, &stats);
  EXPECT_EQ(25u, stats.cumulative_lost);
  EXPECT_EQ(64, stats.fraction_lost);  // 25 x 256 / 100.
  rtcp.GetStatistics(true, &stats);  // No reset: the same again.
  EXPECT_EQ(64, stats.fraction_lost);
  // This report still uses the old baseline and moves it afterwards, so the change shows in the
  // next call.
  rtcp.GetStatistics(false, &stats);
  EXPECT_EQ(64, stats.fraction_lost);
  rtcp.GetStatistics(false, &stats);  // Nothing since.
  EXPECT_EQ(0, stats.fraction_lost);
  EXPECT_EQ(25u, stats.cumulative_lost);
}

TEST(NetEqRtcpTest, JitterStartsAtTheSecondPacketAndSmoothsBySixteen) {
  NetEqRtcp rtcp;
  rtcp.Init(0);
  Receive(&rtcp, 0, 1000, 5000);  // Sets the transit only.
  RtcpStatistics stats;
  rtcp.GetStatistics(true, &stats);
  EXPECT_EQ(0u, stats.jitter);
  Receive(&rtcp, 1, 1160, 5160 + 32);  // 32 units late: jitter Q4 = (512 + 8) >> 4 = 32 -> 2.
  rtcp.GetStatistics(true, &stats);
  EXPECT_EQ(2u, stats.jitter);
  NetEqRtcp empty;
  // With no packets the expected count is still 1; the check for zero received keeps that from
  // being reported as a loss.
  empty.Init(7);
  empty.GetStatistics(false, &stats);
  EXPECT_EQ(0u, stats.cumulative_lost);
  EXPECT_EQ(0, stats.fraction_lost);
}

}  // namespace
}  // namespace webrtc
