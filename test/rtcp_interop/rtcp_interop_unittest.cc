#include <json/json.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "test/support/pcap_writer.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/tshark_reader.h"
#include "webrtc/api/call/transport.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/app.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/bye.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/compound_packet.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/extended_reports.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/fir.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/nack.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/pli.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rapid_resync_request.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/receiver_report.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/remb.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rpsi.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rtcp_packet_test_util.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/sdes.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/sender_report.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/tmmbn.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/tmmbr.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_sender.h"
#include "webrtc/modules/rtp_rtcp/source/time_util.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr uint32_t kOurSsrc = 0x11223344;
constexpr uint32_t kPeerSsrc = 0x55667788;
// The values aiortc_rtcp.py builds with.
constexpr uint32_t kAiortcSenderSsrc = 0x0A0B0C0D;
constexpr uint32_t kAiortcMediaSsrc = 0x01020304;
const kiv_test::PcapWriter::Endpoint kSideA = {"127.0.0.1", 5004};
const kiv_test::PcapWriter::Endpoint kSideB = {"127.0.0.1", 5005};
const std::vector<std::string> kDecodeAsRtcp = {"udp.port==5005,rtcp"};

std::string Hex(const std::vector<uint8_t>& data) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t byte : data) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> data;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    data.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return data;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, separator))
    parts.push_back(part);
  return parts;
}

// Each datagram a sender hands over.
class RecordingTransport : public Transport {
 public:
  bool SendRtp(const uint8_t*, size_t, const PacketOptions&) override { return false; }
  bool SendRtcp(const uint8_t* packet, size_t length) override {
    datagrams.emplace_back(packet, packet + length);
    return true;
  }
  std::vector<std::vector<uint8_t>> datagrams;
};

