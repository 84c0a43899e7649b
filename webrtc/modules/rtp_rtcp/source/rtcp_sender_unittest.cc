#include "webrtc/modules/rtp_rtcp/source/rtcp_sender.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test/support/allocation_counter/allocation_counter.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/api/call/transport.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/modules/rtp_rtcp/include/send_side_observers.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/fir.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/nack.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/pli.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/receiver_report.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rpsi.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/sdes.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/sender_report.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/tmmbr.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

using ::testing::ElementsAre;
using ::testing::Return;

constexpr uint32_t kSenderSsrc = 0x11111111;
constexpr uint32_t kRemoteSsrc = 0x22222222;

// One packet of a sent datagram: its type, count or format, and bytes.
struct SentPacket {
  uint8_t type;
  uint8_t fmt;
  rtcp::CommonHeader header;
};

// Records every datagram the sender hands over; `accept` decides the answer.
class RecordingTransport : public Transport {
 public:
  bool SendRtp(const uint8_t*, size_t, const PacketOptions&) override { return false; }
  bool SendRtcp(const uint8_t* packet, size_t length) override {
    datagrams.emplace_back(packet, packet + length);
    return accept;
  }

  // The packets of every datagram, in order.
  std::vector<SentPacket> Packets() const {
    std::vector<SentPacket> packets;
    for (const auto& datagram : datagrams) {
      const uint8_t* next = datagram.data();
      const uint8_t* const end = datagram.data() + datagram.size();
      while (next < end) {
        rtcp::CommonHeader header;
        EXPECT_TRUE(header.Parse(next, end - next));
        packets.push_back({header.type(), header.fmt(), header});
        next = header.NextPacket();
      }
    }
    return packets;
  }
  std::vector<uint8_t> Types() const {
    std::vector<uint8_t> types;
    for (const SentPacket& packet : Packets())
      types.push_back(packet.type);
    return types;
  }
  template <typename Packet>
  bool FindFirst(Packet* packet, uint8_t type = Packet::kPacketType) const {
    for (const SentPacket& sent : Packets()) {
      if (sent.type == type && packet->Parse(sent.header))
        return true;
    }
    return false;
  }

  bool accept = true;
  std::vector<std::vector<uint8_t>> datagrams;
};

// Keeps every RTCP packet it is told about.
class RecordingRtcpEventLog : public RtpPacketEventLog {
 public:
  void LogOutgoingRtpHeader(const uint8_t*, size_t, int) override {}
  void LogOutgoingRtcpPacket(const uint8_t* packet, size_t length) override {
    packets.emplace_back(packet, packet + length);
  }
  std::vector<std::vector<uint8_t>> packets;
};

class MockModuleRtcp : public RTCPSender::ModuleRtcp {
 public:
  MOCK_METHOD(std::vector<rtcp::TmmbItem>, BoundingSet, (bool*), (override));
};

class RtcpSenderTest : public ::testing::Test {
 protected:
  RtcpSenderTest() : clock_(1335900000000) {}

  std::unique_ptr<RTCPSender> MakeSender(bool audio, RtpReceiveStatistics* statistics = nullptr) {
    auto sender = std::make_unique<RTCPSender>(audio, &clock_, statistics, nullptr, &transport_);
    sender->SetSSRC(kSenderSsrc);
    sender->SetRemoteSSRC(kRemoteSsrc);
    sender->SetRTCPStatus(RtcpMode::kReducedSize);
    return sender;
  }

  SimulatedClock clock_;
  RecordingTransport transport_;
  RTCPSender::FeedbackState feedback_state_;
};

