#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/nack.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/receiver_report.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/report_block.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_send_test_fakes.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr uint32_t kSsrc = 0xA0A0A0A0;
constexpr uint32_t kRemoteSsrc = 0xB0B0B0B0;
constexpr uint8_t kRtcpRtpFeedback = 205;
constexpr uint8_t kRtcpPayloadFeedback = 206;

// Every RTCP packet (type, fmt) and NACK list the module sent.
struct SentRtcp {
  std::vector<std::pair<uint8_t, uint8_t>> types;
  std::vector<std::vector<uint16_t>> nacks;
};

SentRtcp ReadRtcp(const test::RecordingTransport& transport) {
  SentRtcp sent;
  for (const std::vector<uint8_t>& datagram : transport.rtcp) {
    const uint8_t* at = datagram.data();
    const uint8_t* end = at + datagram.size();
    rtcp::CommonHeader header;
    while (at < end && header.Parse(at, end - at)) {
      sent.types.emplace_back(header.type(), header.fmt());
      rtcp::Nack nack;
      if (header.type() == kRtcpRtpFeedback && header.fmt() == 1 && nack.Parse(header)) {
        sent.nacks.push_back(nack.packet_ids());
      }
      at = header.NextPacket();
    }
  }
  return sent;
}

class PacketCollector : public rtcp::PacketReadyCallback {
 public:
  void OnPacketReady(uint8_t* data, size_t length) override {
    bytes.insert(bytes.end(), data, data + length);
  }
  std::vector<uint8_t> bytes;
};

class RtpRtcpModuleTest : public ::testing::Test {
 protected:
  RtpRtcpModuleTest() : clock_(100000000) {}

  void CreateModule(bool audio) {
    RtpRtcpModuleConfig config;
    config.audio = audio;
    config.clock = &clock_;
    config.outgoing_transport = &transport_;
    module_ = RtpRtcpModule::Create(config);
    module_->SetSSRC(kSsrc);
    module_->SetRemoteSSRC(kRemoteSsrc);
    module_->SetRTCPStatus(RtcpMode::kCompound);
  }

  void ReceiveReceiverReport() {
    rtcp::ReceiverReport report;
    report.SetSenderSsrc(kRemoteSsrc);
    rtcp::ReportBlock block;
    block.SetMediaSsrc(kSsrc);
    block.SetExtHighestSeqNum(1000);
    report.AddReportBlock(block);
    PacketCollector collector;
    ASSERT_TRUE(report.Build(1500, &collector));
    ASSERT_EQ(0, module_->IncomingRtcpPacket(collector.bytes.data(), collector.bytes.size()));
  }

  SimulatedClock clock_;
  test::RecordingTransport transport_;
  std::unique_ptr<RtpRtcpModule> module_;
};

TEST_F(RtpRtcpModuleTest, ProcessRunsEveryFiveMilliseconds) {
  CreateModule(true);
  module_->Process();
  EXPECT_EQ(5, module_->TimeUntilNextProcess());
  clock_.AdvanceTimeMilliseconds(7);
  EXPECT_EQ(-2, module_->TimeUntilNextProcess());
}

TEST_F(RtpRtcpModuleTest, ReceiverReportTimeoutIsLoggedOncePerMinuteWithItsCount) {
  CreateModule(false);
  module_->SetSendingStatus(true);
  clock_.AdvanceTimeMilliseconds(60000);
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  // The peer reports once every 4 s: each gap passes the 3 s time-out.
  for (int cycle = 0; cycle < 17; ++cycle) {
    ReceiveReceiverReport();
    for (int step = 0; step < 40; ++step) {
      clock_.AdvanceTimeMilliseconds(100);
      module_->Process();
    }
  }
  EXPECT_EQ(2, log.Count("Timeout: No RTCP RR received."));
  EXPECT_EQ(1, log.Count("Process: Timeout: No RTCP RR received.NO RTCP CNT0"));
  EXPECT_EQ(1, log.Count("Process: Timeout: No RTCP RR received.NO RTCP CNT14"));
}

