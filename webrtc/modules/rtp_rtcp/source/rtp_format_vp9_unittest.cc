/*
 * Checks the VP9 packetizer and depacketizer by sending frames through both and by giving each of
 * them input it has to refuse. Successful cases go through Packetize, which plans a frame, drains
 * the packets and compares their number with the plan. Round trips then parse each packet, compare
 * its fields with the header that was sent and join the payloads back into the frame. Refusals are
 * told apart by the exact log line, caught by a sink made for each case.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_format_vp9.h"

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format_test_helper.h"

namespace webrtc {
namespace {

// Suits only headers that can be written: if NextPacket refused one, the planned count would
// differ from the packets taken and the check here would fail.
std::vector<WrittenPayload> Packetize(const RTPVideoHeaderVP9& hdr, const std::vector<uint8_t>& frame,
                                      size_t max_payload_length, size_t reduction) {
  RtpPacketizerVp9 packetizer(hdr, max_payload_length, reduction);
  const size_t planned = packetizer.SetPayloadData(frame.data(), frame.size(), nullptr);
  std::vector<WrittenPayload> packets = TakeAllPackets(&packetizer);
  EXPECT_EQ(planned, packets.size());
  return packets;
}

// The same frame is sent as each of two spatial layers, and only the upper one may end the picture
// with a marker.
TEST(RtpPacketizerVp9Test, MarkerOnlyOnTheTopSpatialLayersLastPacket) {
  RTPVideoHeaderVP9 hdr;
  hdr.picture_id = 10;
  hdr.num_spatial_layers = 2;
  hdr.temporal_idx = 0;
  const std::vector<uint8_t> frame = CountingBytes(100);
  for (uint8_t spatial_idx : {0, 1}) {
    hdr.spatial_idx = spatial_idx;
    const std::vector<WrittenPayload> packets = Packetize(hdr, frame, 40, 0);
    ASSERT_GT(packets.size(), 1u);
    for (size_t i = 0; i + 1 < packets.size(); ++i) EXPECT_FALSE(packets[i].marker);
    EXPECT_EQ(spatial_idx == 1, packets.back().marker);
    // B on the first packet, E on the last.
    EXPECT_EQ(0x08, packets.front().bytes[0] & 0x0C);
    // The mask 0x0C keeps the B bit (0x08) and the E bit (0x04), so each check also shows that the
    // other bit is clear.
    EXPECT_EQ(0x04, packets.back().bytes[0] & 0x0C);
  }
}

// One header covers the non-flexible form with a full scalability structure, the other the
// flexible form with a one-byte picture id and three references. A field missing from one form is
// tested in the other.
TEST(RtpPacketizerVp9Test, RoundTripsDescriptorsAndScalabilityStructure) {
  RTPVideoHeaderVP9 non_flexible;
  non_flexible.picture_id = 0x1234;
  non_flexible.inter_pic_predicted = false;
  non_flexible.temporal_idx = 2;
  non_flexible.spatial_idx = 1;
  non_flexible.temporal_up_switch = true;
  non_flexible.inter_layer_predicted = true;
  non_flexible.tl0_pic_idx = 200;
  non_flexible.num_spatial_layers = 3;
  non_flexible.ss_data_available = true;
  non_flexible.spatial_layer_resolution_present = true;
  for (size_t i = 0; i < 3; ++i) {
    // Gives 320x180, 640x360 and 1280x720.
    non_flexible.width[i] = static_cast<uint16_t>(320 << i);
    non_flexible.height[i] = static_cast<uint16_t>(180 << i);
  }
  non_flexible.gof.num_frames_in_gof = 2;
  non_flexible.gof.temporal_idx[1] = 1;
  non_flexible.gof.temporal_up_switch[1] = true;
  non_flexible.gof.num_ref_pics[1] = 2;
  non_flexible.gof.pid_diff[1][0] = 1;
  non_flexible.gof.pid_diff[1][1] = 3;

  RTPVideoHeaderVP9 flexible;
  flexible.picture_id = 5;
  // Selects the one-byte picture id and makes references wrap at 128.
  flexible.max_picture_id = 127;
  flexible.flexible_mode = true;
  flexible.inter_pic_predicted = true;
  flexible.temporal_idx = 1;
  flexible.num_ref_pics = 3;
  flexible.pid_diff[0] = 1;
  flexible.pid_diff[1] = 6;  // Wraps below 0.
  flexible.pid_diff[2] = 127;

  const std::vector<uint8_t> frame = CountingBytes(300);
  for (const RTPVideoHeaderVP9& hdr : {non_flexible, flexible}) {
    SCOPED_TRACE(hdr.flexible_mode);
    const std::vector<WrittenPayload> packets = Packetize(hdr, frame, 60, 5);
    ASSERT_GT(packets.size(), 1u);
    // The reduction of 5 has to remain free in the last packet.
    EXPECT_LE(packets.back().bytes.size() + 5, 60u);
    RtpDepacketizerVp9 depacketizer;
    std::vector<uint8_t> joined;
    for (size_t i = 0; i < packets.size(); ++i) {
      RtpDepacketizer::ParsedPayload parsed;
      ASSERT_TRUE(depacketizer.Parse(&parsed, packets[i].bytes.data(), packets[i].bytes.size())) << i;
      const RTPVideoHeaderVP9& got = parsed.video.vp9;
      EXPECT_EQ(hdr.picture_id, got.picture_id);
      EXPECT_EQ(hdr.max_picture_id, got.max_picture_id);
      EXPECT_EQ(hdr.temporal_idx, got.temporal_idx);
      EXPECT_EQ(hdr.inter_pic_predicted ? ReceivedFrameType::kVideoFrameDelta : ReceivedFrameType::kVideoFrameKey,
                parsed.frame_type);
      EXPECT_EQ(i == 0, got.beginning_of_frame);
      EXPECT_EQ(i + 1 == packets.size(), got.end_of_frame);
      // The structure travels once, so later packets must say they have none.
      EXPECT_EQ(i == 0 && hdr.ss_data_available, got.ss_data_available);
      if (hdr.flexible_mode) {
        EXPECT_EQ(3, got.num_ref_pics);
        // From picture 5 the distances 1, 6 and 127 lead to 4, to -1 and to -122; adding 128 to
        // the negative ones gives 127 and 6.
        EXPECT_EQ(4, got.ref_picture_id[0]);
        EXPECT_EQ(127, got.ref_picture_id[1]);
        EXPECT_EQ(6, got.ref_picture_id[2]);
        EXPECT_EQ(i == 0, parsed.video.is_first_packet_in_frame);
      } else {
        EXPECT_EQ(1, got.spatial_idx);
        EXPECT_TRUE(got.temporal_up_switch);
        EXPECT_TRUE(got.inter_layer_predicted);
        EXPECT_EQ(200, got.tl0_pic_idx);
        // An inter-layer predicted layer frame does not start the picture.
        EXPECT_FALSE(parsed.video.is_first_packet_in_frame);
        // The structure fields can be compared only here, since Parse resets the header for each
        // packet and later ones do not carry them.
        if (i == 0) {
          EXPECT_EQ(3u, got.num_spatial_layers);
          // The video size comes from layer 0, while the other layers are found only in the VP9
          // header.
          EXPECT_EQ(320, parsed.video.width);
          EXPECT_EQ(180, parsed.video.height);
          EXPECT_EQ(1280, got.width[2]);
          ASSERT_EQ(2u, got.gof.num_frames_in_gof);
          EXPECT_EQ(1, got.gof.temporal_idx[1]);
          EXPECT_TRUE(got.gof.temporal_up_switch[1]);
          EXPECT_EQ(2, got.gof.num_ref_pics[1]);
          EXPECT_EQ(3, got.gof.pid_diff[1][1]);
        }
      }
      joined.insert(joined.end(), parsed.payload, parsed.payload + parsed.payload_length);
    }
    EXPECT_EQ(frame, joined);
  }
}

// The first three rows each miss by one byte: 3 + 5 + 1 is more than 8, 3 + 1 + 6 is more than 9,
// and 3 + 5 + 1 + 1 is more than 9. The last row has ample room but one reference too many.
TEST(RtpPacketizerVp9Test, RefusesWhatDoesNotFitOrCannotBeWritten) {
  RTPVideoHeaderVP9 ss;
  ss.picture_id = 300;
  ss.ss_data_available = true;
  ss.spatial_layer_resolution_present = true;  // 3 + 5 descriptor bytes.
  RTPVideoHeaderVP9 four_refs;
  four_refs.picture_id = 9;
  four_refs.flexible_mode = true;
  four_refs.inter_pic_predicted = true;
  four_refs.num_ref_pics = 4;
  const std::vector<uint8_t> frame = CountingBytes(20);
  const std::vector<uint8_t> one_byte = CountingBytes(1);
  struct Case {
    RTPVideoHeaderVP9 hdr;
    // Held by reference, so the vectors have to be declared before the table and outlive it.
    const std::vector<uint8_t>& frame;
    size_t max;
    size_t reduction;
    const char* line;
  } cases[] = {
      {ss, frame, 8, 0, "Payload header and one payload byte won't fit in the first packet."},
      {ss, frame, 9, 6, "Payload header and one payload byte won't fit in the last packet."},
      {ss, one_byte, 9, 1,
       "Can't fit header and payload into single packet, but payload size is one: no way to generate packets "
       "with nonzero payload."},
      {four_refs, frame, 100, 0, "Failed writing VP9 ref indices."},
  };
  for (const Case& c : cases) {
    kiv_test::CapturingLogSink log;
    RtpPacketizerVp9 packetizer(c.hdr, c.max, c.reduction);
    // The count is not checked, because the row with four references gets a plan and fails only
    // when the first packet is written.
    packetizer.SetPayloadData(c.frame.data(), c.frame.size(), nullptr);
    EXPECT_TRUE(TakeAllPackets(&packetizer).empty()) << c.line;
    // Exactly one line also shows that draining the packets after a refusal logs nothing more.
    EXPECT_EQ(1, log.CountExact(c.line)) << c.line;
  }
  // One byte more of room and the scalability data fits.
  EXPECT_EQ(1u, Packetize(ss, one_byte, 10, 1).size());
}

TEST(RtpDepacketizerVp9Test, RefusesTruncatedFields) {
  // Each payload stops inside the field its line names, or breaks a rule of that field. The first
  // byte selects the fields: 0x80 picture id, 0x20 layer info, 0x50 references in flexible mode,
  // 0x02 scalability structure. In the structure rows 0x10 announces resolutions and 0x08 a group,
  // whose frame byte 0x0C promises three references. The last row has a complete descriptor with
  // no frame data after it.
  struct Case {
    std::vector<uint8_t> payload;
    const char* line;
  } cases[] = {
      {{}, "Payload length is zero."},
      {{0x80}, "Failed parsing VP9 picture id."},
      {{0x80, 0x80}, "Failed parsing VP9 picture id."},
      {{0x20}, "Failed parsing VP9 layer info."},
      {{0x20, 0x00}, "Failed parsing VP9 layer info."},  // TL0PICIDX missing.
      {{0x50, 0x03}, "Failed parsing VP9 ref indices."},  // References without a picture id.
      {{0xD0, 0x05, 0x03, 0x03, 0x03, 0x02}, "Failed parsing VP9 ref indices."},  // A fourth reference.
      {{0x02, 0x10}, "Failed parsing VP9 SS data."},  // Resolution missing.
      {{0x02, 0x08, 0x02, 0x0C}, "Failed parsing VP9 SS data."},  // A group frame's references missing.
      {{0x80, 0x05}, "Failed parsing VP9 payload data."},
  };
  RtpDepacketizerVp9 depacketizer;
  for (const Case& c : cases) {
    kiv_test::CapturingLogSink log;
    RtpDepacketizer::ParsedPayload parsed;
    EXPECT_FALSE(depacketizer.Parse(&parsed, c.payload.data(), c.payload.size())) << c.line;
    EXPECT_EQ(1, log.CountExact(c.line)) << c.line;
  }
}

}  // namespace
}  // namespace webrtc
