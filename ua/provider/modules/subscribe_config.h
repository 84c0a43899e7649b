#ifndef UA_PROVIDER_MODULES_SUBSCRIBE_CONFIG_H_
#define UA_PROVIDER_MODULES_SUBSCRIBE_CONFIG_H_

#include <stdint.h>

#include <string>

// The provider's subscribe request: up to 16 streams of a remote publication,
// each with up to 16 audio and 16 video tracks named by their labels. A plain
// value, copied whole.

struct SubscribeAudioTrack {
  std::string track_label;
  std::string audio_profile = "ENGINE_LOW_QUALITY_MODE";
};

struct SubscribeVideoTrack {
  std::string track_label;
  int32_t temporal_layer = 0;
  int32_t sub_stream = 0;
  std::string video_profile;
};

struct SubscribeStreamEntry {
  static constexpr int kMaxTracks = 16;

  std::string stream_label;
  int32_t audio_track_count = 0;
  SubscribeAudioTrack audio_tracks[kMaxTracks];
  int32_t video_track_count = 0;
  SubscribeVideoTrack video_tracks[kMaxTracks];
};

struct SubscribeConfig {
  static constexpr int kMaxStreams = 16;

  int32_t stream_count = 0;
  SubscribeStreamEntry streams[kMaxStreams];
};

#endif  // UA_PROVIDER_MODULES_SUBSCRIBE_CONFIG_H_
