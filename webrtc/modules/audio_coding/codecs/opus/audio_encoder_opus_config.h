#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_OPUS_AUDIO_ENCODER_OPUS_CONFIG_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_OPUS_AUDIO_ENCODER_OPUS_CONFIG_H_

#include <stddef.h>

#include <optional>
#include <vector>

namespace webrtc {

// The settings of an Opus encoder.
struct AudioEncoderOpusConfig {
  enum class ApplicationMode { kVoip = 0, kAudio = 1 };

  bool IsOk() const;

  int frame_size_ms = 20;
  size_t num_channels = 1;
  ApplicationMode application = ApplicationMode::kVoip;
  std::optional<int> bitrate_bps = 32000;
  bool fec_enabled = false;
  bool cbr_enabled = false;
  int max_playback_rate_hz = 48000;
  // Complexity above and below the window around the threshold.
  int complexity = 5;
  int low_rate_complexity = 5;
  int complexity_threshold_bps = 12500;
  int complexity_threshold_window_bps = 1500;
  bool dtx_enabled = false;
  std::vector<int> supported_frame_lengths_ms;
  int uplink_bandwidth_update_interval_ms = 200;
  int payload_type = -1;
  // The encoder's sampling rate and the RTP clock rate.
  int sample_freq = 48000;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_OPUS_AUDIO_ENCODER_OPUS_CONFIG_H_