// The labelled datagrams every class and two sender compounds make.
std::vector<std::pair<std::string, std::vector<uint8_t>>> OurDatagrams(SimulatedClock* clock) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> datagrams;
  auto add = [&datagrams](const std::string& label, const rtcp::RtcpPacket& packet) {
    datagrams.emplace_back(label, rtcp::BuildOne(packet));
    EXPECT_FALSE(datagrams.back().second.empty()) << label;
  };
  rtcp::ReportBlock block;
  block.SetMediaSsrc(kPeerSsrc);
  block.SetFractionLost(25);
  block.SetCumulativeLost(1000);
  block.SetExtHighestSeqNum(0x00010064);
  block.SetJitter(33);
  block.SetLastSr(0x12345678);
  block.SetDelayLastSr(0x00020000);
  rtcp::SenderReport sr;
  sr.SetSenderSsrc(kOurSsrc);
  sr.SetNtp(clock->CurrentNtpTime());
  sr.SetRtpTimestamp(90000);
  sr.SetPacketCount(10);
  sr.SetOctetCount(1000);
  sr.AddReportBlock(block);
  block.SetMediaSsrc(kPeerSsrc + 1);
  sr.AddReportBlock(block);
  add("sr", sr);
  rtcp::ReceiverReport rr;
  rr.SetSenderSsrc(kOurSsrc);
  rr.AddReportBlock(block);
  add("rr", rr);
  rtcp::Sdes sdes;
  sdes.AddCName(kOurSsrc, "kiv@rtcp");
  add("sdes", sdes);
  rtcp::Bye bye;
  bye.SetSenderSsrc(kOurSsrc);
  bye.SetReason("done");
  add("bye", bye);
  rtcp::App app;
  app.SetSsrc(kOurSsrc);
  app.SetName(0x4B495631);  // "KIV1"
  const uint8_t kAppData[] = {1, 2, 3, 4};
  app.SetData(kAppData, sizeof(kAppData));
  add("app", app);
  rtcp::Nack nack;
  nack.SetSenderSsrc(kOurSsrc);
  nack.SetMediaSsrc(kPeerSsrc);
  nack.SetPacketIds({100, 101, 116, 117});
  add("nack", nack);
  rtcp::Pli pli;
  pli.SetSenderSsrc(kOurSsrc);
  pli.SetMediaSsrc(kPeerSsrc);
  add("pli", pli);
  rtcp::Fir fir;
  fir.SetSenderSsrc(kOurSsrc);
  fir.AddRequestTo(kPeerSsrc, 7);
  add("fir", fir);
  rtcp::Rpsi rpsi;
  rpsi.SetSenderSsrc(kOurSsrc);
  rpsi.SetMediaSsrc(kPeerSsrc);
  rpsi.SetPayloadType(100);
  rpsi.SetPictureId(kRpsiRecoveryRequestBit | (5 << 16) | 1);
  add("rpsi", rpsi);
  rtcp::Remb remb;
  remb.SetSenderSsrc(kOurSsrc);
  remb.SetBitrateBps(1000000);
  remb.SetSsrcs({kPeerSsrc});
  add("remb", remb);
  rtcp::Tmmbr tmmbr;
  tmmbr.SetSenderSsrc(kOurSsrc);
  tmmbr.AddTmmbr(rtcp::TmmbItem(kPeerSsrc, 312500, 40));
  add("tmmbr", tmmbr);
  rtcp::Tmmbn tmmbn;
  tmmbn.SetSenderSsrc(kOurSsrc);
  tmmbn.AddTmmbn(rtcp::TmmbItem(kPeerSsrc, 312500, 40));
  add("tmmbn", tmmbn);
  rtcp::RapidResyncRequest rapid_resync;
  rapid_resync.SetSenderSsrc(kOurSsrc);
  rapid_resync.SetMediaSsrc(kPeerSsrc);
  add("rapid_resync", rapid_resync);
  rtcp::ExtendedReports xr;
  xr.SetSenderSsrc(kOurSsrc);
  rtcp::Rrtr rrtr;
  rrtr.SetNtp(clock->CurrentNtpTime());
  xr.SetRrtr(rrtr);
  rtcp::ReceiveTimeInfo time_info;
  time_info.ssrc = kPeerSsrc;
  time_info.last_rr = 0x00010000;
  time_info.delay_since_last_rr = 0x00008000;
  xr.AddDlrrItem(time_info);
  rtcp::VoipMetric voip;
  voip.SetMediaSsrc(kPeerSsrc);
  xr.SetVoipMetric(voip);
  add("xr", xr);

  // Our sender's compounds: SR with SDES, and a receiver's RR, SDES, NACK and REMB.
  RecordingTransport transport;
  RTCPSender sender(false, clock, nullptr, nullptr, &transport);
  sender.SetSSRC(kOurSsrc);
  sender.SetRemoteSSRC(kPeerSsrc);
  sender.SetCNAME("kiv@sender");
  sender.SetRTCPStatus(RtcpMode::kCompound);
  sender.SetLastRtpTime(1000, clock->TimeInMilliseconds(), 100);
  RTCPSender::FeedbackState state;
  sender.SetSendingStatus(state, true);
  EXPECT_EQ(sender.SendRTCP(state, kRtcpReport), 0);
  sender.SetSendingStatus(state, false);  // Sends a BYE too.
  sender.SetREMBStatus(true);
  sender.SetREMBData(500000, {kPeerSsrc});
  const uint16_t kLost[] = {7, 8, 9, 30};
  EXPECT_EQ(sender.SendRTCP(state, kRtcpNack, 4, kLost), 0);
  for (size_t i = 0; i < transport.datagrams.size(); ++i)
    datagrams.emplace_back("compound" + std::to_string(i), transport.datagrams[i]);
  return datagrams;
}