TEST_F(RtcpSenderTest, ReportIntervalFollowsTheSendBitrate) {
  struct Case {
    bool audio;
    uint32_t send_bitrate;
    int64_t interval_ms;
  };
  const Case kCases[] = {{false, 360000, 1000}, {false, 720000, 500}, {false, 0, 1000}, {true, 360000, 5000}};
  for (const Case& c : kCases) {
    auto sender = MakeSender(c.audio);
    sender->SetRTCPStatus(RtcpMode::kCompound);
    sender->SetSendingStatus(feedback_state_, true);
    sender->SetLastRtpTime(1, clock_.TimeInMilliseconds(), 100);
    RTCPSender::FeedbackState state;
    state.send_bitrate = c.send_bitrate;
    int64_t shortest = c.interval_ms * 2;
    int64_t longest = 0;
    for (int draw = 0; draw < 1000; ++draw) {
      ASSERT_EQ(sender->SendRTCP(state, kRtcpReport), 0);
      int64_t waited = 0;
      while (!sender->TimeToSendRTCPReport()) {
        clock_.AdvanceTimeMilliseconds(1);
        ++waited;
      }
      shortest = std::min(shortest, waited);
      longest = std::max(longest, waited);
    }
    EXPECT_GE(shortest, c.interval_ms / 2) << c.interval_ms;
    EXPECT_LE(longest, c.interval_ms * 3 / 2) << c.interval_ms;
    // The draws spread over the range.
    EXPECT_LT(shortest, c.interval_ms * 6 / 10) << c.interval_ms;
    EXPECT_GT(longest, c.interval_ms * 14 / 10) << c.interval_ms;
    sender->SetSendingStatus(feedback_state_, false);
  }
}

TEST_F(RtcpSenderTest, FirstReportAfterEnabling) {
  for (bool audio : {true, false}) {
    RTCPSender sender(audio, &clock_, nullptr, nullptr, &transport_);
    EXPECT_FALSE(sender.TimeToSendRTCPReport());
    sender.SetRTCPStatus(RtcpMode::kCompound);
    int64_t first_ms = audio ? 2500 : 500;
    clock_.AdvanceTimeMilliseconds(first_ms - 1);
    EXPECT_FALSE(sender.TimeToSendRTCPReport());
    clock_.AdvanceTimeMilliseconds(1);
    EXPECT_TRUE(sender.TimeToSendRTCPReport());
  }
}

TEST_F(RtcpSenderTest, BeforeMedia) {
  kiv_test::CapturingLogSink log;
  auto sender = MakeSender(false);
  sender->SetSendingStatus(feedback_state_, true);
  EXPECT_EQ(sender->SendRTCP(feedback_state_, kRtcpSr), 0);
  EXPECT_TRUE(transport_.datagrams.empty());
  sender->SetRTCPStatus(RtcpMode::kCompound);
  EXPECT_EQ(sender->SendRTCP(feedback_state_, kRtcpPli), -1);
  EXPECT_TRUE(transport_.datagrams.empty());
  sender->SetRTCPStatus(RtcpMode::kOff);
  EXPECT_EQ(sender->SendRTCP(feedback_state_, kRtcpPli), -1);
  EXPECT_TRUE(log.Contains("Can't send rtcp if it is disabled."));
}

// A compound sender's report requests before its first frame (every 10 ms pass
// of a send stream that has not sent) send nothing and allocate nothing; a
// flag left pending makes them fail, and once media has gone out the same
// request sends the compound report.
TEST_F(RtcpSenderTest, CompoundReportRequestsBeforeMedia) {
  auto sender = MakeSender(false);
  sender->SetRTCPStatus(RtcpMode::kCompound);
  sender->SetSendingStatus(feedback_state_, true);
  {
    kiv_test::ScopedAllocationCounter allocations;
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(0, sender->SendRTCP(feedback_state_, kRtcpReport));
    EXPECT_EQ(0, allocations.count());
  }
  EXPECT_EQ(-1, sender->SendRTCP(feedback_state_, kRtcpPli));  // stays pending
  EXPECT_EQ(-1, sender->SendRTCP(feedback_state_, kRtcpReport));
  EXPECT_TRUE(transport_.datagrams.empty());
  sender->SetLastRtpTime(1, clock_.TimeInMilliseconds(), 100);
  EXPECT_EQ(0, sender->SendRTCP(feedback_state_, kRtcpReport));
  EXPECT_THAT(transport_.Types(), ElementsAre(rtcp::SenderReport::kPacketType,
                                              rtcp::Sdes::kPacketType,
                                              rtcp::CommonFeedback::kPayloadSpecificType));
}

