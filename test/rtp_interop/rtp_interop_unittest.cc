/*
 * Checks the RTP packet writer, parser and receive statistics against two independent readers,
 * tshark and Python's aiortc. The tshark tests build packets, write them to a pcap on a simulated
 * clock, close it, and compare tshark's text with values worked out alongside. The aiortc tests
 * run a Python script as a child process and exchange one line of hex or JSON per packet with it.
 * When a tool is missing, its tests are skipped and do not fail.
 */
#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "test/support/pcap_writer.h"
#include "test/support/room_server_process.h"
#include "test/support/test_ca.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/tshark_capture.h"
#include "test/support/tshark_reader.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension_map.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet.h"
#include "webrtc/rtc_base/random.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

// Written into the captures only; nothing is sent to these addresses. Port 5004 has to match
// kDecodeRtp, because RTP has no fixed port by which tshark could recognise it.
const kiv_test::PcapWriter::Endpoint kSender = {"127.0.0.1", 5006};
const kiv_test::PcapWriter::Endpoint kReceiver = {"127.0.0.2", 5004};
const char kDecodeRtp[] = "udp.port==5004,rtp";

// Two digits make one byte, so an odd last digit is dropped: "80a" gives just 0x80. Empty text
// gives no bytes.
std::vector<uint8_t> FromHex(const std::string& text) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

class RtpInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kiv_test::TsharkCapture::Available()) GTEST_SKIP() << "tshark is not installed";
  }

  kiv_test::ScopedTempDir dir_;
};

TEST_F(RtpInteropTest, TsharkReadsOurExtensionsAndPadding) {
  // Registered in rising order of id but set below in the order 12, 14, 5, 3; the expected rows
  // show that a packet keeps the order of setting.
  RtpHeaderExtensionMap map;
  map.Register<AbsoluteSendTime>(3);
  map.Register<TransportSequenceNumber>(5);
  map.Register<PictureIdExtension>(12);
  map.Register<MediaExtensionData>(RtpExtension::kMediaExtensionDataDefaultId);
  SimulatedClock clock(1700000000000000);
  const std::string path = dir_.File("extensions.pcap");
  kiv_test::PcapWriter pcap(path, &clock);
  Random random(99);
  const uint8_t media_data[8] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};

  struct Row {
    std::string ids, lengths, data, padding;
  };
  std::vector<Row> expected;
  for (int i = 0; i < 4; ++i) {
    rtp::Packet packet(&map);
    packet.SetPayloadType(96);
    packet.SetSequenceNumber(static_cast<uint16_t>(100 + i));
    packet.SetTimestamp(90000u * i);
    packet.SetSsrc(0x11112222);
    // Two of these values show in the expected bytes 012c90800007: 300 is 0x012c at the front and
    // 7 is 0x0007 at the end.
    PictureIdInfo picture;
    picture.picid = 300;
    picture.has_tid = true;
    picture.tid = 1;
    picture.has_real_seq_num = true;
    picture.real_seq_num = 7;
    ASSERT_TRUE(packet.SetExtension<PictureIdExtension>(picture));
    ASSERT_TRUE(packet.SetExtension<MediaExtensionData>(static_cast<const uint8_t*>(media_data)));
    // Runs fffe, ffff, 0000, 0001, so the 16-bit number wraps after the second packet.
    ASSERT_TRUE(packet.SetExtension<TransportSequenceNumber>(static_cast<uint16_t>(0xFFFE + i)));
    ASSERT_TRUE(packet.SetExtension<AbsoluteSendTime>(0xABCDE0u + i));
    uint8_t* payload = packet.AllocatePayload(20);
    for (int k = 0; k < 20; ++k) payload[k] = static_cast<uint8_t>(k);
    // 0, 3, 6 and 9 bytes; the first packet is the case without padding, where tshark's column
    // stays empty.
    const uint8_t padding = static_cast<uint8_t>(i * 3);
    ASSERT_TRUE(packet.SetPadding(padding, &random));
    ASSERT_TRUE(pcap.WriteUdp(kSender, kReceiver, packet.Data(), packet.Size()));
    clock.AdvanceTimeMilliseconds(33);
    char twcc[5], abs[7];
    // The mask repeats the wrap of the cast above. Without it i = 2 would give 10000, which the
    // five-byte buffer cuts to "1000" instead of "0000".
    snprintf(twcc, sizeof(twcc), "%04x", (0xFFFE + i) & 0xFFFF);
    snprintf(abs, sizeof(abs), "%06x", 0xABCDE0 + i);
    // tshark joins a field's values with commas in packet order, so ids, lengths in bytes and data
    // line up by position: id 5 has length 2 and the twcc digits.
    expected.push_back({"12,14,5,3", "6,8,2,3",
                        std::string("012c90800007,a0a1a2a3a4a5a6a7,") + twcc + "," + abs,
                        padding ? std::to_string(padding) : ""});
  }
  ASSERT_TRUE(pcap.Close());

  const auto rows = kiv_test::TsharkFieldTable(
      path, "rtp",
      {"rtp.ext.rfc5285.id", "rtp.ext.rfc5285.len", "rtp.ext.rfc5285.data", "rtp.padding.count"},
      {kDecodeRtp});
  ASSERT_EQ(expected.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(4u, rows[i].size()) << i;
    EXPECT_EQ(expected[i].ids, rows[i][0]) << i;
    EXPECT_EQ(expected[i].lengths, rows[i][1]) << i;
    EXPECT_EQ(expected[i].data, rows[i][2]) << i;
    EXPECT_EQ(expected[i].padding, rows[i][3]) << i;
  }
  const std::string expert = kiv_test::TsharkRead(path, {"-d", kDecodeRtp, "-q", "-z", "expert"});
  EXPECT_EQ(std::string::npos, expert.find("Malformed")) << expert;
  EXPECT_EQ(std::string::npos, expert.find("Error")) << expert;
}

