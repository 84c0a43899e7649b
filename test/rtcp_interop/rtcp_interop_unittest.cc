/*
 * Builds RTCP packets with the production classes and sender, and has two independent
 * implementations, tshark and a Python script around aiortc, read them back; packets built by that
 * script go the other way, into the production receiver. OurDatagrams is the shared source: a list
 * of labelled datagrams which one test writes to a capture and another passes to the script as hex
 * lines. The expected values are the constants set there, so a changed field has to be changed in
 * the tests too. Time comes from a simulated clock, which a last test moves by hand to compare
 * round trip times.
 */
#include <json/json.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "test/support/pcap_writer.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/tshark_reader.h"
#include "webrtc/modules/rtp_rtcp/mocks/mock_rtcp_receiver_observers.h"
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
// The script's build mode uses the same two SSRCs, so these constants and the script must change
// together.
constexpr uint32_t kAiortcMediaSsrc = 0x01020304;
const kiv_test::PcapWriter::Endpoint kSideA = {"127.0.0.1", 5004};
// Port 5005 is the one the decode rule below names. Each captured datagram has this side as its
// source or destination, so one rule covers both directions.
const kiv_test::PcapWriter::Endpoint kSideB = {"127.0.0.1", 5005};
const std::vector<std::string> kDecodeAsRtcp = {"udp.port==5005,rtcp"};

// Two lowercase digits per byte, high half first: 0x4B gives "4b". Empty data gives an empty
// string.
std::string Hex(const std::vector<uint8_t>& data) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t byte : data) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

// The reverse of Hex: "4b49" gives 0x4B, 0x49. A last digit without a partner is dropped by the i
// + 1 bound, and a pair that does not start with a hex digit makes std::stoi throw.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> data;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    data.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return data;
}

// Empty parts between two separators are kept, but a separator at the very end adds no empty part,
// and empty text gives no parts.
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
  // Copies the bytes, so a datagram can be looked at after the sender's call has returned. One
  // entry is one datagram, which lets the tests count compounds.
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
    // BuildOne serializes at once, so a packet object or the report block can be changed
    // afterwards without touching what is already in the list.
    datagrams.emplace_back(label, rtcp::BuildOne(packet));
    EXPECT_FALSE(datagrams.back().second.empty()) << label;
  };
  rtcp::ReportBlock block;
  block.SetMediaSsrc(kPeerSsrc);
  block.SetFractionLost(25);
  block.SetCumulativeLost(1000);
  // One wrap of the 16-bit sequence number and then number 100: 1 * 65536 + 100 = 65636, the
  // decimal form tshark shows.
  block.SetExtHighestSeqNum(0x00010064);
  block.SetJitter(33);
  block.SetLastSr(0x12345678);
  // Report block delays count in 1/65536 s, so 0x00020000 is 2 seconds.
  block.SetDelayLastSr(0x00020000);
  rtcp::SenderReport sr;
  sr.SetSenderSsrc(kOurSsrc);
  sr.SetNtp(clock->CurrentNtpTime());
  sr.SetRtpTimestamp(90000);
  sr.SetPacketCount(10);
  sr.SetOctetCount(1000);
  sr.AddReportBlock(block);
  // The same block is reused with the next SSRC. The sender report therefore holds two blocks that
  // differ in SSRC alone, and the receiver report below holds just the second one; the aiortc test
  // relies on that when it checks both with one loop.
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
  // Chosen to fill one NACK item to its edge and start another. An item names one number and has a
  // 16-bit mask for the 16 after it: from 100, number 101 is bit 0 and 116 is bit 15, giving
  // 0x8001, while 117 is 17 away and needs an item of its own with an empty mask.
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
  // The bit rate travels as a 17-bit mantissa and an exponent. 312500 / 2 = 156250 is still above
  // 131071, so it is halved twice: 78125 with exponent 2, with nothing lost in rounding.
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
  // The three blocks set here, receiver reference time, DLRR and VoIP metrics, are the block types
  // 4, 5 and 7 that the tshark test expects in this order.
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
  // The order of the calls from here on decides which compound gets which index, and the tshark
  // test looks them up as compound0 to compound2. An extra send in between would shift them.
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
  // Set before the NACK is sent, so the bandwidth estimate goes out in the same compound. 500000
  // is 250000 * 2^1, which tells it apart from the single REMB packet's exponent of 2.
  sender.SetREMBData(500000, {kPeerSsrc});
  const uint16_t kLost[] = {7, 8, 9, 30};
  // The count must match the array. 8 and 9 fit in the mask after 7 as bits 0 and 1, 0x0003; 30 is
  // 23 away and starts a second item.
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
  // The base is a whole multiple of the unit the packet stores it in, so it survives the wire
  // without rounding.
  feedback.SetBase(200, kBaseUs);
  // Small and large deltas, a lost number and a negative delta.
  *arrivals = {{200, kBaseUs + 1000}, {201, kBaseUs + 3000}, {203, kBaseUs + 70000}, {204, kBaseUs + 69000}};
  // The steps from one packet to the next are 1000, 2000, 67000 and -1000 us. In the format's 250
  // us ticks that is 4, 8, 268 and -4: the first two fit in one byte, 268 is over 255 and -4 is
  // negative, so both of those take the two-byte form. Number 202 is left out and counts as lost.
  for (const auto& arrival : *arrivals)
    EXPECT_TRUE(feedback.AddReceivedPacket(arrival.first, arrival.second));
  return feedback;
}

