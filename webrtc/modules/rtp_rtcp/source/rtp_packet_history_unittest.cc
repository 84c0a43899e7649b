/*
 * Drives a history with a simulated clock, so the time between storing and asking is exact to the
 * millisecond. Storing is off at the start and each test turns it on with a ring of 10. A request
 * with minimum time 0 and no retransmit flag stands for the pacer, one with 45 and the flag for a
 * NACK. Where a null result alone does not tell which rule refused, the captured log line does.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_packet_history.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/rtp_rtcp/include/uplink_low_bandwidth_flag.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr int64_t kNackMinElapsedMs = 45;

class RtpPacketHistoryTest : public ::testing::Test {
 protected:
  // The clock starts from a nonzero value because the history reads a time of 0 as waiting or
  // unset. It is declared before the history, which borrows it, so it is built first and destroyed
  // last.
  RtpPacketHistoryTest() : clock_(123456000), history_(&clock_) {}
  // The flag is shared by the whole process, so it is put back for the next test even when an
  // assertion ended this one early.
  ~RtpPacketHistoryTest() override { g_uplink_net_is_low_bw = false; }

  // The payload follows from the number and size alone, so a second call with the same arguments
  // builds an equal packet to compare with.
  static std::unique_ptr<rtp::PacketToSend> MakePacket(uint16_t sequence_number,
                                                       size_t payload_size = 100) {
    std::unique_ptr<rtp::PacketToSend> packet(new rtp::PacketToSend());
    packet->SetSequenceNumber(sequence_number);
    packet->SetSsrc(0x12345678);
    uint8_t* payload = packet->SetPayloadSize(payload_size);
    for (size_t i = 0; i < payload_size; ++i) payload[i] = static_cast<uint8_t>(sequence_number + i);
    return packet;
  }

  SimulatedClock clock_;
  RtpPacketHistory history_;
};

TEST_F(RtpPacketHistoryTest, StoresOnlyWhileEnabled) {
  history_.PutRtpPacket(MakePacket(1), 1, true);
  EXPECT_FALSE(history_.StorePackets());
  EXPECT_EQ(nullptr, history_.GetPacketAndSetSendTime(1, 0, false));

  history_.SetStorePacketsStatus(true, 10);
  history_.PutRtpPacket(MakePacket(1), 1, true);
  std::unique_ptr<rtp::PacketToSend> copy = history_.GetPacketAndSetSendTime(1, 0, false);
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(1, copy->SequenceNumber());
  EXPECT_EQ(MakePacket(1)->Buffer(), copy->Buffer());
  EXPECT_EQ(clock_.TimeInMilliseconds(), copy->capture_time_ms());

  // Created after the first enabling, so the warning can come just from the second, which finds a
  // ring in use.
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  history_.SetStorePacketsStatus(true, 10);
  EXPECT_TRUE(log.Contains("Purging packet history in order to re-set status."));
  EXPECT_EQ(nullptr, history_.GetPacketAndSetSendTime(1, 0, false));

  history_.SetStorePacketsStatus(false, 0);
  EXPECT_FALSE(history_.StorePackets());
  EXPECT_EQ(0u, history_.Capacity());
}

TEST_F(RtpPacketHistoryTest, KeepsAGivenCaptureTime) {
  history_.SetStorePacketsStatus(true, 10);
  std::unique_ptr<rtp::PacketToSend> packet = MakePacket(7);
  packet->set_capture_time_ms(55);
  history_.PutRtpPacket(std::move(packet), 1, false);
  EXPECT_EQ(55, history_.GetPacketAndSetSendTime(7, 0, false)->capture_time_ms());
}

// With nothing marked as sent, the 11th packet finds slot 0 waiting and the ring grows to 15, the
// 16th makes it 22 and the 23rd 33. The last step is cut to the maximum.
TEST_F(RtpPacketHistoryTest, RingOfWaitingPacketsGrowsUpToTheMaximum) {
  history_.SetStorePacketsStatus(true, 10);
  std::vector<size_t> capacities;
  uint16_t sequence_number = 0;
  while (history_.Capacity() < RtpPacketHistory::kMaxCapacity) {
    const size_t before = history_.Capacity();
    history_.PutRtpPacket(MakePacket(sequence_number++), 1, false);
    if (history_.Capacity() != before) capacities.push_back(history_.Capacity());
  }
  ASSERT_GE(capacities.size(), 3u);
  EXPECT_EQ(15u, capacities[0]);
  EXPECT_EQ(22u, capacities[1]);
  EXPECT_EQ(33u, capacities[2]);
  EXPECT_EQ(RtpPacketHistory::kMaxCapacity, capacities.back());
  // Every waiting packet is still there.
  for (uint16_t s = 0; s < sequence_number; ++s) {
    // Reading as the pacer also marks each packet as sent.
    ASSERT_NE(nullptr, history_.GetPacketAndSetSendTime(s, 0, false)) << s;
  }
  // Full: the oldest waiting packet is overwritten, the ring stays.
  history_.PutRtpPacket(MakePacket(sequence_number), 1, false);
  EXPECT_EQ(RtpPacketHistory::kMaxCapacity, history_.Capacity());
  EXPECT_NE(nullptr, history_.GetPacketAndSetSendTime(sequence_number, 0, false));
}

// After 25 packets slots 0 to 4 hold 20 to 24 and slots 5 to 9 hold 15 to 19. Number 14 was in
// slot 4, where 24 is now.
TEST_F(RtpPacketHistoryTest, SentPacketsAreOverwrittenWithoutGrowth) {
  history_.SetStorePacketsStatus(true, 10);
  for (uint16_t s = 0; s < 25; ++s) history_.PutRtpPacket(MakePacket(s), 1, true);
  EXPECT_EQ(10u, history_.Capacity());
  EXPECT_EQ(nullptr, history_.GetPacketAndSetSendTime(14, 0, false));
  for (uint16_t s = 15; s < 25; ++s) EXPECT_NE(nullptr, history_.GetPacketAndSetSendTime(s, 0, false));
}

// Numbers 65530 to 65535 fill slots 0 to 5 and 0 to 3 fill slots 6 to 9. From number 3 in slot 9,
// number 0 is reached directly at slot 6, while 65530 gives 65536, outside the ring, and needs the
// scan.
TEST_F(RtpPacketHistoryTest, FindsPacketsAcrossTheSequenceNumberWrap) {
  history_.SetStorePacketsStatus(true, 10);
  // The loop compares with != because the counter wraps from 65535 to 0.
  for (uint16_t s = 65530; s != 4; ++s) history_.PutRtpPacket(MakePacket(s), 1, true);
  for (uint16_t s = 65530; s != 4; ++s) {
    std::unique_ptr<rtp::PacketToSend> copy = history_.GetPacketAndSetSendTime(s, 0, false);
    ASSERT_NE(nullptr, copy) << s;
    EXPECT_EQ(s, copy->SequenceNumber());
  }
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(nullptr, history_.GetPacketAndSetSendTime(100, 0, false));
  EXPECT_TRUE(log.Contains("ResendPacket No match for getting seqNum 100 min_elapsed 0 is_retrx 0"));
}

TEST_F(RtpPacketHistoryTest, NackWithinTheMinimumResendTimeGetsNothing) {
  history_.SetStorePacketsStatus(true, 10);
  history_.PutRtpPacket(MakePacket(1), 1, true);
  // Passes although the packet was sent in the same millisecond: the spacing starts with the first
  // retransmission.
  ASSERT_NE(nullptr, history_.GetPacketAndSetSendTime(1, kNackMinElapsedMs, true));
  clock_.AdvanceTimeMilliseconds(3);
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(nullptr, history_.GetPacketAndSetSendTime(1, kNackMinElapsedMs, true));
  EXPECT_TRUE(log.Contains("ResendPacket retrun  min_elapsed_time_ms45"));
  // The pacer is not held back.
  EXPECT_NE(nullptr, history_.GetPacketAndSetSendTime(1, 0, false));
  // The pacer request above set a new send time, so the 45 ms count from there. Exactly 45 is
  // enough.
  clock_.AdvanceTimeMilliseconds(kNackMinElapsedMs);
  EXPECT_NE(nullptr, history_.GetPacketAndSetSendTime(1, kNackMinElapsedMs, true));
}

TEST_F(RtpPacketHistoryTest, LowBandwidthUplinkRefusesTheThirdResend) {
  history_.SetStorePacketsStatus(true, 10);
  history_.PutRtpPacket(MakePacket(1), 1, true);
  g_uplink_net_is_low_bw = true;
  kiv_test::CapturingLogSink log;
  for (int resend = 1; resend <= 2; ++resend) {
    EXPECT_NE(nullptr, history_.GetPacketAndSetSendTime(1, kNackMinElapsedMs, true)) << resend;
    // Keeps the spacing rule out of the way, so the third refusal can come just from the resend
    // count.
    clock_.AdvanceTimeMilliseconds(kNackMinElapsedMs);
  }
  EXPECT_EQ(nullptr, history_.GetPacketAndSetSendTime(1, kNackMinElapsedMs, true));
  EXPECT_TRUE(log.Contains("#arq_res ResendPkt sn 1 cnt  3 handle_p "));
  // With a minimum time of 0 the request is not counted and the uplink is not looked at.
  EXPECT_NE(nullptr, history_.GetPacketAndSetSendTime(1, 0, true));
  // A normal uplink resends again.
  g_uplink_net_is_low_bw = false;
  // The request before this one set the send time to now, so the spacing must pass again. The
  // count is then 4, and just the flag decides.
  clock_.AdvanceTimeMilliseconds(kNackMinElapsedMs);
  EXPECT_NE(nullptr, history_.GetPacketAndSetSendTime(1, kNackMinElapsedMs, true));
}

TEST_F(RtpPacketHistoryTest, StorageZeroIsNeverRetransmittedButPaced) {
  history_.SetStorePacketsStatus(true, 10);
  history_.PutRtpPacket(MakePacket(1), 0, false);
  EXPECT_EQ(nullptr, history_.GetPacketAndSetSendTime(1, kNackMinElapsedMs, true));
  EXPECT_EQ(nullptr, history_.GetPacketAndSetSendTime(1, 0, true));
  EXPECT_NE(nullptr, history_.GetPacketAndSetSendTime(1, 0, false));
}

// Packet 1 sets the reference, T. Packet 2 is stored at T + 800, after it, and so can raise the
// flag once it is more than 700 ms old.
TEST_F(RtpPacketHistoryTest, LateNackRaisesTheFlagOncePerReference) {
  history_.SetStorePacketsStatus(true, 10);
  history_.PutRtpPacket(MakePacket(1), 1, true);
  clock_.AdvanceTimeMilliseconds(800);
  history_.PutRtpPacket(MakePacket(2), 1, true);
  clock_.AdvanceTimeMilliseconds(700);
  ASSERT_NE(nullptr, history_.GetPacketAndSetSendTime(2, kNackMinElapsedMs, true));
  EXPECT_FALSE(history_.NackResponseTimedOut());  // 700 ms is not late.
  clock_.AdvanceTimeMilliseconds(1);
  // The result is not checked: this NACK comes 1 ms after the last resend and gets no packet, but
  // the late check runs before the spacing check.
  history_.GetPacketAndSetSendTime(2, kNackMinElapsedMs, true);
  EXPECT_TRUE(history_.NackResponseTimedOut());
  EXPECT_FALSE(history_.NackResponseTimedOut());
  // Stored before the raise: cannot raise it again.
  clock_.AdvanceTimeMilliseconds(1000);
  history_.GetPacketAndSetSendTime(1, kNackMinElapsedMs, true);
  history_.GetPacketAndSetSendTime(2, kNackMinElapsedMs, true);
  EXPECT_FALSE(history_.NackResponseTimedOut());
  // The pacer's requests never raise it.
  history_.PutRtpPacket(MakePacket(3), 1, false);
  clock_.AdvanceTimeMilliseconds(1000);
  history_.GetPacketAndSetSendTime(3, 0, false);
  EXPECT_FALSE(history_.NackResponseTimedOut());
}

TEST_F(RtpPacketHistoryTest, BestFittingPacketIsTheClosestInSize) {
  EXPECT_EQ(nullptr, history_.GetBestFittingPacket(250));  // Not storing.
  history_.SetStorePacketsStatus(true, 10);
  EXPECT_EQ(nullptr, history_.GetBestFittingPacket(250));  // Empty.
  const size_t kHeader = rtp::Packet::kFixedHeaderSize;
  // The header size is taken off so that the whole packets measure 100, 300 and 220 bytes.
  history_.PutRtpPacket(MakePacket(1, 100 - kHeader), 1, true);
  history_.PutRtpPacket(MakePacket(2, 300 - kHeader), 1, true);
  history_.PutRtpPacket(MakePacket(3, 220 - kHeader), 1, true);
  EXPECT_EQ(nullptr, history_.GetBestFittingPacket(49));
  struct Case {
    size_t request;
    uint16_t expected_sequence_number;
  } cases[] = {{250, 3}, {50, 1}, {260, 2}, {1000, 2}, {160, 1}};
  // For 250 the distances are 150, 50 and 30, so packet 3 wins. 260 is 40 away from both 300 and
  // 220, and 160 is 60 away from both 100 and 220; the earlier slot wins each tie. 50 is the
  // smallest request that is answered.
  for (const Case& c : cases) {
    std::unique_ptr<rtp::PacketToSend> best = history_.GetBestFittingPacket(c.request);
    ASSERT_NE(nullptr, best) << c.request;
    EXPECT_EQ(c.expected_sequence_number, best->SequenceNumber()) << c.request;
  }
}

}  // namespace
}  // namespace webrtc