// One stream's row of "tshark -z rtp,streams", by column.
struct TsharkStream {
  // -1 means the value was not found, so a missing stream row fails the test's checks and cannot
  // pass as zero.
  int lost = -1;
  double max_jitter_ms = -1;
};

// The words of `row` up to the one under column position `end`, last first.
std::vector<std::string> WordsBefore(const std::string& row, size_t end) {
  while (end < row.size() && row[end] != ' ') ++end;  // A value may overhang its title.
  std::vector<std::string> words;
  std::string word;
  // The row may be shorter than its title line, hence the min. Testing i before the decrement lets
  // the unsigned index stop at 0 without wrapping.
  for (size_t i = std::min(end, row.size()); i-- > 0;) {
    if (row[i] != ' ') {
      word.insert(word.begin(), row[i]);
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// The stream row of "tshark -z rtp,streams": its values are right-aligned
// under their column titles (a long one overhangs), and "Lost" reads
// "2 (10.0%)".
TsharkStream ReadRtpStreams(const std::string& path) {
  const std::string text = kiv_test::TsharkRead(path, {"-d", kDecodeRtp, "-q", "-z", "rtp,streams"});
  std::istringstream lines(text);
  std::string line, titles;
  TsharkStream stream;
  while (std::getline(lines, line)) {
    if (line.find("Max Jitter(ms)") != std::string::npos) {
      titles = line;
      continue;
    }
    // A data row is known by the 0x of its hex SSRC and is used only once the titles have given
    // the columns. With several streams the last row would win.
    if (titles.empty() || line.find("0x") == std::string::npos) continue;
    // 4 and 14 are the titles' lengths, giving the position just past each title.
    const size_t lost_end = titles.find("Lost") + 4;
    const size_t jitter_end = titles.find("Max Jitter(ms)") + 14;
    const std::vector<std::string> lost = WordsBefore(line, lost_end);
    const std::vector<std::string> jitter = WordsBefore(line, jitter_end);
    if (lost.size() >= 2) stream.lost = std::stoi(lost[1]);
    if (!jitter.empty()) stream.max_jitter_ms = std::stod(jitter[0]);
  }
  return stream;
}

TEST_F(RtpInteropTest, TsharkCountsTheSameLossAndJitterAcrossTheWrap) {
  SimulatedClock clock(1700000000000000);
  const std::string path = dir_.File("pcmu.pcap");
  kiv_test::PcapWriter pcap(path, &clock);
  // One report over the whole stream, and one after every packet to find
  // the largest jitter reported.
  std::unique_ptr<RtpReceiveStatistics> whole = RtpReceiveStatistics::Create(&clock);
  std::unique_ptr<RtpReceiveStatistics> each = RtpReceiveStatistics::Create(&clock);
  constexpr uint32_t kSsrc = 0xFEED0001;
  Random random(2024);
  const int64_t start_us = clock.TimeInMicroseconds();
  uint32_t largest_jitter = 0;
  int index = 0;
  // The uint16_t counter wraps from 65535 to 0, so the loop ends on != and not on <. `index` keeps
  // rising, past lost packets too, so send times and timestamps show the gap that a loss leaves.
  for (uint16_t sequence_number = 65530; sequence_number != 14; ++sequence_number, ++index) {
    // One loss on each side of the wrap, and neither at an end of the stream, where a receiver
    // could not notice it.
    if (sequence_number == 65534 || sequence_number == 3) continue;  // Lost on the way.
    // Sent every 20 ms; arrives 0-15 ms late (in order).
    const int64_t arrival_us = start_us + 20000 * index + random.Rand(0, 15000);
    // The clock takes steps, not absolute times. Neighbouring arrivals are at least 20 - 15 = 5 ms
    // apart, so the step is never negative.
    clock.AdvanceTimeMicroseconds(arrival_us - clock.TimeInMicroseconds());
    rtp::Packet packet;
    // Type 0 is the static type for PCMU at 8000 Hz, so tshark can give jitter in milliseconds
    // without a session description.
    packet.SetPayloadType(0);
    packet.SetSequenceNumber(sequence_number);
    packet.SetTimestamp(1000u + 160u * index);
    packet.SetSsrc(kSsrc);
    uint8_t* payload = packet.AllocatePayload(160);
    for (int k = 0; k < 160; ++k) payload[k] = 0xFF;
    ASSERT_TRUE(pcap.WriteUdp(kSender, kReceiver, packet.Data(), packet.Size()));

    rtp::Packet received;
    ASSERT_TRUE(received.Parse(packet.Data(), packet.Size()));
    RtpHeaderInfo header;
    received.GetHeader(&header);
    // The packet does not carry its clock rate, and without it arrival times cannot be turned into
    // RTP units for the jitter.
    header.payload_type_frequency = 8000;
    whole->IncomingPacket(header, received.Size(), false);
    each->IncomingPacket(header, received.Size(), false);
    RtcpStatistics report;
    // Read after each packet, because a report holds the jitter of that moment while tshark prints
    // the maximum.
    ASSERT_TRUE(each->GetStatistician(kSsrc)->GetStatistics(&report, true));
    largest_jitter = std::max(largest_jitter, report.jitter);
  }
  ASSERT_TRUE(pcap.Close());

  RtcpStatistics first;
  ASSERT_TRUE(whole->GetStatistician(kSsrc)->GetStatistics(&first, true));
  EXPECT_EQ(2u, first.cumulative_lost);
  EXPECT_EQ(25, first.fraction_lost);  // 255 * 2 / 20.
  EXPECT_EQ(65536u + 13, first.extended_highest_sequence_number);

  const TsharkStream stream = ReadRtpStreams(path);
  EXPECT_EQ(2, stream.lost);
  // Rules out the -1 of a missing row and, with the next check, two zeros that would agree within
  // the tolerance without measuring anything.
  ASSERT_GT(stream.max_jitter_ms, 0);
  EXPECT_GT(largest_jitter, 0u);
  // tshark prints milliseconds (8 RTP units each) with three decimals.
  EXPECT_NEAR(stream.max_jitter_ms * 8, largest_jitter, 1.0)
      << "tshark " << stream.max_jitter_ms << " ms, ours " << largest_jitter << " units";
}

class AiortcInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kiv_test::RunCommand({"/usr/bin/python3", "-c", "import aiortc"}) != 0)
      GTEST_SKIP() << "python3-aiortc is not installed";
    // Nothing negotiates ids here and an RTP header carries only the id, so the Python script has
    // to use these same four numbers.
    map_.RegisterByType(1, kRtpExtensionTransmissionTimeOffset);
    map_.RegisterByType(2, kRtpExtensionAudioLevel);
    map_.RegisterByType(3, kRtpExtensionAbsoluteSendTime);
    map_.RegisterByType(5, kRtpExtensionTransportSequenceNumber);
  }

  std::vector<std::string> RunFixture(const std::string& mode, const std::string& input) {
    kiv_test::ChildProcess fixture(
        {"/usr/bin/python3", kiv_test::FixturePath("aiortc_rtp_packets.py"), mode});
    fixture.Write(input);
    // Closing stdin tells the script that its input has ended, so it has to come before the wait
    // for all output.
    fixture.CloseStdin();
    std::vector<std::string> lines;
    std::istringstream output(fixture.ReadAll(60000));
    std::string line;
    while (std::getline(output, line)) lines.push_back(line);
    EXPECT_EQ(0, fixture.Wait(60000));
    return lines;
  }

  RtpHeaderExtensionMap map_;
};

