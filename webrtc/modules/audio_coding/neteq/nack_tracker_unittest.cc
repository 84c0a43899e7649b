#include "webrtc/modules/audio_coding/neteq/nack_tracker.h"

#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/audio_coding/neteq/test/scoped_neteq_switches.h"
#include "webrtc/modules/rtp_rtcp/include/last_round_trip_time.h"
#include "webrtc/modules/rtp_rtcp/mocks/mock_rtcp_receiver_observers.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/receiver_report.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rtcp_packet_test_util.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/time_util.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr uint32_t kSamplesPerPacket = 160;  // 20 ms at 8 kHz.

uint32_t Ts(uint16_t sequence_number) {
  return 0xFFFF0000u + sequence_number * kSamplesPerPacket;  // Wraps on the way.
}

class NackTrackerTest : public ::testing::Test {
 protected:
  NackTrackerTest() : nack_(NackTracker::Create(2)) {
    nack_->UpdateSampleRate(8000);
    nack_->SetMaxNackListSize(500);
  }
  void Receive(uint16_t sequence_number) {
    nack_->UpdateLastReceivedPacket(sequence_number, Ts(sequence_number));
  }
  void Decode(uint16_t sequence_number) {
    nack_->UpdateLastDecodedPacket(sequence_number, Ts(sequence_number));
  }
  void Advance(int ms) { clock_.AdvanceTimeMillis(ms); }

  rtc::ScopedFakeClock clock_{int64_t{1000000} * 1000000};
  std::unique_ptr<NackTracker> nack_;
};

using List = std::vector<uint16_t>;

// Our sender report echoed back by the remote's receiver report after a
// round trip of `rtt_ms` (the remote held it 20 ms), taken by the RTCP
// receiver of a sending stream.
void RoundTripThroughRtcp(int64_t rtt_ms) {
  constexpr uint32_t kLocalSsrc = 0x1234;
  constexpr uint32_t kRemoteSsrc = 0x5678;
  SimulatedClock clock(1335900000000);
  ::testing::NiceMock<MockModuleRtpRtcp> owner;
  RTCPReceiver receiver(&clock, false, nullptr, nullptr, nullptr, nullptr, nullptr, &owner);
  receiver.SetRemoteSSRC(kRemoteSsrc);
  receiver.SetSsrcs(kLocalSsrc, {kLocalSsrc});
  const uint32_t sent_ntp = CompactNtp(clock.CurrentNtpTime());
  clock.AdvanceTimeMilliseconds(rtt_ms + 20);
  rtcp::ReportBlock block;
  block.SetMediaSsrc(kLocalSsrc);
  block.SetLastSr(sent_ntp);
  block.SetDelayLastSr(20 * 65536 / 1000);
  rtcp::ReceiverReport report;
  report.SetSenderSsrc(kRemoteSsrc);
  report.AddReportBlock(block);
  const std::vector<uint8_t> bytes = rtcp::BuildOne(report);
  ASSERT_TRUE(receiver.IncomingPacket(bytes.data(), bytes.size()));
}

TEST_F(NackTrackerTest, MissingMeansOlderThanNewestMinusTheThreshold) {
  Receive(10);
  Receive(11);
  Receive(14);
  // 12 and 13 are both newer than 14 - 2: late, not yet requested.
  EXPECT_EQ(List{}, nack_->GetNackList(100));
  Receive(15);
  EXPECT_EQ(List{12}, nack_->GetNackList(100));  // 12 < 13: missing.
  Receive(16);
  EXPECT_EQ(List{13}, nack_->GetNackList(100));
  Receive(13);  // Arrives after all.
  Advance(60);
  EXPECT_EQ(List{}, nack_->GetNackList(100));  // 12's time to play (40 ms) < rtt.
  EXPECT_EQ(1u, nack_->nack_list_size());
}

