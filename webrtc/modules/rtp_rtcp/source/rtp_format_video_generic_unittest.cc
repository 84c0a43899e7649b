/*
 * Checks the generic format's packet sizes, header bits and marker, and the factories that choose
 * a format by codec type. The packetizer tests plan a frame of counting bytes, drain the packets
 * and compare sizes and contents. The depacketizer test goes the other way with hand-written
 * bytes. The factory tests identify what was created by its ToString name.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_format_video_generic.h"

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format_test_helper.h"

namespace webrtc {
namespace {

TEST(RtpPacketizerGenericTest, SpreadsTheFrameEvenlyWithTheLastPacketsLarger) {
  // The capacity is the maximum less the header byte. 14 bytes at capacity 4 need four packets,
  // and the two left over after 3 each go to the last two. With a reduction of 10, 1000 + 10 is
  // shared as 505 each, and the last packet gives up the 10.
  struct Case {
    size_t frame_size;
    size_t max_payload_len;  // With the header byte.
    size_t reduction;
    std::vector<size_t> sizes;  // Without the header byte.
  } cases[] = {
      {1000, 1201, 0, {1000}},
      {2401, 1201, 0, {800, 800, 801}},
      {14, 5, 0, {3, 3, 4, 4}},
      {1000, 1001, 10, {505, 495}},
      // The penultimate packet keeps a byte back for the last.
      {100, 1001, 1000, {99, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame_size);
    const std::vector<uint8_t> frame = CountingBytes(c.frame_size);
    RtpPacketizerGeneric packetizer(ReceivedFrameType::kVideoFrameKey, c.max_payload_len, c.reduction);
    EXPECT_EQ(c.sizes.size(), packetizer.SetPayloadData(frame.data(), frame.size(), nullptr));
    const std::vector<WrittenPayload> packets = TakeAllPackets(&packetizer);
    ASSERT_EQ(c.sizes.size(), packets.size());
    std::vector<uint8_t> joined;
    for (size_t i = 0; i < packets.size(); ++i) {
      EXPECT_EQ(c.sizes[i] + 1, packets[i].bytes.size()) << i;
      EXPECT_EQ(i + 1 == packets.size(), packets[i].marker) << i;
      // 0x03 is the key frame bit with the first-packet bit; the later packets of the frame keep
      // 0x01.
      EXPECT_EQ(i == 0 ? 0x03 : 0x01, packets[i].bytes[0]) << i;
      joined.insert(joined.end(), packets[i].bytes.begin() + 1, packets[i].bytes.end());
    }
    // Joining the shares without their headers shows that no byte was lost, repeated or moved.
    EXPECT_EQ(frame, joined);
    // A reduction beyond the capacity cannot be kept free.
    if (c.reduction > 0 && c.reduction < c.max_payload_len - 1) {
      // In the fourth case the last packet has 496 bytes with its header, and 496 + 10 stays
      // within 1001.
      EXPECT_LE(packets.back().bytes.size() + c.reduction, c.max_payload_len);
    }
  }
}

TEST(RtpPacketizerGenericTest, DeltaFrameMarksOnlyTheFirstPacket) {
  const std::vector<uint8_t> frame = CountingBytes(30);
  RtpPacketizerGeneric packetizer(ReceivedFrameType::kVideoFrameDelta, 11, 0);
  // A maximum of 11 leaves 10 bytes per packet, so 30 bytes fill three exactly.
  ASSERT_EQ(3u, packetizer.SetPayloadData(frame.data(), frame.size(), nullptr));
  const std::vector<WrittenPayload> packets = TakeAllPackets(&packetizer);
  ASSERT_EQ(3u, packets.size());
  EXPECT_EQ(0x02, packets[0].bytes[0]);
  EXPECT_EQ(0x00, packets[1].bytes[0]);
  EXPECT_EQ(0x00, packets[2].bytes[0]);
  EXPECT_EQ(kProtectedPacket, packetizer.GetProtectionType());
  EXPECT_EQ(kAllowRetransmission, packetizer.GetStorageType(0));
  EXPECT_EQ("RtpPacketizerGeneric", packetizer.ToString());
}

TEST(RtpPacketizerGenericTest, NothingToSendGivesNoPacket) {
  RtpPacketizerGeneric packetizer(ReceivedFrameType::kVideoFrameKey, 1200, 0);
  const uint8_t byte = 0;
  // An empty frame is planned as no packets, so NextPacket returns false at once and no packet
  // with a bare header goes out.
  EXPECT_EQ(0u, packetizer.SetPayloadData(&byte, 0, nullptr));
  rtp::Packet packet;
  EXPECT_FALSE(packetizer.NextPacket(&packet));
  // A maximum that leaves no room after the header byte plans nothing.
  RtpPacketizerGeneric tiny(ReceivedFrameType::kVideoFrameKey, 1, 0);
  EXPECT_EQ(0u, tiny.SetPayloadData(&byte, 1, nullptr));
  EXPECT_FALSE(tiny.NextPacket(&packet));
}

TEST(RtpDepacketizerGenericTest, ReadsTheFlagsAndHandsOutTheRest) {
  RtpDepacketizerGeneric depacketizer;
  RtpDepacketizer::ParsedPayload parsed;
  // A header without frame bytes still parses, with both flags read and a payload length of 0.
  const uint8_t one_byte[] = {0x03};
  ASSERT_TRUE(depacketizer.Parse(&parsed, one_byte, 1));
  EXPECT_EQ(0u, parsed.payload_length);
  EXPECT_EQ(ReceivedFrameType::kVideoFrameKey, parsed.frame_type);
  EXPECT_TRUE(parsed.video.is_first_packet_in_frame);
  EXPECT_EQ(kRtpVideoGeneric, parsed.video.codec);

  const uint8_t delta[] = {0x00, 7, 8};
  ASSERT_TRUE(depacketizer.Parse(&parsed, delta, sizeof(delta)));
  EXPECT_EQ(ReceivedFrameType::kVideoFrameDelta, parsed.frame_type);
  EXPECT_FALSE(parsed.video.is_first_packet_in_frame);
  // The payload is the input behind its header byte, not a copy, so it lives as long as the input
  // does.
  EXPECT_EQ(delta + 1, parsed.payload);
  EXPECT_EQ(2u, parsed.payload_length);

  kiv_test::CapturingLogSink log;
  EXPECT_FALSE(depacketizer.Parse(&parsed, delta, 0));
  EXPECT_EQ(1, log.CountExact("Empty payload."));
}

// The packetizer and depacketizer factories must know the same four types. For other values,
// including one forced in by a cast, both return null instead of falling back to the generic
// format.
TEST(RtpFormatFactoryTest, GivesOnePerKnownTypeAndNoneForOthers) {
  RTPVideoHeader header;
  const struct {
    RtpVideoCodecTypes type;
    const char* packetizer;
  } known[] = {{kRtpVideoGeneric, "RtpPacketizerGeneric"},
               {kRtpVideoVp8, "RtpPacketizerVp8"},
               {kRtpVideoVp9, "RtpPacketizerVp9"},
               {kRtpVideoH264, "RtpPacketizerH264"}};
  for (const auto& k : known) {
    auto packetizer = RtpPacketizer::Create(k.type, 1200, 0, &header, ReceivedFrameType::kVideoFrameKey);
    ASSERT_TRUE(packetizer) << k.type;
    EXPECT_EQ(k.packetizer, packetizer->ToString());
    EXPECT_TRUE(RtpDepacketizer::Create(k.type)) << k.type;
  }
  EXPECT_FALSE(RtpPacketizer::Create(kRtpVideoNone, 1200, 0, &header, ReceivedFrameType::kVideoFrameKey));
  EXPECT_FALSE(RtpDepacketizer::Create(kRtpVideoNone));
  EXPECT_FALSE(RtpDepacketizer::Create(static_cast<RtpVideoCodecTypes>(9)));
  // The generic format needs no codec header.
  EXPECT_TRUE(RtpPacketizer::Create(kRtpVideoGeneric, 1200, 0, nullptr, ReceivedFrameType::kVideoFrameKey));
}

TEST(RtpFormatFactoryDeathTest, LayeredAndH264FormatsNeedTheirCodecHeader) {
  // A missing codec header ends the process here, whereas an unknown type gives null. The text is
  // matched against what the dying process prints.
  EXPECT_DEATH(RtpPacketizer::Create(kRtpVideoH264, 1200, 0, nullptr, ReceivedFrameType::kVideoFrameKey),
               "Check failed: rtp_type_header");
}

}  // namespace
}  // namespace webrtc