TEST_F(AiortcInteropTest, AiortcReadsOurPacketsAsWritten) {
  Random random(7);
  std::vector<rtp::Packet> packets;
  std::string input;
  for (int i = 0; i < 30; ++i) {
    rtp::Packet packet(&map_);
    packet.SetMarker(i % 4 == 0);
    packet.SetPayloadType(static_cast<uint8_t>(i % 2 ? 111 : 0));
    // Wraps to 0 at i = 16. The timestamp below wraps at once: 4294967000 + 960 is 664 in 32 bits.
    packet.SetSequenceNumber(static_cast<uint16_t>(65520 + i));
    packet.SetTimestamp(4294967000u + 960u * i);
    packet.SetSsrc(0xAB000000u + i);
    // The different moduli vary the mix of extensions. Even packets carry the send time and odd
    // ones the audio level, so none is without an extension. At i = 0 the send time is 0, which
    // must not read as absent.
    if (i % 2 == 0) packet.SetExtension<AbsoluteSendTime>(0x010203u * i & 0xFFFFFF);
    if (i % 3 != 1) packet.SetExtension<TransmissionOffset>(i * 1000 - 8000);
    if (i % 4 != 2) packet.SetExtension<AudioLevel>(i % 2 == 0, static_cast<uint8_t>(i * 4));
    if (i % 5 != 4) packet.SetExtension<TransportSequenceNumber>(static_cast<uint16_t>(65530 + i));
    uint8_t* payload = packet.AllocatePayload(i * 3);
    for (int k = 0; k < i * 3; ++k) payload[k] = static_cast<uint8_t>(k * i);
    // At most 1 + 27 * 8 = 217, which fits the single byte holding the padding count.
    if (i % 3 == 0) ASSERT_TRUE(packet.SetPadding(static_cast<uint8_t>(1 + i * 8), &random));
    input += kiv_test::BytesHex(packet.Data(), packet.Size()) + "\n";
    packets.push_back(packet);
  }
  const std::vector<std::string> lines = RunFixture("parse", input);
  ASSERT_EQ(packets.size(), lines.size());
  for (size_t i = 0; i < packets.size(); ++i) {
    SCOPED_TRACE(i);
    const rtp::Packet& packet = packets[i];
    const Json::Value read = kiv_test::ParseJson(lines[i]);
    EXPECT_EQ(packet.Marker(), read["marker"].asBool());
    EXPECT_EQ(packet.PayloadType(), read["payload_type"].asInt());
    EXPECT_EQ(packet.SequenceNumber(), read["sequence_number"].asInt());
    EXPECT_EQ(packet.Timestamp(), read["timestamp"].asUInt());
    EXPECT_EQ(packet.Ssrc(), read["ssrc"].asUInt());
    const rtp::Packet::View payload = packet.Payload();
    EXPECT_EQ(kiv_test::BytesHex(payload.data, payload.size), read["payload"].asString());
    EXPECT_EQ(packet.PaddingSize(), read["padding"].asUInt());
    // Each extension is checked for presence as well as value: where GetExtension finds none, the
    // JSON must hold null, not zero.
    uint32_t abs_send_time;
    if (packet.GetExtension<AbsoluteSendTime>(&abs_send_time))
      EXPECT_EQ(abs_send_time, read["abs_send_time"].asUInt());
    else
      EXPECT_TRUE(read["abs_send_time"].isNull());
    int32_t offset;
    if (packet.GetExtension<TransmissionOffset>(&offset))
      EXPECT_EQ(offset, read["toffset"].asInt());
    else
      EXPECT_TRUE(read["toffset"].isNull());
    bool voice;
    uint8_t level;
    if (packet.GetExtension<AudioLevel>(&voice, &level)) {
      EXPECT_EQ(voice, read["audio_level"][0].asBool());
      EXPECT_EQ(level, read["audio_level"][1].asInt());
    } else {
      EXPECT_TRUE(read["audio_level"].isNull());
    }
    uint16_t twcc;
    if (packet.GetExtension<TransportSequenceNumber>(&twcc))
      EXPECT_EQ(twcc, read["twcc"].asInt());
    else
      EXPECT_TRUE(read["twcc"].isNull());
  }
}

