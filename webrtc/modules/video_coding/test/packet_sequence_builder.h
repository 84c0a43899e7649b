#ifndef WEBRTC_MODULES_VIDEO_CODING_TEST_PACKET_SEQUENCE_BUILDER_H_
#define WEBRTC_MODULES_VIDEO_CODING_TEST_PACKET_SEQUENCE_BUILDER_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/modules/video_coding/received_video_packet.h"

namespace webrtc {

// Builds received video packets as the RTP video receiver would hand them to
// the packet buffer, with consecutive sequence numbers:
//
//   PacketSequenceBuilder builder(100);
//   FrameOptions key;  key.key = true;  key.picture_id = 5;
//   for (auto& p : builder.Frame(3, key)) buffer->InsertPacket(std::move(p));
//
// H.264 packets (the default) carry the picture id extension's fields in
// their H.264 header, a frame begin flag on the frame's first packet and the
// marker on its last.
class PacketSequenceBuilder {
 public:
  struct FrameOptions {
    VideoCodecType codec = kVideoCodecH264;
    uint32_t timestamp = 0;
    // Key: every packet is a key packet and the first lists an IDR NAL unit.
    bool key = false;
    int16_t picture_id = -1;
    int16_t temporal_id = -1;
    int16_t ref_picture_delta = -1;
    bool has_simulcast_stream = false;
    uint8_t simulcast_stream = 0;
    int times_nacked = -1;
    int64_t arrival_time_ms = 0;
    int32_t playout_delay_min_ms = -1;
    int32_t playout_delay_max_ms = -1;
  };

  explicit PacketSequenceBuilder(uint16_t first_seq_num) : next_seq_num_(first_seq_num) {}

  // One frame of `packet_count` packets of `payload_size` bytes each; byte
  // i of a packet is (seq_num + i) & 0xFF.
  std::vector<ReceivedVideoPacket> Frame(size_t packet_count, const FrameOptions& options,
                                         size_t payload_size = 10);
  // An H.264 access unit (Annex B) cut at its NAL units, and NAL units longer
  // than `max_payload` into pieces, each piece listing its NAL unit's type.
  // The payloads keep the start codes, so that the packets' payloads back to
  // back are the access unit byte for byte. `options.key` is not read: a
  // packet is key when it carries an IDR slice or an SPS.
  std::vector<ReceivedVideoPacket> AccessUnit(const std::vector<uint8_t>& access_unit,
                                              size_t max_payload, FrameOptions options);
  // Skips sequence numbers (a lost or padding packet).
  void Skip(uint16_t count) { next_seq_num_ += count; }
  uint16_t next_seq_num() const { return next_seq_num_; }

  // The access units of an Annex B stream that has an access unit delimiter
  // (NAL type 9) before each one, each unit starting with its delimiter.
  static std::vector<std::vector<uint8_t>> SplitAtDelimiters(const std::vector<uint8_t>& stream);

 private:
  ReceivedVideoPacket NewPacket(const FrameOptions& options);

  uint16_t next_seq_num_;
};

using FrameOptions = PacketSequenceBuilder::FrameOptions;

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_TEST_PACKET_SEQUENCE_BUILDER_H_