// Packets with the arrival times of their transport-wide sequence numbers.
rtcp::TransportFeedback MakeTransportFeedback(std::vector<std::pair<uint16_t, int64_t>>* arrivals) {
  rtcp::TransportFeedback feedback;
  feedback.SetSenderSsrc(kOurSsrc);
  feedback.SetMediaSsrc(kPeerSsrc);
  const int64_t kBaseUs = 1000 * rtcp::TransportFeedback::kBaseScaleFactor;
  feedback.SetBase(200, kBaseUs);
  // Small and large deltas, a lost number and a negative delta.
  *arrivals = {{200, kBaseUs + 1000}, {201, kBaseUs + 3000}, {203, kBaseUs + 70000}, {204, kBaseUs + 69000}};
  for (const auto& arrival : *arrivals)
    EXPECT_TRUE(feedback.AddReceivedPacket(arrival.first, arrival.second));
  return feedback;
}

std::vector<uint8_t> DatagramOf(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& datagrams,
                                    const std::string& label) {
  for (const auto& datagram : datagrams) {
    if (datagram.first == label)
      return datagram.second;
  }
  return {};
}

class RtcpInteropTest : public ::testing::Test {
 protected:
  RtcpInteropTest() : clock_(int64_t{1700000000} * 1000000) {}

  SimulatedClock clock_;
  kiv_test::ScopedTempDir dir_;
};