// The first datagram with the label; an unknown label gives an empty one, which then fails to
// parse in the tests that read it.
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
  // The clock counts in microseconds, so the seconds are multiplied by a million, in 64 bits
  // because the product does not fit in an int. A fixed start gives the same NTP times on each
  // run.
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
    // The writer lives in a block of its own and is closed before tshark opens the file, so that
    // the whole capture is on disk by then.
    kiv_test::PcapWriter pcap(pcap_path, &clock_);
    for (const auto& datagram : datagrams) {
      ASSERT_TRUE(pcap.WriteUdp(kSideA, kSideB, datagram.second.data(), datagram.second.size()));
      clock_.AdvanceTimeMilliseconds(10);
    }
    ASSERT_TRUE(pcap.Close());
  }

  std::vector<std::string> verbose_args = {"-d", kDecodeAsRtcp[0], "-V", "-z", "expert"};
  std::string verbose = kiv_test::TsharkRead(pcap_path, verbose_args);
  // Needed before the loop below: searching an empty output for complaints would find none and
  // pass.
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
  // One row per frame that tshark took for RTCP. Equal counts are what makes rows[i] belong to
  // datagrams[i] in the loop below.
  ASSERT_EQ(rows.size(), datagrams.size());
  std::map<std::string, std::vector<std::string>> by_label;
  for (size_t i = 0; i < datagrams.size(); ++i)
    by_label[datagrams[i].first] = rows[i];
  // The second index is the position in the field list above, so a new field belongs at that
  // list's end. A field that occurs several times in a frame comes as one string joined by commas.
  // Use labels that were added above, since an unknown one has an empty row.
  EXPECT_EQ(by_label["sr"][0], "200");
  EXPECT_EQ(by_label["sr"][1], "0x11223344");
  EXPECT_EQ(by_label["sr"][2], "0x55667788,0x55667789");
  EXPECT_EQ(by_label["sr"][3], "1000,1000");
  EXPECT_EQ(by_label["sr"][4], "65636,65636");
  EXPECT_EQ(by_label["sdes"][5], "kiv@rtcp");
  EXPECT_EQ(by_label["nack"][6], "100,101,116,117");
  EXPECT_EQ(by_label["nack"][7], "0x8001,0x0000");
  // Payload-specific feedback shares one packet type, so the format number tells the kinds apart:
  // 1 PLI, 3 RPSI, 4 FIR, 15 application layer feedback, which carries REMB.
  EXPECT_EQ(by_label["pli"][8], "1");
  EXPECT_EQ(by_label["fir"][8], "4");
  EXPECT_EQ(by_label["rpsi"][8], "3");
  EXPECT_EQ(by_label["remb"][8], "15");
  // 1,000,000 as 250,000 * 2^2; 312,500 as 78,125 * 2^2.
  EXPECT_EQ(by_label["remb"][9], "250000");
  // The mantissa has 18 bits, at most 262143. 1000000 / 2 = 500000 is too large and 250000 fits,
  // hence exponent 2.
  EXPECT_EQ(by_label["remb"][14], "2");
  EXPECT_EQ(by_label["tmmbr"][10], "78125");
  EXPECT_EQ(by_label["tmmbr"][15], "2");
  EXPECT_EQ(by_label["tmmbr"][16], "0x55667788");
  EXPECT_EQ(by_label["tmmbr"][11], "40");
  EXPECT_EQ(by_label["tmmbn"][10], "78125");
  // Two frames carry a REMB, the single packet and compound2; on the next line the two are the
  // TMMBR and the TMMBN.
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
  // The BYE sent when sending stops comes with a receiver report, no longer a sender report, and
  // with an SDES in between.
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
  // The expected deltas are read back from our serialized bytes, so tshark is compared with what
  // the packet holds after its rounding to ticks.
  ASSERT_TRUE(rtcp::ParseOne(DatagramOf(datagrams, "twcc"), &ours));
  // The loop below indexes both lists with one counter, so unequal lengths must end the test here.
  ASSERT_EQ(twcc_lines.size(), ours.GetReceivedPackets().size());
  ASSERT_EQ(ours.GetReceivedPackets().size(), arrivals.size());
  for (size_t i = 0; i < twcc_lines.size(); ++i) {
    const auto& packet = ours.GetReceivedPackets()[i];
    char expected[64];
    // The delta is the time since the previous packet, in ms with six decimals: "[seq: 203]
    // 67.000000 ms", then "[seq: 204] -1.000000 ms".
    snprintf(expected, sizeof(expected), "[seq: %d] %f ms", packet.sequence_number(), packet.delta_us() / 1000.0);
    EXPECT_EQ(twcc_lines[i], expected);
  }
}

