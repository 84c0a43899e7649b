/*
 * Checks the VP8 packetizer and depacketizer both against fixed bytes and against each other.
 * Packetizer tests set fields in an RTPVideoHeaderVP8, plan a frame with SetPayloadData, drain the
 * packets with TakeAllPackets and join what follows the descriptors to recover the frame. The
 * planning call has to come first, because packets are taken from the plan it makes. Depacketizer
 * tests feed handmade payloads to Parse and look at the parsed fields, or at the log line that
 * goes with a refusal.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_format_vp8.h"

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format_test_helper.h"

namespace webrtc {
namespace {

// The 4-byte descriptor leaves 1196 of the 1200 bytes for frame data, so 2400 bytes need a third
// packet. The even spread then gives 800 bytes to each packet instead of two full ones and a stub.
TEST(RtpPacketizerVp8Test, PictureIdTakesTwoBytesWithTheMBit) {
  RTPVideoHeaderVP8 hdr;
  hdr.pictureId = 200;
  const std::vector<uint8_t> frame = CountingBytes(2400);
  RtpPacketizerVp8 packetizer(hdr, 1200, 0);
  ASSERT_EQ(3u, packetizer.SetPayloadData(frame.data(), frame.size(), nullptr));
  const std::vector<WrittenPayload> packets = TakeAllPackets(&packetizer);
  ASSERT_EQ(3u, packets.size());
  std::vector<uint8_t> joined;
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(4u + 800u, packets[i].bytes.size());
    EXPECT_EQ(i == 0 ? 0x90 : 0x80, packets[i].bytes[0]) << i;  // X, and S on the first.
    EXPECT_EQ(0x80, packets[i].bytes[1]);                        // I.
    EXPECT_EQ(0x80, packets[i].bytes[2]);                        // M, high bits of 200.
    EXPECT_EQ(200, packets[i].bytes[3]);
    EXPECT_EQ(i == 2, packets[i].marker);
    joined.insert(joined.end(), packets[i].bytes.begin() + 4, packets[i].bytes.end());
  }
  EXPECT_EQ(frame, joined);
}

// The rows sit on the edges of the encodings: 127 and 128 are on either side of the step from a
// one-byte to a two-byte picture id, 0x7FFF fills its 15 bits and 31 fills the five bits of the
// key index. A value of -1 or kNoTemporalIdx stands for a field that is not sent and has to come
// back as such.
TEST(RtpPacketizerVp8Test, RoundTripsEveryDescriptorField) {
  struct Case {
    int16_t picture_id;
    int16_t tl0;
    uint8_t tid;
    bool layer_sync;
    int key_idx;
    bool non_reference;
  } cases[] = {
      {-1, -1, kNoTemporalIdx, false, -1, false}, {5, -1, kNoTemporalIdx, false, -1, true},
      {0x7FFF, 17, 2, true, 31, false},           {127, -1, 1, false, -1, false},
      {128, 3, kNoTemporalIdx, false, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture_id);
    RTPVideoHeaderVP8 hdr;
    hdr.pictureId = c.picture_id;
    hdr.tl0PicIdx = c.tl0;
    hdr.temporalIdx = c.tid;
    hdr.layerSync = c.layer_sync;
    hdr.keyIdx = c.key_idx;
    hdr.nonReference = c.non_reference;
    // A delta frame, so that the first byte's bit 0 is set.
    std::vector<uint8_t> frame = CountingBytes(50, 1);
    // A limit of 30 with 50 frame bytes forces a split, and the reduction of 3 must show up as
    // free room in the last packet, checked below.
    RtpPacketizerVp8 packetizer(hdr, 30, 3);
    ASSERT_GT(packetizer.SetPayloadData(frame.data(), frame.size(), nullptr), 1u);
    RtpDepacketizerVp8 depacketizer;
    std::vector<uint8_t> joined;
    const std::vector<WrittenPayload> packets = TakeAllPackets(&packetizer);
    EXPECT_LE(packets.back().bytes.size() + 3, 30u);
    for (size_t i = 0; i < packets.size(); ++i) {
      RtpDepacketizer::ParsedPayload parsed;
      ASSERT_TRUE(depacketizer.Parse(&parsed, packets[i].bytes.data(), packets[i].bytes.size()));
      const RTPVideoHeaderVP8& got = parsed.video.vp8;
      EXPECT_EQ(c.picture_id, got.pictureId);
      EXPECT_EQ(c.tl0, got.tl0PicIdx);
      EXPECT_EQ(c.tid, got.temporalIdx);
      // The sync flag has a meaning only beside a temporal index, so without one it has to come
      // back false.
      EXPECT_EQ(c.tid != kNoTemporalIdx && c.layer_sync, got.layerSync);
      EXPECT_EQ(c.key_idx, got.keyIdx);
      EXPECT_EQ(c.non_reference, got.nonReference);
      EXPECT_EQ(i == 0, parsed.video.is_first_packet_in_frame);
      // Packets after the first start in the middle of the frame and do not hold its first byte,
      // yet they must report a delta frame too.
      EXPECT_EQ(ReceivedFrameType::kVideoFrameDelta, parsed.frame_type);
      joined.insert(joined.end(), parsed.payload, parsed.payload + parsed.payload_length);
    }
    EXPECT_EQ(frame, joined);
  }
}

TEST(RtpPacketizerVp8Test, NoPacketsWhenTheDescriptorAndOneByteDoNotFit) {
  RTPVideoHeaderVP8 hdr;
  hdr.pictureId = 300;  // 4-byte descriptor.
  const std::vector<uint8_t> frame = CountingBytes(10);
  // The descriptor leaves one byte of the five, and the reduction takes that byte from the last
  // packet, so no frame data could be placed there.
  RtpPacketizerVp8 too_small(hdr, 5, 1);
  EXPECT_EQ(0u, too_small.SetPayloadData(frame.data(), frame.size(), nullptr));
  rtp::Packet packet;
  EXPECT_FALSE(too_small.NextPacket(&packet));
  // Two bytes a packet, the last keeping one free: 1, 2, 2, 2, 2, 1.
  RtpPacketizerVp8 just_fits(hdr, 6, 1);
  // Six bytes leave two for data. The 10 frame bytes plus the one kept free make 11, which takes
  // six packets.
  EXPECT_EQ(6u, just_fits.SetPayloadData(frame.data(), frame.size(), nullptr));
  const std::vector<WrittenPayload> packets = TakeAllPackets(&just_fits);
  ASSERT_EQ(6u, packets.size());
  EXPECT_EQ(5u, packets[0].bytes.size());
  EXPECT_EQ(6u, packets[1].bytes.size());
  EXPECT_EQ(5u, packets[5].bytes.size());
}

// In these rows 0x2 allows retransmission for temporal index 0 and 0x4 for index 1. A frame
// without a temporal index is protected and may be retransmitted even with settings of 0. No
// payload is set, since both answers depend on the header and the settings alone.
TEST(RtpPacketizerVp8Test, OnlyTheBaseLayerIsProtectedAndStoredAsAsked) {
  struct Case {
    uint8_t tid;
    uint32_t settings;
    ProtectionType protection;
    StorageType storage;
  } cases[] = {
      {0, 0x2, kProtectedPacket, kAllowRetransmission},
      {0, 0x4, kProtectedPacket, kDontRetransmit},
      {1, 0x2, kUnprotectedPacket, kDontRetransmit},
      {1, 0x4, kUnprotectedPacket, kAllowRetransmission},
      {kNoTemporalIdx, 0, kProtectedPacket, kAllowRetransmission},
  };
  for (const Case& c : cases) {
    RTPVideoHeaderVP8 hdr;
    hdr.temporalIdx = c.tid;
    RtpPacketizerVp8 packetizer(hdr, 1200, 0);
    // The conversion to int makes the index print as a number; a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(c.protection, packetizer.GetProtectionType()) << int{c.tid};
    EXPECT_EQ(c.storage, packetizer.GetStorageType(c.settings)) << int{c.tid};
  }
}

TEST(RtpDepacketizerVp8Test, KeyFrameGivesItsSizeAndNeedsTenBytes) {
  // S set, PartID 0, then a key frame header of 1280 x 720 with its scaling
  // bits set.
  const std::vector<uint8_t> payload = {0x10, 0x00, 0x00, 0x00, 0x9d, 0x01, 0x2a, 0x00, 0xC5, 0xD0, 0x42};
  RtpDepacketizerVp8 depacketizer;
  RtpDepacketizer::ParsedPayload parsed;
  ASSERT_TRUE(depacketizer.Parse(&parsed, payload.data(), 11));
  EXPECT_EQ(ReceivedFrameType::kVideoFrameKey, parsed.frame_type);
  // Sizes are little-endian with the scaling in the top two bits: 0xC500 & 0x3FFF is 1280, and
  // 0x42D0 & 0x3FFF is 720.
  EXPECT_EQ(1280, parsed.video.width);
  EXPECT_EQ(720, parsed.video.height);
  EXPECT_EQ(10u, parsed.payload_length);
  EXPECT_FALSE(depacketizer.Parse(&parsed, payload.data(), 10));  // 9 frame bytes.
}

TEST(RtpDepacketizerVp8Test, RefusesMalformedDescriptors) {
  // In the rows that start with 0x90 the second byte announces what follows: 0x80 a picture id,
  // 0x40 a TL0PICIDX and 0x20 a temporal index byte. The last two rows end before the byte they
  // announce.
  struct Case {
    std::vector<uint8_t> payload;
    const char* line;  // Null: refused without a line.
  } cases[] = {
      {{}, "Empty payload."},
      {{0x19, 0x01}, nullptr},  // PartID 9.
      {{0x10}, "Error parsing VP8 payload descriptor!"},
      {{0x90, 0x80, 0x05}, "Error parsing VP8 payload descriptor!"},  // Nothing after the extension.
      {{0x90, 0x80}, nullptr},                                        // Picture id missing.
      {{0x90, 0x80, 0x81}, nullptr},                                  // Second picture id byte missing.
      {{0x90, 0x40}, nullptr},
      {{0x90, 0x20}, nullptr},
  };
  RtpDepacketizerVp8 depacketizer;
  for (const Case& c : cases) {
    // A new sink for each row keeps the lines of earlier rows out of the count.
    kiv_test::CapturingLogSink log;
    RtpDepacketizer::ParsedPayload parsed;
    EXPECT_FALSE(depacketizer.Parse(&parsed, c.payload.data(), c.payload.size())) << c.payload.size();
    if (c.line) {
      EXPECT_EQ(1, log.CountExact(c.line));
    } else {
      // The streamed part is evaluated only when the check fails, so lines()[0] is not touched
      // while the log is empty.
      EXPECT_TRUE(log.lines().empty()) << log.lines()[0];
    }
  }
}

}  // namespace
}  // namespace webrtc
