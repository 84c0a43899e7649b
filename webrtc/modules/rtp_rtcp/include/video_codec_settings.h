#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_VIDEO_CODEC_SETTINGS_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_VIDEO_CODEC_SETTINGS_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <string>

#include "webrtc/api/video_codec_type.h"

namespace webrtc {

// The payload name of `type`; none for FlexFEC, unknown and other values.
std::optional<const char*> VideoCodecTypeName(VideoCodecType type);
// The type whose payload name equals `name` ignoring case, or none.
std::optional<VideoCodecType> VideoCodecTypeFromName(const std::string& name);

enum VideoCodecMode : int { kRealtimeVideo = 0, kScreensharing = 1 };

class TemporalLayersFactory;

// The codec-specific records. The video coding module's default settings
// give each one's defaults.
struct VideoCodecVP8 {
  bool picture_loss_indication_on;
  bool feedback_mode_on;
  int32_t complexity;
  int32_t resilience;  // 0 off, 1 resilient stream
  uint8_t number_of_temporal_layers;
  bool denoising_on;
  bool error_concealment_on;
  bool automatic_resize_on;
  bool frame_dropping_on;
  int32_t key_frame_interval;  // frames
  TemporalLayersFactory* temporal_layers_factory;  // not owned
};

struct VideoCodecVP9 {
  int32_t complexity;
  bool resilience_on;
  uint8_t number_of_temporal_layers;
  bool denoising_on;
  bool frame_dropping_on;
  int32_t key_frame_interval;  // frames
  bool adaptive_qp_on;
  bool automatic_resize_on;
  uint8_t number_of_spatial_layers;
  bool flexible_mode;
};

struct VideoCodecH264 {
  bool frame_dropping_on;
  int32_t key_frame_interval;  // frames
  const uint8_t* sps_data;  // not owned
  size_t sps_length;
  const uint8_t* pps_data;  // not owned
  size_t pps_length;
  int32_t profile;  // 0 constrained baseline
  uint8_t numTempLayer;  // temporal layers the encoder makes
  uint8_t packetization_mode;  // 0 single NAL unit, 1 non-interleaved.
};

// The codec-specific area of VideoCodecSettings; the codec type says which.
union VideoCodecUnion {
  VideoCodecVP8 VP8;
  VideoCodecVP9 VP9;
  VideoCodecH264 H264;
};

struct SimulcastStream {
  uint16_t width;
  uint16_t height;
  uint8_t number_of_temporal_layers;
  uint32_t max_bitrate_kbps;
  uint32_t target_bitrate_kbps;
  uint32_t min_bitrate_kbps;
  uint32_t qp_max;
};

// What an encoder is configured with. A new record has codec type
// unknown and every other field zero.
struct VideoCodecSettings {
  static constexpr size_t kPayloadNameSize = 32;
  static constexpr size_t kMaxSimulcastStreams = 4;

  VideoCodecSettings();

  VideoCodecType codec_type;
  char payload_name[kPayloadNameSize];
  uint8_t payload_type;
  uint16_t width;
  uint16_t height;
  uint32_t start_bitrate_kbps;
  uint32_t min_bitrate_kbps;
  uint32_t max_bitrate_kbps;
  uint32_t target_bitrate_kbps;
  uint32_t max_framerate;
  uint32_t qp_max;
  uint8_t number_of_simulcast_streams;
  SimulcastStream simulcast_stream[kMaxSimulcastStreams];
  VideoCodecMode mode;
  VideoCodecUnion codec_specific;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_VIDEO_CODEC_SETTINGS_H_
