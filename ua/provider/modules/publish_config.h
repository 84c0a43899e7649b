#ifndef UA_PROVIDER_MODULES_PUBLISH_CONFIG_H_
#define UA_PROVIDER_MODULES_PUBLISH_CONFIG_H_

#include <stdint.h>

#include <string>

class ProviderVideoSource;

// The provider's publish request: up to 16 streams, each with up to 16 audio
// and 16 video tracks named by their labels. A plain value, copied whole when
// an operation is carried over to the signalling thread.

struct PublishAudioTrack {
  std::string track_label;
  int32_t enabled = 0;  // 1: the track is sent
};

struct PublishVideoTrack {
  static constexpr int32_t kDefaultCaptureMode = 4;

  std::string track_label;
  int32_t max_bitrate_bps = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t fps = 0;
  // Feeds the track; borrowed, never released by the record; may be null.
  ProviderVideoSource* video_source = nullptr;
  int32_t enabled = 0;  // 1: the track is sent
  int32_t temporal_layers = 1;
  int32_t sub_streams = 1;
  std::string video_profile;
  int32_t capture_mode = kDefaultCaptureMode;
};

struct PublishStreamEntry {
  static constexpr int kMaxTracks = 16;

  std::string stream_label;
  int32_t audio_track_count = 0;
  PublishAudioTrack audio_tracks[kMaxTracks];
  int32_t video_track_count = 0;
  PublishVideoTrack video_tracks[kMaxTracks];
};

struct PublishConfig {
  static constexpr int kMaxStreams = 16;

  int32_t stream_count = 0;
  PublishStreamEntry streams[kMaxStreams];
};

#endif  // UA_PROVIDER_MODULES_PUBLISH_CONFIG_H_