TEST_F(RtcpInteropTest, TsharkReadsWhatWeBuilt) {
  auto datagrams = OurDatagrams(&clock_);
  std::vector<std::pair<uint16_t, int64_t>> arrivals;
  datagrams.emplace_back("twcc", rtcp::BuildOne(MakeTransportFeedback(&arrivals)));
  const std::string pcap_path = dir_.File("rtcp.pcap");
  {
    kiv_test::PcapWriter pcap(pcap_path, &clock_);
    for (const auto& datagram : datagrams) {
      ASSERT_TRUE(pcap.WriteUdp(kSideA, kSideB, datagram.second.data(), datagram.second.size()));
      clock_.AdvanceTimeMilliseconds(10);
    }
    ASSERT_TRUE(pcap.Close());
  }

  std::vector<std::string> verbose_args = {"-d", kDecodeAsRtcp[0], "-V", "-z", "expert"};
  std::string verbose = kiv_test::TsharkRead(pcap_path, verbose_args);
  ASSERT_FALSE(verbose.empty());
  // No expert item at all: no error, warning, note or chat, no malformed packet.
  for (const char* flag : {"Expert Info", "Malformed", "Errors (", "Warns (", "Notes (", "Chats ("})
    EXPECT_EQ(verbose.find(flag), std::string::npos) << flag;

  // Frame by frame: packet types, SSRCs and the class's own fields.
  auto rows = kiv_test::TsharkFieldTable(
      pcap_path, "rtcp",
      {"rtcp.pt", "rtcp.senderssrc", "rtcp.ssrc.identifier", "rtcp.ssrc.cum_nr", "rtcp.ssrc.ext_high",
       "rtcp.sdes.text", "rtcp.rtpfb.nack_pid", "rtcp.rtpfb.nack_blp", "rtcp.psfb.fmt", "rtcp.psfb.remb.fci.br_mantissa",
       "rtcp.rtpfb.tmmbr.fci.mantissa", "rtcp.rtpfb.tmmbr.fci.measuredoverhead", "rtcp.xr.bt", "rtcp.rtpfb.fmt",
       "rtcp.psfb.remb.fci.br_exp", "rtcp.rtpfb.tmmbr.fci.exp", "rtcp.rtpfb.tmmbr.fci.ssrc"},
      kDecodeAsRtcp);
  ASSERT_EQ(rows.size(), datagrams.size());
  std::map<std::string, std::vector<std::string>> by_label;
  for (size_t i = 0; i < datagrams.size(); ++i)
    by_label[datagrams[i].first] = rows[i];
  EXPECT_EQ(by_label["sr"][0], "200");
  EXPECT_EQ(by_label["sr"][1], "0x11223344");
  EXPECT_EQ(by_label["sr"][2], "0x55667788,0x55667789");
  EXPECT_EQ(by_label["sr"][3], "1000,1000");
  EXPECT_EQ(by_label["sr"][4], "65636,65636");
  EXPECT_EQ(by_label["sdes"][5], "kiv@rtcp");
  EXPECT_EQ(by_label["nack"][6], "100,101,116,117");
  EXPECT_EQ(by_label["nack"][7], "0x8001,0x0000");
  EXPECT_EQ(by_label["pli"][8], "1");
  EXPECT_EQ(by_label["fir"][8], "4");
  EXPECT_EQ(by_label["rpsi"][8], "3");
  EXPECT_EQ(by_label["remb"][8], "15");
  // 1,000,000 as 250,000 * 2^2; 312,500 as 78,125 * 2^2.
  EXPECT_EQ(by_label["remb"][9], "250000");
  EXPECT_EQ(by_label["remb"][14], "2");
  EXPECT_EQ(by_label["tmmbr"][10], "78125");
  EXPECT_EQ(by_label["tmmbr"][15], "2");
  EXPECT_EQ(by_label["tmmbr"][16], "0x55667788");
  EXPECT_EQ(by_label["tmmbr"][11], "40");
  EXPECT_EQ(by_label["tmmbn"][10], "78125");
  EXPECT_EQ(kiv_test::TsharkFields(pcap_path, "rtcp.psfb.remb.fci.bitrate", {"frame.number"}, kDecodeAsRtcp).size(), 2u);
  EXPECT_EQ(kiv_test::TsharkFields(pcap_path, "rtcp.rtpfb.tmmbr.fci.bitrate", {"frame.number"}, kDecodeAsRtcp).size(), 2u);
  EXPECT_NE(verbose.find("Maximum bit rate: 1000000"), std::string::npos);
  EXPECT_NE(verbose.find("Maximum total media bit rate: 78125*2^2"), std::string::npos);
  EXPECT_EQ(by_label["xr"][12], "4,5,7");
  EXPECT_EQ(by_label["rapid_resync"][13], "5");
  EXPECT_EQ(by_label["twcc"][13], "15");
  // The sender's compounds: SR + SDES, then RR + BYE, then RR + NACK + REMB.
  EXPECT_EQ(by_label["compound0"][0], "200,202");
  EXPECT_EQ(by_label["compound0"][5], "kiv@sender");
  EXPECT_EQ(by_label["compound1"][0], "201,202,203");
  EXPECT_EQ(by_label["compound2"][0], "201,202,205,206");
  EXPECT_EQ(by_label["compound2"][6], "7,8,9,30");
  EXPECT_EQ(by_label["compound2"][7], "0x0003,0x0000");
  EXPECT_EQ(by_label["compound2"][9], "250000");
  EXPECT_EQ(by_label["compound2"][14], "1");

  // Transport-wide feedback: one "[seq: N] x ms" line per received packet,
  // as our packet holds them.
  std::vector<std::string> twcc_lines;
  for (const std::string& line : Split(verbose, '\n')) {
    size_t at = line.find("[seq: ");
    if (at != std::string::npos)
      twcc_lines.push_back(line.substr(at));
  }
  rtcp::TransportFeedback ours;
  ASSERT_TRUE(rtcp::ParseOne(DatagramOf(datagrams, "twcc"), &ours));
  ASSERT_EQ(twcc_lines.size(), ours.GetReceivedPackets().size());
  ASSERT_EQ(ours.GetReceivedPackets().size(), arrivals.size());
  for (size_t i = 0; i < twcc_lines.size(); ++i) {
    const auto& packet = ours.GetReceivedPackets()[i];
    char expected[64];
    snprintf(expected, sizeof(expected), "[seq: %d] %f ms", packet.sequence_number(), packet.delta_us() / 1000.0);
    EXPECT_EQ(twcc_lines[i], expected);
  }
}

}  // namespace
}  // namespace webrtc
