// Hostile packets into a live voice call: a peer's RTP with unknown payload
// types and SSRCs, huge and truncated packets, RTCP that lies about streams
// we do not send, about its length, its RTT and its loss. Each kind goes in
// by the hundred while alice and bob talk; the call keeps running both ways,
// the receive streams stay bounded and the log gets a bounded number of
// lines, not one a packet.

#include <stdint.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/live_call/live_voice_call.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/pump_until.h"
#include "webrtc/media/engine/webrtcvoicemediachannel.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/receiver_report.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/report_block.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/sender_report.h"
#include "webrtc/modules/rtp_rtcp/source/time_util.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace kiv_test {
namespace {

using Packets = std::vector<std::vector<uint8_t>>;

constexpr int kCopies = 300;
// Places in the code a whole burst of one kind may log from: opening an
// unsignalled stream logs from about twenty through the layers, one opens a
// second. The call's own periodic reports (device, mixer, estimate, packet
// tracking) go on while the burst runs, once a period each, so their lines
// grow with the burst's time (a sanitized build's several seconds), not
// with its packets: what a burst may not do is log from one place once a
// packet, 300 times, so each place gets a tenth of that.
constexpr int kMaxPlacesPerBurst = 40;
constexpr int kMaxLinesPerPlace = kCopies / 10;

// The "file:line" of a log line's "[...] (file:line): " prefix.
std::string PlaceOf(const std::string& line) {
  const size_t open = line.find(" (");
  const size_t close = line.find("): ", open);
  return open == std::string::npos || close == std::string::npos ? line : line.substr(open + 2, close - open - 2);
}

void Put32(std::vector<uint8_t>* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// An RTP packet of |size| bytes (at least its 12-byte header).
std::vector<uint8_t> Rtp(int payload_type, uint16_t seq, uint32_t ssrc, size_t size = 60) {
  std::vector<uint8_t> bytes(size, 0x5A);
  bytes[0] = 0x80;
  bytes[1] = static_cast<uint8_t>(payload_type);
  bytes[2] = static_cast<uint8_t>(seq >> 8);
  bytes[3] = static_cast<uint8_t>(seq);
  Put32(&bytes, 4, seq * 960u);
  Put32(&bytes, 8, ssrc);
  return bytes;
}

template <typename RtcpPacket>
std::vector<uint8_t> Bytes(const RtcpPacket& packet) {
  std::vector<uint8_t> bytes(packet.BlockLength());
  size_t index = 0;
  packet.Create(bytes.data(), &index, bytes.size(), nullptr);
  bytes.resize(index);
  return bytes;
}

webrtc::rtcp::ReportBlock Block(uint32_t source_ssrc, uint8_t fraction_lost, uint32_t cumulative_lost,
                                uint32_t last_sr, uint32_t delay_since_last_sr) {
  webrtc::rtcp::ReportBlock block;
  block.SetMediaSsrc(source_ssrc);
  block.SetFractionLost(fraction_lost);
  block.SetCumulativeLost(cumulative_lost);
  block.SetExtHighestSeqNum(0xFFFFFFF0u);
  block.SetJitter(0xFFFFFFFFu);
  block.SetLastSr(last_sr);
  block.SetDelayLastSr(delay_since_last_sr);
  return block;
}

struct Case {
  const char* name;
  bool rtcp;
  // The |i|th packet of the burst.
  std::function<std::vector<uint8_t>(int i)> packet;
};

const Case kCases[] = {
    // The far end's own SSRC under payload types nobody negotiated.
    {"UnknownPayloadTypes", false,
     [](int i) { return Rtp(i % 2 ? 99 : 0, static_cast<uint16_t>(i * 7), LiveVoiceCall::kAliceSsrc); }},
    // A new SSRC in every packet, under the negotiated type.
    {"UnknownSsrcs", false, [](int i) { return Rtp(111, static_cast<uint16_t>(i), 0x51000000u + i); }},
    {"SixtyFourKilobytes", false,
     [](int i) {
       return Rtp(111, static_cast<uint16_t>(i), i % 2 ? LiveVoiceCall::kAliceSsrc : 0x64000000u, 65536);
     }},
    {"ThreeBytes", false, [](int i) { return std::vector<uint8_t>{0x80, 111, static_cast<uint8_t>(i)}; }},
    // Fifteen CSRCs or a header extension announced, the bytes missing.
    {"TruncatedHeaders", false,
     [](int i) {
       std::vector<uint8_t> bytes = Rtp(111, static_cast<uint16_t>(i), LiveVoiceCall::kAliceSsrc, 16);
       bytes[0] = i % 2 ? 0x8F : 0x90;
       if (!(i % 2)) bytes[12] = 0xBE, bytes[13] = 0xDE, bytes[14] = 0xFF, bytes[15] = 0xFF;
       return bytes;
     }},
    // Report blocks about streams nobody here sends, from known and unknown
    // reporters.
    {"ReportsForUnknownSsrcs", true,
     [](int i) {
       webrtc::rtcp::ReceiverReport report;
       report.SetSenderSsrc(i % 2 ? LiveVoiceCall::kAliceSsrc : 0x52000000u + i);
       for (uint32_t k = 0; k < 31; ++k) report.AddReportBlock(Block(0x53000000u + 31 * i + k, 255, 0x7FFFFF, 1, 1));
       return Bytes(report);
     }},
    // Alice's reports about bob's stream claiming all is lost and echoing
    // a sender report bob never sent, an hour ago.
    {"AbsurdLossAndRtt", true,
     [](int) {
       const uint32_t an_hour_ago =
           webrtc::CompactNtp(webrtc::Clock::GetRealTimeClock()->CurrentNtpTime()) - 3600u * 65536u;
       webrtc::rtcp::ReceiverReport report;
       report.SetSenderSsrc(LiveVoiceCall::kAliceSsrc);
       report.AddReportBlock(Block(LiveVoiceCall::kBobSsrc, 255, 0x7FFFFF, an_hour_ago, 0));
       return Bytes(report);
     }},
    // A sender report from a stranger, and RTCP whose length runs past its
    // datagram or is cut after three bytes.
    {"LyingRtcpLengths", true,
     [](int i) {
       webrtc::rtcp::SenderReport report;
       report.SetSenderSsrc(0x54000000u + i);
       std::vector<uint8_t> bytes = Bytes(report);
       if (i % 3 == 1) bytes[3] = 0xFF;
       if (i % 3 == 2) bytes.resize(3);
       return bytes;
     }},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HostilePacketsTest : public ::testing::TestWithParam<Case> {};

// Waits until |side| has played |blocks| more blocks of the far end's tone
// than it had; false after 20 s (real time: the device pumps run on it).
bool HearsMore(const LiveVoiceSide& side, int64_t blocks) {
  const int64_t from = side.played().loud_blocks();
  return PumpUntil([&] { return side.played().loud_blocks() >= from + blocks; }, 20000);
}

const cricket::VoiceReceiverInfo* ReceiverOf(const cricket::VoiceMediaInfo& info, uint32_t ssrc) {
  for (const cricket::VoiceReceiverInfo& receiver : info.receivers)
    if (receiver.ssrc() == ssrc) return &receiver;
  return nullptr;
}

TEST_P(HostilePacketsTest, TheCallGoesOnAndOnlyCountersAndBoundedLinesChange) {
  const Case& c = GetParam();
  LiveVoiceCall call;
  ASSERT_TRUE(call.ok());
  ASSERT_TRUE(HearsMore(call.bob(), 50)) << "bob never heard alice";
  ASSERT_TRUE(HearsMore(call.alice(), 50)) << "alice never heard bob";
  const cricket::VoiceMediaInfo before = call.bob().Stats();
  ASSERT_NE(nullptr, ReceiverOf(before, LiveVoiceCall::kAliceSsrc));

  Packets burst;
  for (int i = 0; i < kCopies; ++i) burst.push_back(c.packet(i));
  CapturingLogSink log(rtc::LS_INFO);
  // In bursts between the peer's packets, as a flood would come.
  for (size_t at = 0; at < burst.size(); at += 30)
    call.bob().Receive(c.rtcp, Packets(burst.begin() + at, burst.begin() + std::min(at + 30, burst.size())));
  call.bob().Receive(c.rtcp, {});  // What the burst queued has run.
  const std::vector<std::string> lines = log.lines();
  std::string text;
  std::map<std::string, int> per_place;
  for (const std::string& line : lines) {
    text += line;
    ++per_place[PlaceOf(line)];
  }
  EXPECT_LE(static_cast<int>(per_place.size()), kMaxPlacesPerBurst) << text;
  for (const auto& place : per_place) EXPECT_LE(place.second, kMaxLinesPerPlace) << place.first << "\n" << text;

  const cricket::VoiceMediaInfo right_after = call.bob().Stats();
  ASSERT_EQ(1u, right_after.senders.size());
  // No lie about the round trip is believed (a loss report may be true).
  EXPECT_LT(right_after.senders[0].rtt_ms, 60000);
  RecordProperty("bob_rtt_ms_after_burst", std::to_string(right_after.senders[0].rtt_ms));
  RecordProperty("bob_fraction_lost_after_burst", std::to_string(right_after.senders[0].fraction_lost));
  // Both ways still carry the tones: one more second each.
  EXPECT_TRUE(HearsMore(call.bob(), 100)) << "bob stopped hearing alice";
  EXPECT_TRUE(HearsMore(call.alice(), 100)) << "alice stopped hearing bob";
  const cricket::VoiceMediaInfo after = call.bob().Stats();
  const cricket::VoiceReceiverInfo* alice_at_bob = ReceiverOf(after, LiveVoiceCall::kAliceSsrc);
  ASSERT_NE(nullptr, alice_at_bob);
  EXPECT_GT(alice_at_bob->packets_rcvd, ReceiverOf(before, LiveVoiceCall::kAliceSsrc)->packets_rcvd);
  EXPECT_LE(after.receivers.size(), 1 + cricket::WebRtcVoiceMediaChannel::kMaxUnsignaledRecvStreams);
  ASSERT_EQ(1u, after.senders.size());
  RecordProperty("log_lines", static_cast<int>(lines.size()));
  RecordProperty("bob_rtt_ms", std::to_string(after.senders[0].rtt_ms));
  RecordProperty("bob_fraction_lost", std::to_string(after.senders[0].fraction_lost));
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostilePacketsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace kiv_test