TEST_F(NackTrackerTest, LateElementsAreRequestedAfter50Ms) {
  Receive(10);
  Receive(12);  // 11 late.
  Advance(49);
  EXPECT_EQ(List{}, nack_->GetNackList(1000));
  Advance(1);
  EXPECT_EQ(List{11}, nack_->GetNackList(1000));
}

TEST_F(NackTrackerTest, RepeatsNoSoonerThanAThirdOfTheRoundTripOr50Ms) {
  struct Case {
    int64_t rtt_ms;
    int64_t interval_ms;
  };
  for (const Case& c : {Case{300, 100}, Case{90, 50}, Case{0, 50}}) {
    SCOPED_TRACE(c.rtt_ms);
    nack_->Reset();  // Back to 48 kHz: the rate is given again, as NetEq does.
    nack_->UpdateSampleRate(8000);
    Receive(10);
    Receive(100);  // 11..97 missing, the far ones with over a second to play.
    const List first = nack_->GetNackList(c.rtt_ms);
    ASSERT_EQ(89u, first.size());
    Advance(static_cast<int>(c.interval_ms));
    EXPECT_EQ(List{}, nack_->GetNackList(c.rtt_ms));
    Advance(1);
    const List again = nack_->GetNackList(c.rtt_ms);
    ASSERT_FALSE(again.empty());
    // Only those with more than rtt to play: (n - 10) x 20 ms > rtt.
    EXPECT_EQ(static_cast<uint16_t>(10 + c.rtt_ms / 20 + 1), again.front());
    EXPECT_EQ(99, again.back());  // 98 and 99 are late: requested as never asked before.
  }
}

TEST_F(NackTrackerTest, PullsWithoutNewPacketsCountDownTheTimeToPlay) {
  Receive(10);
  Decode(10);
  Receive(14);  // 11 (20 ms to play) missing, 12 and 13 late.
  Decode(10);   // No new packet: 10 ms passed.
  Decode(10);   // 11 is at 0: gone.
  EXPECT_EQ(2u, nack_->nack_list_size());
  Decode(13);  // 12 is older than 13: gone.
  EXPECT_EQ(1u, nack_->nack_list_size());
}

TEST_F(NackTrackerTest, ListStaysWithinItsLimit) {
  Receive(0);
  Receive(30000);
  EXPECT_EQ(501u, nack_->nack_list_size());
  Receive(65000);  // More than half the range: older, nothing added.
  EXPECT_EQ(501u, nack_->nack_list_size());
  for (uint16_t s = 30001; s != 29000; s += 999) {
    Receive(s);
    ASSERT_LE(nack_->nack_list_size(), 501u);
  }
  nack_->SetMaxNackListSize(10);
  EXPECT_LE(nack_->nack_list_size(), 11u);
}

TEST_F(NackTrackerTest, EqualTimestampsKeepThePacketLength) {
  test::ScopedNetEqSwitches switches(0, 1);
  nack_->UpdateLastReceivedPacket(10, 1600);
  nack_->UpdateLastReceivedPacket(11, 1760);
  EXPECT_EQ(160, nack_->samples_per_packet());
  nack_->UpdateLastReceivedPacket(12, 1760);  // A peer's repeated timestamp.
  EXPECT_EQ(160, nack_->samples_per_packet());
  // The lag window then still divides by a packet length.
  nack_->UpdateLastReceivedPacket(15, 1760);
  nack_->UpdateLastDecodedPacket(15, 1760);
  Advance(100);
  nack_->UpdateLastReceivedPacket(13, 1760);
  EXPECT_EQ(100, nack_->target_lag());
}

using ArqLagTest = NackTrackerTest;