TEST_F(RtpRtcpModuleTest, SendNackSendsTheFirst253EachTime) {
  CreateModule(true);
  std::vector<uint16_t> list;
  for (uint16_t s = 1000; s < 1300; ++s) list.push_back(s);
  kiv_test::CapturingLogSink log;
  ASSERT_EQ(0, module_->SendNACK(list.data(), static_cast<uint16_t>(list.size())));
  ASSERT_EQ(0, module_->SendNACK(list.data(), static_cast<uint16_t>(list.size())));
  EXPECT_EQ(2, log.Count("audio_SendNACK start_sn 1000 end_sn 1252 size 253"));
  const std::vector<uint16_t> first_253(list.begin(), list.begin() + 253);
  EXPECT_EQ((std::vector<std::vector<uint16_t>>{first_253, first_253}), ReadRtcp(transport_).nacks);
  // Every listed number counts as lost on the receive side (a number still
  // held from the first call counts once), none on the send side.
  RtcpPacketLossStats received;
  module_->GetRtcpPacketLossStats(false, kRemoteSsrc, &received);
  EXPECT_EQ(0, received.single_packet_loss_count);
  EXPECT_GE(received.multiple_packet_loss_packet_count, 300);
  RtcpPacketLossStats sent;
  module_->GetRtcpPacketLossStats(true, kSsrc, &sent);
  EXPECT_EQ(0, sent.multiple_packet_loss_packet_count);
}

TEST_F(RtpRtcpModuleTest, RequestKeyFrameFollowsTheMethod) {
  CreateModule(false);
  EXPECT_EQ(0, module_->RequestKeyFrame());
  ASSERT_EQ(0, module_->SetKeyFrameRequestMethod(RtpRtcpModule::kKeyFrameRequestFir));
  EXPECT_EQ(0, module_->RequestKeyFrame());
  ASSERT_EQ(0, module_->SetKeyFrameRequestMethod(2));
  EXPECT_EQ(-1, module_->RequestKeyFrame());
  std::vector<std::pair<uint8_t, uint8_t>> feedback;
  for (const auto& type : ReadRtcp(transport_).types) {
    if (type.first == kRtcpPayloadFeedback) feedback.push_back(type);
  }
  // PLI is format 1, FIR format 4.
  EXPECT_EQ((std::vector<std::pair<uint8_t, uint8_t>>{{kRtcpPayloadFeedback, 1},
                                                      {kRtcpPayloadFeedback, 4}}),
            feedback);
}

TEST_F(RtpRtcpModuleTest, AudioPacketSizeAndRttBeforeAnyReport) {
  CreateModule(true);
  EXPECT_EQ(0, module_->SetAudioPacketSize(12345));
  int64_t rtt = -5;
  module_->RTT(kRemoteSsrc, &rtt, nullptr, nullptr, nullptr);
  EXPECT_EQ(0, rtt);
  CreateModule(false);
  EXPECT_EQ(-1, module_->SetAudioPacketSize(160));
}

TEST_F(RtpRtcpModuleTest, ReceivedNackCountsLossesAndResends) {
  CreateModule(true);
  module_->SetStorePacketsStatus(true, 100);
  module_->SetSequenceNumber(10);
  // NACKed through the module: the send-side loss statistics.
  module_->OnReceivedNack({10, 11, 12, 20});
  RtcpPacketLossStats stats;
  module_->GetRtcpPacketLossStats(true, kSsrc, &stats);
  EXPECT_EQ(1, stats.single_packet_loss_count);
  EXPECT_EQ(1, stats.multiple_packet_loss_event_count);
  EXPECT_EQ(3, stats.multiple_packet_loss_packet_count);
  RtcpPacketLossStats other;
  module_->GetRtcpPacketLossStats(true, kSsrc + 1, &other);
  EXPECT_EQ(0, other.single_packet_loss_count);
}

TEST_F(RtpRtcpModuleTest, ReceiveOnlyModuleHasNoSender) {
  RtpRtcpModuleConfig config;
  config.receiver_only = true;
  config.clock = &clock_;
  config.outgoing_transport = &transport_;
  std::unique_ptr<RtpRtcpModule> module = RtpRtcpModule::Create(config);
  EXPECT_FALSE(module->SendingMedia());
  EXPECT_EQ(-1, module->RegisterSendPayload("PCMU", 0, 8000, 1, 64000));
  EXPECT_TRUE(module->TimeToSendPacket(1, 1, 0, false, PacedPacketInfo()));
  EXPECT_EQ(0u, module->TimeToSendPadding(100, PacedPacketInfo()));
  EXPECT_FALSE(module->NackResponseTimedOut());
  module->OnReceivedNack({1, 2});
}

}  // namespace
}  // namespace webrtc
