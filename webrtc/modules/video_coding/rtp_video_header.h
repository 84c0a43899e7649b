#ifndef WEBRTC_MODULES_VIDEO_CODING_RTP_VIDEO_HEADER_H_
#define WEBRTC_MODULES_VIDEO_CODING_RTP_VIDEO_HEADER_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// The payload format of a video RTP stream.
enum RtpVideoCodecTypes : int {
  kRtpVideoNone = 0,
  kRtpVideoGeneric = 1,
  kRtpVideoVp8 = 2,
  kRtpVideoVp9 = 3,
  kRtpVideoH264 = 4,
};

// How an H.264 stream may be cut into RTP payloads.
enum class H264PacketizationMode : int {
  NonInterleaved = 0,  // Single NAL units, STAP-A and FU-A.
  SingleNalUnit = 1,   // Single NAL units only.
};

inline const char* H264PacketizationModeName(H264PacketizationMode mode) {
  return mode == H264PacketizationMode::NonInterleaved ? "NonInterleaved"
         : mode == H264PacketizationMode::SingleNalUnit ? "SingleNalUnit"
                                                          : "Unknown";
}

enum H264PacketizationTypes : int {
  kH264SingleNalu = 0,
  kH264StapA = 1,
  kH264FuA = 2,
};

// One NAL unit of an H.264 RTP packet; ids are -1 when not known.
struct NaluInfo {
  uint8_t type = 0;
  int32_t sps_id = -1;
  int32_t pps_id = -1;
};

constexpr size_t kMaxNalusPerPacket = 10;

// What the H.264 depacketizer and the picture id header extension tell of
// one packet. The extension's fields are -1 (flags false) when the packet
// carried none.
struct RTPVideoHeaderH264 {
  uint8_t nalu_type = 0;  // Of the first NAL unit (of the fragmented one for FU-A).
  H264PacketizationTypes packetization_type = kH264SingleNalu;
  NaluInfo nalus[kMaxNalusPerPacket];
  size_t nalus_length = 0;
  // The packet begins a new picture.
  bool frame_begin_flag = false;
  int16_t picture_id = -1;  // 15 bits.
  int16_t temporal_id = -1;
  int16_t ref_picture_delta = -1;
  bool has_simulcast_stream = false;  // Flag D.
  bool e_bit = false;                 // Flag E.
  uint8_t simulcast_stream = 0;       // Field W, 2 bits.
  H264PacketizationMode packetization_mode = H264PacketizationMode::NonInterleaved;  // Send side.
};

struct RTPVideoHeaderVP8 {
  bool nonReference = false;
  int16_t pictureId = -1;  // -1: none.
  int16_t tl0PicIdx = -1;  // -1: none.
  uint8_t temporalIdx = 0xFF;  // 0xFF: none.
  bool layerSync = false;
  int keyIdx = -1;  // -1: none.
  int partitionId = 0;
  bool beginningOfPartition = false;
};

constexpr uint8_t kNoTemporalIdx = 0xFF;
constexpr uint8_t kNoSpatialIdx = 0xFF;
constexpr int16_t kNoPictureId = -1;
constexpr int16_t kNoTl0PicIdx = -1;

constexpr size_t kMaxVp9RefPics = 3;
constexpr size_t kMaxVp9FramesInGof = 0xFF;  // The group size is an 8-bit field.
constexpr size_t kMaxVp9NumberOfSpatialLayers = 8;

// The group of frames a VP9 scalability structure describes.
struct GofInfoVP9 {
  size_t num_frames_in_gof = 0;
  uint8_t temporal_idx[kMaxVp9FramesInGof] = {};
  bool temporal_up_switch[kMaxVp9FramesInGof] = {};
  uint8_t num_ref_pics[kMaxVp9FramesInGof] = {};
  uint8_t pid_diff[kMaxVp9FramesInGof][kMaxVp9RefPics] = {};
};

struct RTPVideoHeaderVP9 {
  bool inter_pic_predicted = false;
  bool flexible_mode = false;
  bool beginning_of_frame = false;
  bool end_of_frame = false;
  bool ss_data_available = false;
  int16_t picture_id = kNoPictureId;
  int16_t max_picture_id = 0x7FFF;  // 127 for a 7-bit id.
  int16_t tl0_pic_idx = kNoTl0PicIdx;
  uint8_t temporal_idx = kNoTemporalIdx;
  uint8_t spatial_idx = kNoSpatialIdx;
  bool temporal_up_switch = false;
  bool inter_layer_predicted = false;
  uint8_t num_ref_pics = 0;
  uint8_t pid_diff[kMaxVp9RefPics] = {};
  int16_t ref_picture_id[kMaxVp9RefPics] = {};
  size_t num_spatial_layers = 1;
  bool spatial_layer_resolution_present = false;
  uint16_t width[kMaxVp9NumberOfSpatialLayers] = {};
  uint16_t height[kMaxVp9NumberOfSpatialLayers] = {};
  GofInfoVP9 gof;
};

// The per-packet video description that travels with an RTP payload: what
// the sender knows of the frame, or what the depacketizer and the header
// extensions say of a received packet. The codec header of `codec` (`h264`,
// `vp8` or `vp9`) is the one that counts.
// Millisecond deltas from a frame's capture time, carried by the video
// timing extension.
struct VideoSendTiming {
  uint16_t encode_start_delta_ms = 0;
  uint16_t encode_finish_delta_ms = 0;
  uint16_t packetization_finish_delta_ms = 0;
  uint16_t pacer_exit_delta_ms = 0;
  uint16_t network_timestamp_delta_ms = 0;
  uint16_t network2_timestamp_delta_ms = 0;
  bool is_timing_frame = false;

  bool operator==(const VideoSendTiming& other) const;
};

struct RTPVideoHeader {
  uint16_t width = 0;
  uint16_t height = 0;
  int rotation = 0;  // Degrees: 0, 90, 180 or 270.
  uint8_t content_type = 0;
  // Playout delay limits in ms, -1 when not given.
  int32_t playout_delay_min_ms = -1;
  int32_t playout_delay_max_ms = -1;
  bool is_first_packet_in_frame = false;
  uint8_t simulcastIdx = 0;
  RtpVideoCodecTypes codec = kRtpVideoNone;
  RTPVideoHeaderH264 h264;
  RTPVideoHeaderVP8 vp8;
  RTPVideoHeaderVP9 vp9;
  // Send side: the encode times of a frame marked for the timing extension.
  VideoSendTiming video_timing;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_RTP_VIDEO_HEADER_H_