TEST_F(ArqLagTest, TargetIsTheSecondLargestOfTenAndTheLargestOfNine) {
  test::ScopedNetEqSwitches switches(0, 1);
  Receive(10);
  Decode(10);
  for (uint16_t s = 11; s <= 40; ++s) {
    if (s % 3 != 0) Receive(s);
  }
  Decode(40);  // 12, 15, ... 39 expire now.
  const uint16_t late[] = {12, 15, 18, 21, 24, 27, 30, 33, 36, 39};
  for (int i = 0; i < 10; ++i) {
    Advance(10);
    nack_->UpdateLastReceivedPacket(late[i], Ts(late[i]));
    if (i == 8) EXPECT_EQ(90, nack_->target_lag());  // Nine lags 10..90: the largest.
  }
  EXPECT_EQ(90, nack_->target_lag());  // Ten lags 10..100: k = 1.
  EXPECT_EQ(10u, nack_->lag_values_size());
}

// The line's round trip is the last one RTCP measured.
TEST_F(ArqLagTest, ArrivalsAfterASecondAreNoLags) {
  test::ScopedNetEqSwitches switches(0, 1);
  LastRoundTripTimeMs = -1;
  RoundTripThroughRtcp(120);
  EXPECT_EQ(120, LastRoundTripTimeMs.load());
  kiv_test::CapturingLogSink log;
  Receive(10);
  Decode(10);
  Receive(13);  // 11, 12 missing/late.
  Decode(13);   // Both expire.
  Advance(900);
  Receive(14);
  Receive(11);  // 900 ms: a lag.
  EXPECT_EQ(1, log.CountExact("<<<<<<<<<< ARQLAG: cur_lag=900, tar_lag=900, lagsize=1, rtt=120, "
                              "discard=1, maxdelay=0"));
  LastRoundTripTimeMs = -1;
  Advance(300);
  Receive(15);  // 12's record is 1200 ms old: dropped now.
  Receive(12);
  EXPECT_EQ(1, log.Count("ARQLAG"));
  EXPECT_EQ(0u, nack_->expired_list_size());
}

TEST_F(ArqLagTest, OldLagsLeaveTheWindowOneValueAtATime) {
  test::ScopedNetEqSwitches switches(0, 1);
  // Window: 8 kHz x 20 s / 160 = 1000 packets.
  auto lag_for = [this](uint16_t s, int lag_ms) {
    Receive(static_cast<uint16_t>(s + 1));
    Decode(static_cast<uint16_t>(s + 1));
    Advance(lag_ms);
    Receive(s);
  };
  Receive(0);
  Decode(0);
  lag_for(100, 50);
  lag_for(700, 50);
  EXPECT_EQ(2u, nack_->lag_values_size());
  lag_for(1300, 70);  // 100 is outside the window now, 700 is not.
  EXPECT_EQ(2u, nack_->lag_list_size());
  EXPECT_EQ(2u, nack_->lag_values_size());
  EXPECT_EQ(70, nack_->target_lag());
  Advance(20001);
  Receive(1400);  // 20 s without a lag: cleared.
  EXPECT_EQ(0u, nack_->lag_list_size());
  EXPECT_EQ(0, nack_->target_lag());
}

TEST_F(ArqLagTest, SwitchOffMeansNoLagsAndNoLines) {
  test::ScopedNetEqSwitches switches(0, 0);
  kiv_test::CapturingLogSink log;
  Receive(10);
  Decode(10);
  Receive(13);
  Decode(13);
  Advance(100);
  Receive(11);
  EXPECT_EQ(0, nack_->target_lag());
  EXPECT_EQ(0, log.Count("ARQLAG"));
  EXPECT_EQ(0u, nack_->expired_list_size());
}

TEST(NackTrackerDeathTest, MaxListSizeMustBeWithinOneAnd500) {
  auto nack = NackTracker::Create(2);
  EXPECT_DEATH(nack->SetMaxNackListSize(0), "Check failed: max_nack_list_size > 0");
  EXPECT_DEATH(nack->SetMaxNackListSize(501),
               "Check failed: max_nack_list_size <= kNackListSizeLimitLocal");
}

}  // namespace
}  // namespace webrtc