TEST_F(AiortcInteropTest, WeReadAiortcsPacketsAsItWroteThem) {
  const std::vector<std::string> lines = RunFixture("serialize", "");
  ASSERT_EQ(40u, lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    const Json::Value written = kiv_test::ParseJson(lines[i]);
    const std::vector<uint8_t> bytes = FromHex(written["hex"].asString());
    rtp::Packet packet(&map_);
    ASSERT_TRUE(packet.Parse(bytes.data(), bytes.size()));
    EXPECT_EQ(written["marker"].asBool(), packet.Marker());
    EXPECT_EQ(written["payload_type"].asInt(), packet.PayloadType());
    EXPECT_EQ(written["sequence_number"].asInt(), packet.SequenceNumber());
    EXPECT_EQ(written["timestamp"].asUInt(), packet.Timestamp());
    EXPECT_EQ(written["ssrc"].asUInt(), packet.Ssrc());
    std::vector<uint32_t> csrcs;
    for (const Json::Value& csrc : written["csrc"]) csrcs.push_back(csrc.asUInt());
    EXPECT_EQ(csrcs, packet.Csrcs());
    const rtp::Packet::View payload = packet.Payload();
    EXPECT_EQ(written["payload"].asString(), kiv_test::BytesHex(payload.data, payload.size));
    EXPECT_EQ(written["padding"].asUInt(), packet.PaddingSize());
    // Extensions are read through RtpHeaderInfo here, where the test above used GetExtension. Each
    // flag is compared before the value it guards is looked at.
    RtpHeaderInfo header;
    packet.GetHeader(&header);
    EXPECT_EQ(!written["abs_send_time"].isNull(), header.has_absolute_send_time);
    if (header.has_absolute_send_time)
      EXPECT_EQ(written["abs_send_time"].asUInt(), header.absolute_send_time);
    EXPECT_EQ(!written["audio_level"].isNull(), header.has_audio_level);
    if (header.has_audio_level) {
      EXPECT_EQ(written["audio_level"][0].asBool(), header.voice_activity);
      EXPECT_EQ(written["audio_level"][1].asInt(), header.audio_level);
    }
    EXPECT_EQ(!written["twcc"].isNull(), header.has_transport_sequence_number);
    if (header.has_transport_sequence_number)
      EXPECT_EQ(written["twcc"].asInt(), header.transport_sequence_number);
    // Header, payload and padding must add up to the whole packet, with no byte left over or
    // counted twice.
    EXPECT_EQ(bytes.size(), header.header_length + (payload.size) + header.padding_length);
  }
}

}  // namespace
}  // namespace webrtc