// The labelled lines a run of aiortc_rtcp.py printed, after writing `input`.
std::map<std::string, std::string> RunAiortc(const std::string& mode, const std::string& input) {
  kiv_test::ChildProcess aiortc({"/usr/bin/python3", kiv_test::FixturePath("aiortc_rtcp.py"), mode});
  EXPECT_TRUE(aiortc.started());
  EXPECT_TRUE(aiortc.Write(input));
  // The script sees the end of its input here. The reading starts after that and goes on until no
  // further line comes, with up to 60 s for each.
  aiortc.CloseStdin();
  std::map<std::string, std::string> lines;
  std::string line;
  while (aiortc.ReadLine(&line, 60000)) {
    // The label ends at the first space, so the JSON after it may contain spaces. Lines without a
    // space are skipped, and a repeated label keeps its last value.
    size_t space = line.find(' ');
    if (space != std::string::npos)
      lines[line.substr(0, space)] = line.substr(space + 1);
  }
  EXPECT_EQ(aiortc.Wait(60000), 0);
  return lines;
}

Json::Value ParseJson(const std::string& text) {
  Json::Value value;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::istringstream stream(text);
  // A parse failure is recorded along with the text, and the value is still returned, so the
  // caller goes on to its own checks.
  EXPECT_TRUE(Json::parseFromStream(builder, stream, &value, &errors)) << errors << text;
  return value;
}