TEST_F(RtcpSenderTest, SenderReportTimestampAdvancesWithTheClockRate) {
  struct Case {
    bool audio;
    int8_t registered_type;
    int clock_rate_hz;  // Registered for `registered_type`; 0 for none.
    int8_t payload_type;
    uint32_t per_ms;
  };
  // Static payload type 0 (PCMU) takes its registered 8 kHz like any other.
  const Case kCases[] = {{false, 111, 0, 100, 90},   {true, 111, 0, 111, 16}, {true, 111, 48000, 111, 48},
                         {true, 111, 48000, -1, 16}, {true, 0, 8000, 0, 8}};
  for (const Case& c : kCases) {
    transport_.datagrams.clear();
    auto sender = MakeSender(c.audio);
    sender->SetSendingStatus(feedback_state_, true);
    if (c.clock_rate_hz)
      sender->SetRtpClockRate(c.registered_type, c.clock_rate_hz);
    sender->SetTimestampOffset(1000);
    sender->SetLastRtpTime(5000, clock_.TimeInMilliseconds(), c.payload_type);
    clock_.AdvanceTimeMilliseconds(10);
    ASSERT_EQ(sender->SendRTCP(feedback_state_, kRtcpSr), 0);
    rtcp::SenderReport sr;
    ASSERT_TRUE(transport_.FindFirst(&sr));
    EXPECT_EQ(sr.rtp_timestamp(), 6000 + 10 * c.per_ms) << c.per_ms;
    EXPECT_EQ(sr.sender_ssrc(), kSenderSsrc);
  }
}

TEST_F(RtcpSenderTest, RpsiNeedsASendPayloadTypeAndLogsTheWord) {
  kiv_test::CapturingLogSink log;
  auto sender = MakeSender(false);
  const uint64_t kWord = kRpsiRecoveryRequestBit | (5 << 16) | 1;
  RTCPSender::FeedbackState state;
  state.send_payload_type = RTCPSender::kNoSendPayloadType;
  EXPECT_EQ(sender->SendRTCP(state, kRtcpRpsi, 0, nullptr, kWord), -1);
  EXPECT_TRUE(transport_.datagrams.empty());

  state.send_payload_type = 100;
  EXPECT_EQ(sender->SendRTCP(state, kRtcpRpsi, 0, nullptr, kWord), 0);
  rtcp::Rpsi rpsi;
  ASSERT_EQ(transport_.Packets().size(), 1u);
  ASSERT_TRUE(rpsi.Parse(transport_.Packets()[0].header));
  EXPECT_EQ(rpsi.picture_id(), kWord);
  EXPECT_EQ(rpsi.payload_type(), 100);
  EXPECT_EQ(rpsi.media_ssrc(), kRemoteSsrc);
  EXPECT_TRUE(log.Contains("ctx.feedback_state_.send_payload_type=100"));
  EXPECT_TRUE(log.Contains("1st bit=1,15bits=0, 16bits(idrnr)=5, last16bits=1"));
}

TEST_F(RtcpSenderTest, ByeRequestedWithPliGoesLast) {
  auto sender = MakeSender(false);
  sender->SetRTCPStatus(RtcpMode::kCompound);
  sender->SetCNAME("me");
  sender->SetLastRtpTime(1, -1, 100);
  EXPECT_EQ(sender->SendCompoundRTCP(feedback_state_, {kRtcpBye, kRtcpPli}), 0);
  // RR (not sending), SDES, PLI, then BYE.
  EXPECT_EQ(transport_.Types(), (std::vector<uint8_t>{201, 202, 206, 203}));
}

