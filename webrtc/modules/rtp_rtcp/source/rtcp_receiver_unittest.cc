/*
 * Builds RTCP packets with the packet classes, feeds their bytes to one receiver on a simulated
 * clock, and checks what reaches the mocked observers, the module, the log and the receiver's
 * getters. The fixture wires these together for the tests, and a test that needs other settings
 * builds a receiver of its own. Most observers are strict mocks, so a test also proves silence: a
 * callback without a matching expectation fails it. Time moves when a test advances the clock,
 * which makes the timeout and log interval limits exact to the millisecond.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_receiver.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/rtp_rtcp/mocks/mock_rtcp_receiver_observers.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_packet_type.h"
#include "webrtc/modules/rtp_rtcp/include/video_bitrate_allocation.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/bye.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/compound_packet.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/extended_reports.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/fir.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/nack.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/pli.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/receiver_report.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/remb.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rpsi.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rtcp_packet_test_util.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/sdes.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/sender_report.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/tmmbr.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/modules/rtp_rtcp/source/time_util.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

using ::testing::_;
using ::testing::ElementsAre;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::SizeIs;
using ::testing::StrictMock;

// The SSRCs differ from each other so that a packet can be aimed at our main stream, at our second
// stream or at no stream of ours.
constexpr uint32_t kSenderSsrc = 0x10203;     // The remote sender we receive.
constexpr uint32_t kReceiverMainSsrc = 0x123456;  // Our stream.
constexpr uint32_t kReceiverExtraSsrc = 0x1234567;
constexpr uint32_t kUnknownSsrc = 0xdeadbeef;

// Serialises the packets, in the given order, as one compound datagram, so that a single
// IncomingPacket call handles them together.
std::vector<uint8_t> Bytes(std::initializer_list<const rtcp::RtcpPacket*> packets) {
  rtcp::CompoundPacket compound;
  // The compound packet is given plain pointers, so the caller's packets must stay alive until
  // BuildOne has written the bytes.
  for (const rtcp::RtcpPacket* packet : packets)
    compound.Append(const_cast<rtcp::RtcpPacket*>(packet));
  return rtcp::BuildOne(compound);
}

// The strict mocks turn every unexpected callback into a failure. The packet type counter is a
// nice mock because its calls are not what these tests check.
class RtcpReceiverTest : public ::testing::Test {
 protected:
  RtcpReceiverTest()
      : clock_(1335900000000),
        receiver_(&clock_, false, &packet_type_counter_observer_, &bandwidth_observer_, &intra_frame_observer_,
                  &transport_feedback_observer_, &bitrate_allocation_observer_, &module_) {
    // Several tests depend on these two calls: feedback is matched against the registered SSRCs,
    // and a media SSRC outside the set must cause no callback.
    receiver_.SetRemoteSSRC(kSenderSsrc);
    receiver_.SetSsrcs(kReceiverMainSsrc, {kReceiverMainSsrc, kReceiverExtraSsrc});
  }

  bool Receive(const std::vector<uint8_t>& data) { return receiver_.IncomingPacket(data.data(), data.size()); }
  bool Receive(const rtcp::RtcpPacket& packet) { return Receive(rtcp::BuildOne(packet)); }

  // The clock and the mocks are declared before the receiver. Members are built in this order and
  // destroyed in reverse, so the pointers handed to the receiver outlive it.
  SimulatedClock clock_;
  NiceMock<MockPacketTypeCounterObserver> packet_type_counter_observer_;
  StrictMock<MockBandwidthObserver> bandwidth_observer_;
  StrictMock<MockIntraFrameObserver> intra_frame_observer_;
  StrictMock<MockTransportFeedbackObserver> transport_feedback_observer_;
  StrictMock<MockBitrateAllocationObserver> bitrate_allocation_observer_;
  StrictMock<MockModuleRtpRtcp> module_;
  RTCPReceiver receiver_;
};

TEST_F(RtcpReceiverTest, EmptyAndInvalidPacketsAreRefusedWithoutCallbacks) {
  kiv_test::CapturingLogSink log;
  // Empty input is refused with a log line of its own, apart from the one for malformed packets.
  EXPECT_FALSE(receiver_.IncomingPacket(nullptr, 0));
  EXPECT_TRUE(log.Contains("Incoming empty RTCP packet"));
  // Version 1 in the first header.
  EXPECT_FALSE(Receive(std::vector<uint8_t>{0x40, 201, 0, 1, 0, 0, 0, 1}));
  // The top two bits of 0x40 give version 1, while RTCP requires version 2. This first refusal is
  // logged at once, with none suppressed before it.
  EXPECT_TRUE(log.Contains("Incoming invalid RTCP packet (0 more since the last line)"));
  // A flood within the interval adds no line.
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(Receive(std::vector<uint8_t>{0x80, 201, 0, 9, 0, 0, 0, 1}));
  // Each flooded packet has version 2 but a length field of 9, which means 10 words or 40 bytes,
  // and only 8 are there. The clock stands still, so the 100 refusals stay within one log interval
  // and the count remains 1.
  EXPECT_EQ(1, log.Count("Incoming invalid RTCP packet"));
}

// A valid first block makes the datagram acceptable: the sender report takes effect, and the
// broken tail is counted instead of causing a refusal.
TEST_F(RtcpReceiverTest, SenderReportFollowedByGarbageIsHandledAndTheRestCounted) {
  kiv_test::CapturingLogSink log;
  rtcp::SenderReport sr;
  sr.SetSenderSsrc(kSenderSsrc);
  sr.SetRtpTimestamp(0x11223344);
  std::vector<uint8_t> data = rtcp::BuildOne(sr);
  data.insert(data.end(), {0x80, 201, 0xff, 0xff});  // A header promising more than there is.

  clock_.AdvanceTimeMilliseconds(10000);  // The skipped-block warning is due.
  // The sender report carries no report blocks, so the observers get an empty list and an RTT of
  // 0.
  EXPECT_CALL(bandwidth_observer_, OnReceivedRtcpReceiverReport(SizeIs(0), 0, _));
  EXPECT_CALL(module_, OnReceivedRtcpReportBlocks(SizeIs(0)));
  EXPECT_TRUE(Receive(data));
  RTCPSenderInfo info;
  // SenderInfoReceived returns 0 once a sender report has been stored. The timestamp below proves
  // that it was the one ahead of the garbage.
  ASSERT_EQ(receiver_.SenderInfoReceived(&info), 0);
  EXPECT_EQ(info.RTPtimeStamp, 0x11223344u);
  EXPECT_TRUE(log.Contains(
      "1 RTCP blocks were skipped due to being malformed or of unrecognized/unsupported type, during the past 10 "
      "second period."));
}

TEST_F(RtcpReceiverTest, FeedbackTable) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    int key_frame_requests;
    const char* log;
  };
  // No sender SSRC is set on this PLI, which is why the expected log text names SSRC 0.
  rtcp::Pli pli;
  pli.SetMediaSsrc(kReceiverMainSsrc);
  rtcp::Pli other_pli;
  other_pli.SetMediaSsrc(kUnknownSsrc);
  rtcp::Fir fir;
  fir.SetSenderSsrc(kSenderSsrc);
  fir.AddRequestTo(kReceiverMainSsrc, 1);
  rtcp::Rpsi rpsi;
  rpsi.SetMediaSsrc(kReceiverMainSsrc);
  rpsi.SetPayloadType(100);
  // The shift binds tighter than the bitwise or, so below the request bit the picture id has 5 in
  // bits 16 to 31 and 1 in the low 16 bits.
  rpsi.SetPictureId(kRpsiRecoveryRequestBit | 5 << 16 | 1);
  const Case kCases[] = {
      {"PLI and FIR: one request with the PLI text", Bytes({&pli, &fir}), 1, "Incoming PLI from SSRC 0"},
      {"PLI for another SSRC", Bytes({&other_pli}), 0, ""},
      {"RPSI is logged only", Bytes({&rpsi}), 0, "Received rpsi feedback."},
  };
  // The cases run in order on the same receiver and clock, so state left by one case is seen by
  // the next.
  for (const Case& c : kCases) {
    kiv_test::CapturingLogSink log;
    // The count is exact. For the first case, a PLI and a FIR in one compound packet must give one
    // request, not two.
    EXPECT_CALL(intra_frame_observer_, OnReceivedIntraFrameRequest(kReceiverMainSsrc)).Times(c.key_frame_requests);
    // A packet that asks nothing of us is still a valid packet, so Receive returns true in every
    // case.
    EXPECT_TRUE(Receive(c.data)) << c.name;
    if (*c.log)
      EXPECT_TRUE(log.Contains(c.log)) << c.name;
    ::testing::Mock::VerifyAndClearExpectations(&intra_frame_observer_);
  }
}

// A FIR is dropped when it repeats the last sequence number or comes too soon after an honoured
// one.
TEST_F(RtcpReceiverTest, FirRepeatsAndQuickRequestsAreDropped) {
  struct Step {
    int64_t advance_ms;
    uint8_t sequence_number;
    bool requested;
  };
  // Step 2 repeats number 1 and is dropped although 100 ms have passed. Number 2 is honoured at
  // 200 ms; number 3 comes 16 ms later and is dropped; number 4 comes at 217 ms, 17 ms after
  // number 2, and is honoured. It is only 1 ms after number 3, so a dropped request does not
  // restart the wait.
  const Step kSteps[] = {{0, 1, true}, {100, 1, false}, {100, 2, true}, {16, 3, false}, {1, 4, true}};
  for (const Step& step : kSteps) {
    clock_.AdvanceTimeMilliseconds(step.advance_ms);
    rtcp::Fir fir;
    fir.SetSenderSsrc(kSenderSsrc);
    fir.AddRequestTo(kReceiverMainSsrc, step.sequence_number);
    EXPECT_CALL(intra_frame_observer_, OnReceivedIntraFrameRequest(kReceiverMainSsrc)).Times(step.requested ? 1 : 0);
    EXPECT_TRUE(Receive(fir));
    ::testing::Mock::VerifyAndClearExpectations(&intra_frame_observer_);
  }
}

TEST_F(RtcpReceiverTest, NacksReachTheModuleAndATimedOutResponseAsksForAKeyFrame) {
  rtcp::Nack nack;
  nack.SetSenderSsrc(kSenderSsrc);
  nack.SetMediaSsrc(kReceiverMainSsrc);
  // A NACK item holds one packet id and a bitmask for the 16 after it. Id 11 fits the mask of 10,
  // but 40 does not, so the list also covers a second item.
  nack.SetPacketIds({10, 11, 40});
  EXPECT_CALL(module_, OnReceivedNack(ElementsAre(10, 11, 40)));
  // While the response has not timed out, no key frame may be asked for. The strict intra frame
  // observer has no expectation here and would fail the test.
  EXPECT_CALL(module_, NackResponseTimedOut()).WillOnce(Return(false));
  EXPECT_TRUE(Receive(nack));
  ::testing::Mock::VerifyAndClearExpectations(&module_);

  EXPECT_CALL(module_, OnReceivedNack(_));
  // The same NACK now meets a timed-out response: the list is still delivered, and a key frame
  // request for our main stream comes on top.
  EXPECT_CALL(module_, NackResponseTimedOut()).WillOnce(Return(true));
  EXPECT_CALL(intra_frame_observer_, OnReceivedIntraFrameRequest(kReceiverMainSsrc));
  EXPECT_TRUE(Receive(nack));
  ::testing::Mock::VerifyAndClearExpectations(&module_);

  // For another stream: nothing.
  nack.SetMediaSsrc(kUnknownSsrc);
  // The expectations on the module were cleared above, so passing this NACK on would fail the
  // test.
  EXPECT_TRUE(Receive(nack));
}

TEST_F(RtcpReceiverTest, ReceiverOnlyIgnoresNacks) {
  StrictMock<MockModuleRtpRtcp> module;
  // The second argument makes this receiver receive-only. The observers are null, which it must
  // cope with, and the strict module without expectations proves that the NACK goes nowhere.
  RTCPReceiver receiver(&clock_, true, nullptr, nullptr, nullptr, nullptr, nullptr, &module);
  receiver.SetSsrcs(kReceiverMainSsrc, {kReceiverMainSsrc});
  rtcp::Nack nack;
  nack.SetMediaSsrc(kReceiverMainSsrc);
  nack.SetPacketIds({1});
  std::vector<uint8_t> data = rtcp::BuildOne(nack);
  EXPECT_TRUE(receiver.IncomingPacket(data.data(), data.size()));
}

TEST_F(RtcpReceiverTest, RoundTripTimeFromTheEchoedSenderReport) {
  // We sent an SR 100 ms ago; the remote held it 20 ms.
  uint32_t sent_ntp = CompactNtp(clock_.CurrentNtpTime());
  // The clock moves 100 ms after the compact NTP time was taken. Less the 20 ms hold, the expected
  // RTT is 80 ms.
  clock_.AdvanceTimeMilliseconds(100);
  rtcp::ReportBlock block;
  block.SetMediaSsrc(kReceiverMainSsrc);
  block.SetExtHighestSeqNum(100);
  block.SetLastSr(sent_ntp);
  // The delay is counted in units of 1/65536 second: 20 * 65536 / 1000 is 1310 in integer
  // arithmetic, just under 20 ms.
  block.SetDelayLastSr(20 * 65536 / 1000);
  rtcp::ReceiverReport rr;
  rr.SetSenderSsrc(kSenderSsrc);
  rr.AddReportBlock(block);
  MockStatisticsCallback stats;
  receiver_.RegisterRtcpStatisticsCallback(&stats);
  EXPECT_CALL(stats, StatisticsUpdated(_, kReceiverMainSsrc));
  EXPECT_CALL(bandwidth_observer_, OnReceivedRtcpReceiverReport(SizeIs(1), 80, _));
  EXPECT_CALL(module_, OnReceivedRtcpReportBlocks(SizeIs(1)));
  EXPECT_TRUE(Receive(rr));
  int64_t last, avg, min, max;
  ASSERT_EQ(receiver_.RTT(kSenderSsrc, &last, &avg, &min, &max), 0);
  EXPECT_EQ(last, 80);
  // The outputs that are not wanted may be null. A remote SSRC that sent no report gives -1.
  EXPECT_EQ(receiver_.RTT(kUnknownSsrc, &last, nullptr, nullptr, nullptr), -1);
  // The callback is a local of this test while the receiver belongs to the fixture and lives
  // longer, so it must be unregistered before it goes out of scope.
  receiver_.RegisterRtcpStatisticsCallback(nullptr);
}

// A report echoing a sender report of long ago (a lying peer) gives no
// RTT: the bandwidth observer hears none, the statistics keep the true one,
// the block is counted and one line an interval says so.
TEST_F(RtcpReceiverTest, AnRttLongerThanAMinuteIsCountedAndNotBelieved) {
  kiv_test::CapturingLogSink log;
  uint32_t sent_ntp = CompactNtp(clock_.CurrentNtpTime());
  clock_.AdvanceTimeMilliseconds(100);
  // No delay is set in the block, so the whole distance between last_sr and the current time
  // counts as round trip.
  auto report = [&](uint32_t last_sr) {
    rtcp::ReportBlock block;
    block.SetMediaSsrc(kReceiverMainSsrc);
    block.SetExtHighestSeqNum(100);
    block.SetLastSr(last_sr);
    rtcp::ReceiverReport rr;
    rr.SetSenderSsrc(kSenderSsrc);
    rr.AddReportBlock(block);
    return rr;
  };
  // All four blocks reach the module, since an implausible RTT discards the RTT and not the block.
  EXPECT_CALL(module_, OnReceivedRtcpReportBlocks(SizeIs(1))).Times(4);
  EXPECT_CALL(bandwidth_observer_, OnReceivedRtcpReceiverReport(SizeIs(1), 100, _));
  EXPECT_TRUE(Receive(report(sent_ntp)));
  // 60 s is still a round trip; an hour and 61 s are not.
  const uint32_t kSecond = 65536;
  // gmock tries the newest matching expectation first, and each one names its own RTT, so the
  // calls for 100, 60000 and 0 ms cannot be mistaken for one another.
  EXPECT_CALL(bandwidth_observer_, OnReceivedRtcpReceiverReport(SizeIs(1), 60000, _));
  EXPECT_TRUE(Receive(report(CompactNtp(clock_.CurrentNtpTime()) - 60 * kSecond)));
  EXPECT_CALL(bandwidth_observer_, OnReceivedRtcpReceiverReport(SizeIs(1), 0, _)).Times(2);
  EXPECT_TRUE(Receive(report(CompactNtp(clock_.CurrentNtpTime()) - 3600 * kSecond)));
  EXPECT_TRUE(Receive(report(CompactNtp(clock_.CurrentNtpTime()) - 61 * kSecond)));
  EXPECT_EQ(2u, receiver_.implausible_rtts());
  int64_t last, min, max;
  ASSERT_EQ(receiver_.RTT(kSenderSsrc, &last, nullptr, &min, &max), 0);
  // The two rejected values leave the statistics alone: the last and largest stay at 60000 ms and
  // the smallest at the 100 ms of the first report.
  EXPECT_EQ(60000, last);
  EXPECT_EQ(100, min);
  EXPECT_EQ(60000, max);
  EXPECT_EQ(1, log.Count("gives an RTT of 3600000 ms, not used (0 more since the last line)"));
  // Two RTTs were rejected but one line was written, because the clock did not move between them.
  // The counter still shows both.
  EXPECT_EQ(1, log.Count("ms, not used"));
}

TEST_F(RtcpReceiverTest, ReportBlocksOfAtMost64ReportersAreKept) {
  kiv_test::CapturingLogSink log;
  // The limit applies to what is stored, so the observers hear of the 65th reporter's packet too.
  EXPECT_CALL(bandwidth_observer_, OnReceivedRtcpReceiverReport(_, _, _)).Times(65);
  EXPECT_CALL(module_, OnReceivedRtcpReportBlocks(_)).Times(65);
  for (uint32_t reporter = 1; reporter <= 65; ++reporter) {
    rtcp::ReportBlock block;
    block.SetMediaSsrc(kReceiverMainSsrc);
    rtcp::ReceiverReport rr;
    rr.SetSenderSsrc(reporter);
    rr.AddReportBlock(block);
    EXPECT_TRUE(Receive(rr));
  }
  std::vector<RTCPReportBlock> blocks;
  receiver_.StatisticsReceived(&blocks);
  EXPECT_EQ(blocks.size(), RTCPReceiver::kMaxRemoteSsrcs);
  // The skipped-block warning is written while a packet is handled and after its interval has
  // passed, hence the jump of 10 s and one more report.
  clock_.AdvanceTimeMilliseconds(10000);
  EXPECT_CALL(bandwidth_observer_, OnReceivedRtcpReceiverReport(_, _, _));
  EXPECT_CALL(module_, OnReceivedRtcpReportBlocks(_));
  rtcp::ReceiverReport again;
  again.SetSenderSsrc(1);
  EXPECT_TRUE(Receive(again));
  EXPECT_TRUE(log.Contains("1 RTCP blocks were skipped"));
}

TEST_F(RtcpReceiverTest, ReceiverReportTimeoutFiresOnceAndOnlyAnRrRearmsIt) {
  constexpr int64_t kIntervalMs = 1000;
  // One call is for the receiver report and one for the sender report, which is passed to the same
  // observers.
  EXPECT_CALL(bandwidth_observer_, OnReceivedRtcpReceiverReport(_, _, _)).Times(2);
  EXPECT_CALL(module_, OnReceivedRtcpReportBlocks(_)).Times(2);
  rtcp::ReceiverReport rr;
  rr.SetSenderSsrc(kSenderSsrc);
  // Before the first receiver report there is nothing to time out.
  EXPECT_FALSE(receiver_.RtcpRrTimeout(kIntervalMs));
  EXPECT_TRUE(Receive(rr));
  // The limit is three intervals and must be exceeded: at 3000 ms there is no timeout, at 3001 ms
  // there is.
  clock_.AdvanceTimeMilliseconds(3 * kIntervalMs);
  EXPECT_FALSE(receiver_.RtcpRrTimeout(kIntervalMs));
  clock_.AdvanceTimeMilliseconds(1);
  EXPECT_TRUE(receiver_.RtcpRrTimeout(kIntervalMs));
  // Reporting the timeout disarms it, so the second query is false with the clock unchanged.
  EXPECT_FALSE(receiver_.RtcpRrTimeout(kIntervalMs));
  // An SR does not re-arm it.
  rtcp::SenderReport sr;
  sr.SetSenderSsrc(kSenderSsrc);
  EXPECT_TRUE(Receive(sr));
  clock_.AdvanceTimeMilliseconds(3 * kIntervalMs + 1);
  EXPECT_FALSE(receiver_.RtcpRrTimeout(kIntervalMs));
}

TEST_F(RtcpReceiverTest, TmmbrRequestBecomesTheBoundingSetAndTimesOut) {
  rtcp::Tmmbr tmmbr;
  tmmbr.SetSenderSsrc(kSenderSsrc);
  // The item names our main stream as the one to limit, to 300000 bit/s with 40 bytes of overhead
  // per packet.
  tmmbr.AddTmmbr(rtcp::TmmbItem(kReceiverMainSsrc, 300000, 40));
  rtcp::SenderReport sr;
  sr.SetSenderSsrc(kSenderSsrc);
  EXPECT_CALL(bandwidth_observer_, OnReceivedEstimatedBitrate(300000));
  EXPECT_CALL(bandwidth_observer_, OnReceivedRtcpReceiverReport(_, _, _));
  EXPECT_CALL(module_, OnReceivedRtcpReportBlocks(_));
  EXPECT_CALL(module_, SetTmmbn(SizeIs(1)));
  EXPECT_TRUE(Receive(Bytes({&sr, &tmmbr})));
  EXPECT_THAT(receiver_.TmmbrReceived(), SizeIs(1));

  // At exactly the timeout the request still holds; it goes 1 ms later. UpdateTmmbrTimers returns
  // true for the call that removed it and false for the next one.
  clock_.AdvanceTimeMilliseconds(RTCPReceiver::kTmmbrTimeoutIntervalMs);
  EXPECT_FALSE(receiver_.UpdateTmmbrTimers());
  clock_.AdvanceTimeMilliseconds(1);
  EXPECT_TRUE(receiver_.UpdateTmmbrTimers());
  EXPECT_FALSE(receiver_.UpdateTmmbrTimers());
  EXPECT_THAT(receiver_.TmmbrReceived(), SizeIs(0));
}

TEST_F(RtcpReceiverTest, TransportFeedbackForOurStreamsOnly) {
  rtcp::TransportFeedback feedback;
  feedback.SetMediaSsrc(kReceiverExtraSsrc);
  feedback.SetBase(1, 1000);
  ASSERT_TRUE(feedback.AddReceivedPacket(1, 1000));
  // One call is expected for two packets. The second feedback names an unknown SSRC, and passing
  // it on would exceed this expectation.
  EXPECT_CALL(transport_feedback_observer_, OnTransportFeedback(_));
  EXPECT_TRUE(Receive(feedback));
  feedback.SetMediaSsrc(kUnknownSsrc);
  EXPECT_TRUE(Receive(feedback));
}

TEST_F(RtcpReceiverTest, RembAndTargetBitrate) {
  rtcp::Remb remb;
  remb.SetBitrateBps(1000000);
  EXPECT_CALL(bandwidth_observer_, OnReceivedEstimatedBitrate(1000000));
  EXPECT_TRUE(Receive(remb));

  kiv_test::CapturingLogSink log;
  rtcp::TargetBitrate target_bitrate;
  // Of the three layers only this one is valid. Its 100 kbit/s are the whole 100000 bit/s checked
  // below, so a bad layer is dropped alone and the good one kept.
  target_bitrate.AddTargetBitrate(0, 0, 100);
  target_bitrate.AddTargetBitrate(5, 0, 200);
  target_bitrate.AddTargetBitrate(1, 4, 300);
  rtcp::ExtendedReports xr;
  xr.SetTargetBitrate(target_bitrate);
  VideoBitrateAllocation allocation;
  EXPECT_CALL(bitrate_allocation_observer_, OnBitrateAllocationUpdated(_))
      .WillOnce(::testing::SaveArg<0>(&allocation));
  EXPECT_TRUE(Receive(xr));
  EXPECT_EQ(allocation.get_sum_bps(), 100000u);
  EXPECT_TRUE(log.Contains("Invalid layer in XR target bitrate pack: spatial index 5, temporal index 0, dropping."));
  EXPECT_TRUE(log.Contains("Invalid layer in XR target bitrate pack: spatial index 1, temporal index 4, dropping."));
}

// What a hostile server sends reaches the estimator bounded: a REMB of
// 2^40 bit/s as the largest 32-bit value, not wrapped; a report block about
// an SSRC we never sent not at all.
TEST_F(RtcpReceiverTest, HostileRembAndReportsReachTheEstimatorBounded) {
  rtcp::Remb remb;
  remb.SetBitrateBps(uint64_t{1} << 40);
  EXPECT_CALL(bandwidth_observer_, OnReceivedEstimatedBitrate(0xFFFFFFFFu));
  EXPECT_TRUE(Receive(remb));

  rtcp::ReportBlock block;
  block.SetMediaSsrc(kUnknownSsrc);
  block.SetExtHighestSeqNum(100);
  block.SetFractionLost(255);
  rtcp::ReceiverReport rr;
  rr.SetSenderSsrc(kSenderSsrc);
  rr.AddReportBlock(block);
  // The report is still announced, but with an empty list, because its only block is about a
  // stream that is not ours.
  EXPECT_CALL(bandwidth_observer_, OnReceivedRtcpReceiverReport(SizeIs(0), _, _));
  EXPECT_CALL(module_, OnReceivedRtcpReportBlocks(SizeIs(0)));
  EXPECT_TRUE(Receive(rr));
}

TEST_F(RtcpReceiverTest, CnameUpTo255CharactersAndByeForgetsIt) {
  rtcp::Sdes sdes;
  // An SDES item stores its length in one byte, so 255 characters is the longest name there can
  // be. The buffer must hold the terminating zero as well.
  const std::string kLongName(255, 'c');
  sdes.AddCName(kSenderSsrc, kLongName);
  char cname[RTCPReceiver::kCnameSize];
  EXPECT_EQ(receiver_.CNAME(kSenderSsrc, cname), -1);
  EXPECT_TRUE(Receive(sdes));
  ASSERT_EQ(receiver_.CNAME(kSenderSsrc, cname), 0);
  EXPECT_EQ(std::string(cname), kLongName);
  rtcp::Bye bye;
  bye.SetSenderSsrc(kSenderSsrc);
  EXPECT_TRUE(Receive(bye));
  // The BYE removed the stored name, so the lookup fails as it did before the SDES arrived.
  EXPECT_EQ(receiver_.CNAME(kSenderSsrc, cname), -1);
}

}  // namespace
}  // namespace webrtc