TEST_F(RtcpInteropTest, AiortcParsesOurPacketsWithOurValues) {
  auto datagrams = OurDatagrams(&clock_);
  std::string input;
  for (const char* label : {"sr", "rr", "sdes", "bye", "nack", "pli", "remb"})
    input += std::string(label) + " " + Hex(DatagramOf(datagrams, label)) + "\n";
  std::map<std::string, std::string> parsed = RunAiortc("parse", input);
  ASSERT_EQ(parsed.size(), 7u);

  rtcp::SenderReport our_sr;
  ASSERT_TRUE(rtcp::ParseOne(DatagramOf(datagrams, "sr"), &our_sr));
  // The JSON for a datagram is an array of packets. Each of these datagrams holds one packet, at
  // index 0.
  Json::Value sr = ParseJson(parsed["sr"])[0];
  EXPECT_EQ(sr["type"].asString(), "RtcpSrPacket");
  EXPECT_EQ(sr["ssrc"].asUInt(), kOurSsrc);
  // The 64-bit NTP value, seconds in the upper half and fraction in the lower, must come through
  // whole.
  EXPECT_EQ(sr["sender_info"]["ntp_timestamp"].asUInt64(), static_cast<uint64_t>(our_sr.ntp()));
  EXPECT_EQ(sr["sender_info"]["rtp_timestamp"].asUInt(), 90000u);
  EXPECT_EQ(sr["sender_info"]["packet_count"].asUInt(), 10u);
  EXPECT_EQ(sr["sender_info"]["octet_count"].asUInt(), 1000u);
  ASSERT_EQ(sr["reports"].size(), 2u);
  // The second block of the sender report and the single block of the receiver report were made
  // from the same values, so one set of checks does for both.
  for (const Json::Value& report : {sr["reports"][1], ParseJson(parsed["rr"])[0]["reports"][0]}) {
    EXPECT_EQ(report["ssrc"].asUInt(), kPeerSsrc + 1);
    EXPECT_EQ(report["fraction_lost"].asInt(), 25);
    EXPECT_EQ(report["packets_lost"].asInt(), 1000);
    EXPECT_EQ(report["highest_sequence"].asUInt(), 0x00010064u);
    EXPECT_EQ(report["jitter"].asUInt(), 33u);
    EXPECT_EQ(report["lsr"].asUInt(), 0x12345678u);
    EXPECT_EQ(report["dlsr"].asUInt(), 0x00020000u);
  }
  Json::Value sdes = ParseJson(parsed["sdes"])[0];
  EXPECT_EQ(sdes["chunks"][0]["ssrc"].asUInt(), kOurSsrc);
  // Item type 1 is CNAME. Its text comes as hex digits, "6b69764072746370" for "kiv@rtcp".
  EXPECT_EQ(sdes["chunks"][0]["items"][0][0].asInt(), 1);
  EXPECT_EQ(sdes["chunks"][0]["items"][0][1].asString(), Hex({'k', 'i', 'v', '@', 'r', 't', 'c', 'p'}));
  EXPECT_EQ(ParseJson(parsed["bye"])[0]["sources"][0].asUInt(), kOurSsrc);
  Json::Value nack = ParseJson(parsed["nack"])[0];
  EXPECT_EQ(nack["type"].asString(), "RtcpRtpfbPacket");
  EXPECT_EQ(nack["media_ssrc"].asUInt(), kPeerSsrc);
  ASSERT_EQ(nack["lost"].size(), 4u);
  // 116 comes from the top bit of the first item's mask and 117 from the second item, so both ways
  // of naming a lost packet are checked.
  EXPECT_EQ(nack["lost"][2].asInt(), 116);
  EXPECT_EQ(nack["lost"][3].asInt(), 117);
  Json::Value pli = ParseJson(parsed["pli"])[0];
  EXPECT_EQ(pli["fmt"].asInt(), 1);
  EXPECT_EQ(pli["media_ssrc"].asUInt(), kPeerSsrc);
  Json::Value remb = ParseJson(parsed["remb"])[0];
  EXPECT_EQ(remb["remb"][0].asUInt64(), 1000000u);
  EXPECT_EQ(remb["remb"][1][0].asUInt(), kPeerSsrc);
}

MATCHER(IsAiortcReport, "") {
  // Exactly one block is required, which also keeps front() from being called on an empty list.
  if (arg.size() != 1)
    return false;
  const RTCPReportBlock& block = arg.front();
  return block.sender_ssrc == kAiortcSenderSsrc && block.source_ssrc == kAiortcMediaSsrc &&
         block.fraction_lost == 25 && block.packets_lost == 1000 &&
         block.extended_highest_sequence_number == 0x00010064u && block.jitter == 33u;
}

