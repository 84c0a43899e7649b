#ifndef WEBRTC_API_AUDIO_CODECS_AUDIO_CODEC_CAPS_H_
#define WEBRTC_API_AUDIO_CODECS_AUDIO_CODEC_CAPS_H_

#include <stddef.h>

namespace webrtc {

// What an encoder of a format offers: its rate, channels and bitrate range.
struct AudioCodecCaps {
  // A fixed bitrate: default, minimum and maximum are all bitrate_bps.
  AudioCodecCaps(int sample_rate_hz, size_t num_channels, int bitrate_bps)
      : AudioCodecCaps(sample_rate_hz, num_channels, bitrate_bps, bitrate_bps, bitrate_bps) {}
  AudioCodecCaps(int sample_rate_hz, size_t num_channels, int default_bitrate_bps,
                 int min_bitrate_bps, int max_bitrate_bps)
      : sample_rate_hz(sample_rate_hz),
        num_channels(num_channels),
        default_bitrate_bps(default_bitrate_bps),
        min_bitrate_bps(min_bitrate_bps),
        max_bitrate_bps(max_bitrate_bps) {}

  int sample_rate_hz;
  size_t num_channels;
  int default_bitrate_bps;
  int min_bitrate_bps;
  int max_bitrate_bps;
  bool allow_comfort_noise = true;
  bool supports_network_adaption = false;
};

// The channel count a codec factory uses for a requested count: 2 for 2,
// else 1.
inline size_t MonoOrStereoChannels(int requested_channels) {
  return requested_channels == 2 ? 2 : 1;
}

}  // namespace webrtc

#endif  // WEBRTC_API_AUDIO_CODECS_AUDIO_CODEC_CAPS_H_