TEST_F(RtcpSenderTest, StoppingSendingSendsABye) {
  auto sender = MakeSender(false);
  sender->SetRTCPStatus(RtcpMode::kCompound);
  sender->SetLastRtpTime(1, -1, 100);
  sender->SetSendingStatus(feedback_state_, true);
  EXPECT_EQ(sender->SetSendingStatus(feedback_state_, false), 0);
  // No longer sending: a receiver report, then the BYE.
  EXPECT_EQ(transport_.Types(), (std::vector<uint8_t>{201, 203}));
}

TEST_F(RtcpSenderTest, NamesLongerThan255AndThe31stMixedNameAreRefused) {
  auto sender = MakeSender(false);
  EXPECT_EQ(sender->SetCNAME(nullptr), -1);
  EXPECT_EQ(sender->SetCNAME(std::string(256, 'n').c_str()), -1);
  EXPECT_EQ(sender->SetCNAME(std::string(255, 'n').c_str()), 0);
  EXPECT_EQ(sender->AddMixedCNAME(1, std::string(256, 'n').c_str()), -1);
  for (uint32_t ssrc = 1; ssrc <= 30; ++ssrc)
    ASSERT_EQ(sender->AddMixedCNAME(ssrc, std::string(20, 'm').c_str()), 0);
  EXPECT_EQ(sender->AddMixedCNAME(31, "m"), -1);
  EXPECT_EQ(sender->RemoveMixedCNAME(31), -1);
  EXPECT_EQ(sender->RemoveMixedCNAME(30), 0);
  sender->SetRTCPStatus(RtcpMode::kCompound);
  sender->SetLastRtpTime(1, -1, 100);
  EXPECT_EQ(sender->SendRTCP(feedback_state_, kRtcpSdes), 0);
  EXPECT_EQ(transport_.Types(), (std::vector<uint8_t>{201, 202}));
  rtcp::Sdes sdes;
  ASSERT_TRUE(transport_.FindFirst(&sdes));
  EXPECT_EQ(sdes.chunks().size(), 30u);
}

