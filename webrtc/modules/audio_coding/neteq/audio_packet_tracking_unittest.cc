/*
 * Feeds the tracker received and decoded sequence numbers and compares the lines captured by log_
 * with exact text. Time comes from clock_, which the tests advance by hand, so the 15 s interval
 * passes on demand. A block entry reads base, lost, covered but not received, mismatches between
 * received and decoded, and rank-flagged packets. Where the final report is checked, the tracker
 * sits in an inner scope or a smart pointer, so that its destructor has already logged.
 */
#include "webrtc/modules/audio_coding/neteq/audio_packet_tracking.h"

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

RtpHeaderInfo Header(uint16_t sequence_number, bool ranked = false) {
  RtpHeaderInfo header;
  header.sequence_number = sequence_number;
  header.has_audio_ranking_level = ranked;
  header.audio_ranking_flag = ranked;
  return header;
}

class AudioPacketTrackingTest : public ::testing::Test {
 protected:
  SimulatedClock clock_{int64_t{1000000} * 1000};
  kiv_test::CapturingLogSink log_{rtc::LS_INFO};
};

TEST_F(AudioPacketTrackingTest, FirstPacketFillsItsBlockAndAGapBlockShowsAllLost) {
  {
    AudioPacketTracking tracking(77, &clock_);
    tracking.OnPacketReceived(Header(1000));
    EXPECT_EQ(1, log_.CountExact("AudioPacketTracking recv first packet [77], seq:1000, base:960"));
    // Numbers 960 to 999 stay unseen in this block, but they precede the first packet and are not
    // counted as lost.
    for (uint16_t s = 1001; s < 1024; ++s) tracking.OnPacketReceived(Header(s));
    tracking.OnPacketReceived(Header(1100));  // 1024..1087 never came.
    for (uint16_t s = 1101; s < 1152; ++s) tracking.OnPacketReceived(Header(s));
    EXPECT_EQ(3u, tracking.received_blocks());
    for (uint16_t s = 1000; s < 1024; ++s) tracking.OnPacketDecoded(s);
    for (uint16_t s = 1100; s < 1152; ++s) tracking.OnPacketDecoded(s);
    EXPECT_EQ(0, log_.Count("AudioPacketTracking [77]"));  // No report before 15 s.
  }
  // At release: block 960 complete, block 1024 all lost, block 1088 lost 1088..1099.
  const float loss = (64.f + 12.f) / (3 * 64);
  // (64 + 12) / 192 gives 0.395833: block 960 has nothing to list, yet its 64 packets still count
  // in the divisor.
  char ratio[32];
  snprintf(ratio, sizeof(ratio), "%f", static_cast<double>(loss));
  EXPECT_EQ(1, log_.CountExact(std::string("AudioPacketTracking [77], 1024:64:0:0:0, 1088:12:0:0:0") +
                               ", loss " + ratio + ", rank 0.000000, discard 0.000000"));
}

TEST_F(AudioPacketTrackingTest, ARefusedPacketIsADiscardAndRankFlagsAreCounted) {
  {
    AudioPacketTracking tracking(5, &clock_);
    for (uint16_t s = 0; s < 64; ++s) tracking.OnPacketReceived(Header(s, s < 3));
    for (uint16_t s = 0; s < 64; ++s)
      if (s != 10) tracking.OnPacketDecoded(s);  // 10 was refused by NetEq.
  }
  // One discard in 64 packets gives 0.015625; the three flags fill the last field but leave the
  // rank ratio at zero.
  EXPECT_EQ(1, log_.CountExact("AudioPacketTracking [5], 0:0:0:1:3, loss 0.000000, rank 0.000000, "
                               "discard 0.015625"));
}

TEST_F(AudioPacketTrackingTest, NothingDecodedNothingReportedUntilRelease) {
  auto tracking = std::make_unique<AudioPacketTracking>(9, &clock_);
  for (uint16_t s = 0; s < 640; ++s) {
    tracking->OnPacketReceived(Header(s));
    clock_.AdvanceTimeMilliseconds(20);
  }
  EXPECT_EQ(0, log_.Count("AudioPacketTracking [9]"));
  tracking.reset();
  EXPECT_EQ(0, log_.Count("AudioPacketTracking [9]"));  // Nothing decoded: nothing to pair.
}

TEST_F(AudioPacketTrackingTest, ReportsEvery15SecondsForBlocksWellBehind) {
  AudioPacketTracking tracking(3, &clock_);
  uint16_t s = 0;
  // 800 steps of 20 ms make 16 s, enough for one report.
  for (int i = 0; i < 800; ++i, ++s) {
    if (s % 100 != 50) tracking.OnPacketReceived(Header(s));
    tracking.OnPacketDecoded(s);
    clock_.AdvanceTimeMilliseconds(20);
  }
  // Copied while the tracker is still alive, so its destructor's line is not counted.
  const std::vector<std::string> lines = log_.lines();
  int reports = 0;
  for (const std::string& line : lines)
    if (line.find("AudioPacketTracking [3]") != std::string::npos) ++reports;
  // Blocks 0 to 576 hold 640 packets, six of them lost, hence 6 / 640 = 0.009375; the losses at
  // 650 and 750 lie in blocks too recent to report.
  EXPECT_EQ(1, reports);
  // Packet 751 is decoded 15 s after packet 0: blocks up to 576 are 128 behind.
  // Each lost packet was also "decoded" here (concealed), so it is a discard too.
  EXPECT_EQ(1, log_.CountExact("AudioPacketTracking [3], 0:1:0:1:0, 128:1:0:1:0, 192:1:0:1:0, "
                               "320:1:0:1:0, 448:1:0:1:0, 512:1:0:1:0, loss 0.009375, "
                               "rank 0.000000, discard 0.009375"));
}

TEST_F(AudioPacketTrackingTest, RecoveredPacketsCoverTheGapBeforeThem) {
  {
    AudioPacketTracking tracking(4, &clock_);
    tracking.OnPacketReceived(Header(0));
    tracking.OnPacketReceived(Header(1));
    tracking.OnPacketReceived(Header(5), /*recovered=*/true);  // 2..4 covered.
    for (uint16_t s = 6; s < 64; ++s) tracking.OnPacketReceived(Header(s));
    for (uint16_t s = 0; s < 64; ++s) tracking.OnPacketDecoded(s);
  }
  // Covered but not received: rank 3; decoded but not received: discard 3.
  EXPECT_TRUE(log_.Contains("AudioPacketTracking [4], 0:0:3:3:0"));
}

TEST_F(AudioPacketTrackingTest, BlockMapsStayBounded) {
  AudioPacketTracking tracking(6, &clock_);
  // Successive numbers are 97 * 331 = 32107 apart, just under half of 65536, so by the usual
  // wraparound rule each is a jump forward of about 501 blocks.
  for (uint32_t i = 0; i < 200000; i += 97) tracking.OnPacketReceived(Header(static_cast<uint16_t>(i * 331)));
  EXPECT_LE(tracking.received_blocks(), AudioPacketTracking::kMaxBlocks);
}

}  // namespace
}  // namespace webrtc