// The mocks are strict: a callback nobody expected fails the test. Each expectation is therefore
// set before the packet that triggers it is handed in.
TEST_F(RtcpInteropTest, OurReceiverTakesAiortcPackets) {
  std::map<std::string, std::string> built = RunAiortc("build", "");
  ASSERT_EQ(built.size(), 7u);
  ::testing::StrictMock<MockModuleRtpRtcp> module;
  ::testing::StrictMock<MockIntraFrameObserver> intra_frame;
  ::testing::StrictMock<MockBandwidthObserver> bandwidth;
  RTCPReceiver receiver(&clock_, false, nullptr, &bandwidth, &intra_frame, nullptr, nullptr, &module);
  receiver.SetRemoteSSRC(kAiortcSenderSsrc);
  // The roles are swapped against the packets: their sender is our remote side, and the media SSRC
  // they report on is ours.
  receiver.SetSsrcs(kAiortcMediaSsrc, {kAiortcMediaSsrc});
  auto receive = [&receiver, &built](const std::string& label) {
    std::vector<uint8_t> data = FromHex(built[label]);
    return receiver.IncomingPacket(data.data(), data.size());
  };

  // Twice, because the sender report and the receiver report each bring the same single block.
  EXPECT_CALL(bandwidth, OnReceivedRtcpReceiverReport(IsAiortcReport(), 0, ::testing::_)).Times(2);
  EXPECT_CALL(module, OnReceivedRtcpReportBlocks(IsAiortcReport())).Times(2);
  ASSERT_TRUE(receive("sr"));
  RTCPSenderInfo sender_info;
  ASSERT_EQ(receiver.SenderInfoReceived(&sender_info), 0);
  EXPECT_EQ(sender_info.NTPseconds, 0x01020304u);
  EXPECT_EQ(sender_info.NTPfraction, 0x05060708u);
  EXPECT_EQ(sender_info.RTPtimeStamp, 90000u);
  EXPECT_EQ(sender_info.sendPacketCount, 10u);
  EXPECT_EQ(sender_info.sendOctetCount, 1000u);
  ASSERT_TRUE(receive("rr"));

  ASSERT_TRUE(receive("sdes"));
  char cname[RTCPReceiver::kCnameSize];
  ASSERT_EQ(receiver.CNAME(kAiortcSenderSsrc, cname), 0);
  EXPECT_STREQ(cname, "aiortc@peer");

  EXPECT_CALL(module, OnReceivedNack(::testing::ElementsAre(100, 101, 116, 117)));
  EXPECT_CALL(module, NackResponseTimedOut()).WillOnce(::testing::Return(false));
  ASSERT_TRUE(receive("nack"));
  EXPECT_CALL(intra_frame, OnReceivedIntraFrameRequest(kAiortcMediaSsrc));
  ASSERT_TRUE(receive("pli"));
  EXPECT_CALL(bandwidth, OnReceivedEstimatedBitrate(1000000));
  ASSERT_TRUE(receive("remb"));

  std::vector<RTCPReportBlock> blocks;
  receiver.StatisticsReceived(&blocks);
  // Two reports came in from one sender about one source, and the later replaces the earlier, so
  // one block is left.
  EXPECT_EQ(blocks.size(), 1u);
  ASSERT_TRUE(receive("bye"));
  // Emptied first, so that whatever is in it afterwards comes from the second call. The BYE must
  // have removed both the sender's report block and its CNAME.
  blocks.clear();
  receiver.StatisticsReceived(&blocks);
  EXPECT_TRUE(blocks.empty());
  EXPECT_EQ(receiver.CNAME(kAiortcSenderSsrc, cname), -1);
}