TEST_F(RtcpSenderTest, ApplicationDataMustBeWholeWordsAndGoesOnce) {
  kiv_test::CapturingLogSink log;
  auto sender = MakeSender(false);
  sender->SetLastRtpTime(1, -1, 100);
  const uint8_t kData[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(sender->SetApplicationSpecificData(1, 0x41424344, kData, 6), -1);
  EXPECT_TRUE(log.Contains("Failed to SetApplicationSpecificData."));
  EXPECT_EQ(sender->SetApplicationSpecificData(1, 0x41424344, kData, 8), 0);
  EXPECT_EQ(sender->SendRTCP(feedback_state_, kRtcpReport), 0);
  EXPECT_EQ(transport_.Types(), (std::vector<uint8_t>{201, 204}));
  transport_.datagrams.clear();
  EXPECT_EQ(sender->SendRTCP(feedback_state_, kRtcpReport), 0);
  EXPECT_EQ(transport_.Types(), (std::vector<uint8_t>{201}));
}

TEST_F(RtcpSenderTest, EachFirRaisesTheSequenceNumber) {
  auto sender = MakeSender(false);
  sender->SetLastRtpTime(1, -1, 100);
  for (uint8_t expected : {1, 2}) {
    transport_.datagrams.clear();
    ASSERT_EQ(sender->SendRTCP(feedback_state_, kRtcpFir), 0);
    rtcp::Fir fir;
    ASSERT_TRUE(transport_.Packets().size() == 1 && fir.Parse(transport_.Packets()[0].header));
    ASSERT_EQ(fir.requests().size(), 1u);
    EXPECT_EQ(fir.requests()[0].ssrc, kRemoteSsrc);
    EXPECT_EQ(fir.requests()[0].seq_nr, expected);
  }
}

TEST_F(RtcpSenderTest, LongNackListLeavesInSeveralDatagrams) {
  auto sender = MakeSender(false);
  sender->SetLastRtpTime(1, -1, 100);
  sender->SetMaxRtpPacketSize(100);
  std::vector<uint16_t> lost;
  for (uint16_t i = 0; i < 60; ++i)
    lost.push_back(i * 17);
  ASSERT_EQ(sender->SendRTCP(feedback_state_, kRtcpNack, static_cast<int32_t>(lost.size()), lost.data()), 0);
  EXPECT_GT(transport_.datagrams.size(), 1u);
  std::vector<uint16_t> received;
  for (const SentPacket& packet : transport_.Packets()) {
    if (packet.type != 205)
      continue;
    rtcp::Nack nack;
    ASSERT_TRUE(nack.Parse(packet.header));
    EXPECT_EQ(nack.media_ssrc(), kRemoteSsrc);
    received.insert(received.end(), nack.packet_ids().begin(), nack.packet_ids().end());
  }
  EXPECT_EQ(received, lost);
  for (const auto& datagram : transport_.datagrams)
    EXPECT_LE(datagram.size(), 100u);
}

TEST_F(RtcpSenderTest, ReportBlocksFromReceiveStatisticsUpTo31) {
  kiv_test::CapturingLogSink log;
  std::unique_ptr<RtpReceiveStatistics> statistics = RtpReceiveStatistics::Create(&clock_);
  for (uint32_t ssrc = 1; ssrc <= 32; ++ssrc) {
    RtpHeaderInfo header;
    header.ssrc = ssrc;
    header.sequence_number = 7;
    header.payload_type_frequency = 90000;
    header.header_length = 12;
    statistics->IncomingPacket(header, 100, false);
  }
  auto sender = MakeSender(false, statistics.get());
  sender->SetLastRtpTime(1, -1, 100);
  ASSERT_EQ(sender->SendRTCP(feedback_state_, kRtcpReport), 0);
  rtcp::ReceiverReport rr;
  ASSERT_TRUE(transport_.FindFirst(&rr));
  EXPECT_EQ(rr.report_blocks().size(), 31u);
  EXPECT_EQ(log.Count("Too many report blocks."), 1);
}

TEST_F(RtcpSenderTest, RembStaysInEveryCompoundUntilDisabled) {
  auto sender = MakeSender(false);
  sender->SetLastRtpTime(1, -1, 100);
  sender->SetREMBStatus(true);
  sender->SetREMBData(500000, {kRemoteSsrc});
  for (int i = 0; i < 2; ++i) {
    transport_.datagrams.clear();
    EXPECT_TRUE(sender->TimeToSendRTCPReport());
    ASSERT_EQ(sender->SendRTCP(feedback_state_, kRtcpReport), 0);
    EXPECT_EQ(transport_.Types(), (std::vector<uint8_t>{201, 206}));
    clock_.AdvanceTimeMilliseconds(1500);
  }
  sender->SetREMBStatus(false);
  transport_.datagrams.clear();
  ASSERT_EQ(sender->SendRTCP(feedback_state_, kRtcpReport), 0);
  EXPECT_EQ(transport_.Types(), (std::vector<uint8_t>{201}));
}

TEST_F(RtcpSenderTest, TmmbrRequestsOnlyWhenItWouldBound) {
  auto sender = MakeSender(false);
  sender->SetLastRtpTime(1, -1, 100);
  MockModuleRtcp module;
  RTCPSender::FeedbackState state;
  // Without a module or a rate there is nothing to ask for.
  sender->SetTMMBRStatus(true);
  EXPECT_EQ(sender->SendRTCP(state, kRtcpReport), -1);
  state.module = &module;
  EXPECT_CALL(module, BoundingSet(::testing::_)).WillRepeatedly(Return(std::vector<rtcp::TmmbItem>()));
  EXPECT_EQ(sender->SendRTCP(state, kRtcpReport), -1);

  sender->SetTargetBitrate(200000);
  transport_.datagrams.clear();
  EXPECT_EQ(sender->SendRTCP(state, kRtcpReport), 0);
  rtcp::Tmmbr tmmbr;
  ASSERT_TRUE(transport_.FindFirst(&tmmbr, rtcp::CommonFeedback::kTransportLayerType));
  ASSERT_EQ(tmmbr.requests().size(), 1u);
  EXPECT_EQ(tmmbr.requests()[0].ssrc(), kRemoteSsrc);
  EXPECT_EQ(tmmbr.requests()[0].bitrate_bps(), 200000u);

  // The remote already honours the request: the report still goes, without a TMMBR.
  EXPECT_CALL(module, BoundingSet(::testing::_))
      .WillRepeatedly(Return(std::vector<rtcp::TmmbItem>{rtcp::TmmbItem(kSenderSsrc, 200000, 0)}));
  transport_.datagrams.clear();
  EXPECT_EQ(sender->SendRTCP(state, kRtcpReport), 0);
  EXPECT_EQ(transport_.Types(), (std::vector<uint8_t>{201}));
  EXPECT_TRUE(sender->TMMBR());
}

TEST_F(RtcpSenderTest, TransportFeedbackNeedsRtcpAndAnAcceptingTransport) {
  auto sender = MakeSender(false);
  rtcp::TransportFeedback feedback;
  feedback.SetBase(0, 1000);
  ASSERT_TRUE(feedback.AddReceivedPacket(0, 1000));
  EXPECT_TRUE(sender->SendFeedbackPacket(feedback));
  EXPECT_EQ(transport_.Types(), (std::vector<uint8_t>{205}));
  transport_.accept = false;
  EXPECT_FALSE(sender->SendFeedbackPacket(feedback));
  transport_.accept = true;
  sender->SetRTCPStatus(RtcpMode::kOff);
  EXPECT_FALSE(sender->SendFeedbackPacket(feedback));
}

TEST_F(RtcpSenderTest, RefusedDatagramsFailTheSend) {
  auto sender = MakeSender(false);
  sender->SetLastRtpTime(1, -1, 100);
  transport_.accept = false;
  EXPECT_EQ(sender->SendRTCP(feedback_state_, kRtcpPli), -1);
}

TEST_F(RtcpSenderTest, EventLogGetsEveryPacketTheTransportTook) {
  RecordingRtcpEventLog event_log;
  RTCPSender sender(false, &clock_, nullptr, nullptr, &transport_, &event_log);
  sender.SetSSRC(kSenderSsrc);
  sender.SetRemoteSSRC(kRemoteSsrc);
  sender.SetRTCPStatus(RtcpMode::kReducedSize);
  sender.SetLastRtpTime(1, -1, 100);
  rtcp::TransportFeedback feedback;
  feedback.SetBase(0, 1000);
  ASSERT_TRUE(feedback.AddReceivedPacket(0, 1000));

  // Refused datagrams are not logged.
  transport_.accept = false;
  EXPECT_EQ(sender.SendRTCP(feedback_state_, kRtcpPli), -1);
  EXPECT_FALSE(sender.SendFeedbackPacket(feedback));
  EXPECT_TRUE(event_log.packets.empty());

  // Taken ones are, byte for byte: a compound packet split at the maximum
  // packet size, and a feedback packet.
  transport_.accept = true;
  transport_.datagrams.clear();
  sender.SetMaxRtpPacketSize(60);
  std::vector<uint16_t> nack_list;
  for (uint16_t n = 0; n < 600; n += 20) nack_list.push_back(n);
  EXPECT_EQ(sender.SendCompoundRTCP(feedback_state_, {kRtcpPli, kRtcpNack}, static_cast<int32_t>(nack_list.size()),
                                    nack_list.data(), 0),
            0);
  EXPECT_TRUE(sender.SendFeedbackPacket(feedback));
  ASSERT_GE(transport_.datagrams.size(), 3u);
  EXPECT_EQ(event_log.packets, transport_.datagrams);
}

}  // namespace
}  // namespace webrtc