// Two sides on the fake clock, 20 ms each way: side A sends an SR, side B
// answers with an RR 5 ms later; tshark on A's capture and A's receiver both
// see 40 ms.
TEST_F(RtcpInteropTest, RoundTripTimeAgreesWithTshark) {
  constexpr uint32_t kSsrcA = 0xA0A0A0A0;
  constexpr uint32_t kSsrcB = 0xB0B0B0B0;
  constexpr int64_t kOneWayMs = 20;
  ::testing::NiceMock<MockModuleRtpRtcp> module_a;
  ::testing::NiceMock<MockModuleRtpRtcp> module_b;
  RecordingTransport transport_a;
  RecordingTransport transport_b;
  RTCPSender sender_a(false, &clock_, nullptr, nullptr, &transport_a);
  RTCPReceiver receiver_a(&clock_, false, nullptr, nullptr, nullptr, nullptr, nullptr, &module_a);
  std::unique_ptr<RtpReceiveStatistics> statistics_b = RtpReceiveStatistics::Create(&clock_);
  RTCPSender sender_b(false, &clock_, statistics_b.get(), nullptr, &transport_b);
  RTCPReceiver receiver_b(&clock_, false, nullptr, nullptr, nullptr, nullptr, nullptr, &module_b);
  sender_a.SetSSRC(kSsrcA);
  sender_a.SetRemoteSSRC(kSsrcB);
  sender_a.SetRTCPStatus(RtcpMode::kCompound);
  receiver_a.SetSsrcs(kSsrcA, {kSsrcA});
  receiver_a.SetRemoteSSRC(kSsrcB);
  sender_b.SetSSRC(kSsrcB);
  sender_b.SetRemoteSSRC(kSsrcA);
  sender_b.SetRTCPStatus(RtcpMode::kCompound);
  receiver_b.SetSsrcs(kSsrcB, {kSsrcB});
  receiver_b.SetRemoteSSRC(kSsrcA);

  const std::string pcap_path = dir_.File("rtt.pcap");
  kiv_test::PcapWriter pcap(pcap_path, &clock_);
  // A's media reached B, so B's report has a block about A.
  RtpHeaderInfo header;
  header.ssrc = kSsrcA;
  header.payload_type_frequency = 90000;
  header.header_length = 12;
  // Without a received packet B would have no stream to report on, and A could not work out a
  // round trip time from the answer.
  statistics_b->IncomingPacket(header, 100, false);

  RTCPSender::FeedbackState state_a;
  // Makes A's report a sender report. B is not set to sending, so its answer is a receiver report.
  sender_a.SetSendingStatus(state_a, true);
  sender_a.SetLastRtpTime(1000, clock_.TimeInMilliseconds(), 100);
  ASSERT_EQ(sender_a.SendRTCP(state_a, kRtcpReport), 0);
  ASSERT_EQ(transport_a.datagrams.size(), 1u);
  // Refers to an element of the recorded list, so A must send nothing more while it is in use:
  // another datagram could move the elements. The same goes for B's report below.
  const std::vector<uint8_t>& sr = transport_a.datagrams[0];
  // The capture is taken at A: its report is written as it leaves, at 0 ms, and B's after the way
  // back, at 45 ms. Written on B's side of the delays, the frames would give tshark another
  // result.
  ASSERT_TRUE(pcap.WriteUdp(kSideA, kSideB, sr.data(), sr.size()));
  clock_.AdvanceTimeMilliseconds(kOneWayMs);
  ASSERT_TRUE(receiver_b.IncomingPacket(sr.data(), sr.size()));

  clock_.AdvanceTimeMilliseconds(5);
  RTCPSender::FeedbackState state_b;
  uint32_t remote_secs, remote_frac;
  // Yields the NTP time inside A's report and B's local time when it arrived. The first is sent
  // back to A as its last report, the second lets B state how long it held that report.
  ASSERT_TRUE(receiver_b.NTP(&remote_secs, &remote_frac, &state_b.last_rr_ntp_secs, &state_b.last_rr_ntp_frac,
                             nullptr));
  // The middle 32 bits of the 64-bit NTP time, as report blocks carry it: 0x01020304 seconds with
  // fraction 0x05060708 become 0x03040506.
  state_b.remote_sr = CompactNtp(NtpTime(remote_secs, remote_frac));
  sender_b.SetLastRtpTime(0, -1, 100);
  ASSERT_EQ(sender_b.SendRTCP(state_b, kRtcpReport), 0);
  ASSERT_EQ(transport_b.datagrams.size(), 1u);
  const std::vector<uint8_t>& rr = transport_b.datagrams[0];
  clock_.AdvanceTimeMilliseconds(kOneWayMs);
  ASSERT_TRUE(pcap.WriteUdp(kSideB, kSideA, rr.data(), rr.size()));
  ASSERT_TRUE(receiver_a.IncomingPacket(rr.data(), rr.size()));
  ASSERT_TRUE(pcap.Close());

  int64_t rtt_ms = 0;
  ASSERT_EQ(receiver_a.RTT(kSsrcB, &rtt_ms, nullptr, nullptr, nullptr), 0);
  // A gets the answer 45 ms after sending, of which B reports 5 ms as its own delay: 45 - 5 = 40.
  // The tolerance covers the rounding to 1/65536 s and to whole milliseconds.
  EXPECT_NEAR(rtt_ms, 2 * kOneWayMs, 1);

  // tshark does this calculation when the preference is on. The display filter leaves just the
  // frames that have a result, so the output starts with the number.
  std::string out = kiv_test::TsharkRead(
      pcap_path, {"-d", kDecodeAsRtcp[0], "-o", "rtcp.show_roundtrip_calculation:TRUE", "-T", "fields", "-e",
                  "rtcp.roundtrip-delay", "-Y", "rtcp.roundtrip-delay"});
  // std::stod throws when there is no number, so an empty output has to end the test before it.
  ASSERT_FALSE(out.empty());
  EXPECT_NEAR(std::stod(out), static_cast<double>(rtt_ms), 1.0) << out;
}

}  // namespace
}  // namespace webrtc
