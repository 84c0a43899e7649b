/*
 * Validates publish and subscribe requests and tells whether a publish request has enabled audio.
 * Both public checks run the shared template first and then apply their own rules to the video
 * tracks. Every failure logs one warning and returns at once, so the order of the tests decides
 * which fault is named. The shared pass must stay first, because the later loops use the counts as
 * array limits without checking them again.
 */
#include "ua/provider/modules/stream_config_checks.h"

#include <stdint.h>

#include "webrtc/rtc_base/logging.h"

namespace {

// These limits match the array sizes in SubscribeConfig and SubscribeStreamEntry. A limit above
// the array size would let the loops here index past the end.
constexpr int kMaxStreams = 16;
constexpr int kMaxTracks = 16;

// The checks shared by both records: counts, labels of the stream and of its
// audio tracks.
template <class Config>
int CheckStreamsAndAudio(const Config& config) {
  if (config.stream_count < 1 || config.stream_count > kMaxStreams) {
    RTC_LOG(LS_WARNING) << "media stream count is invalid, stream count:"
                        << config.stream_count;
    return -1;
  }
  for (int s = 0; s < config.stream_count; ++s) {
    const auto& stream = config.streams[s];
    if (stream.audio_track_count < 0 || stream.audio_track_count > kMaxTracks) {
      RTC_LOG(LS_WARNING) << "audio track count is invalid, track count:"
                          << stream.audio_track_count;
      return -1;
    }
    if (stream.video_track_count < 0 || stream.video_track_count > kMaxTracks) {
      RTC_LOG(LS_WARNING) << "video track count is invalid, track count:"
                          << stream.video_track_count;
      return -1;
    }
    // One kind may be missing; a stream with only audio or only video passes.
    if (stream.audio_track_count == 0 && stream.video_track_count == 0) {
      RTC_LOG(LS_WARNING) << "all media track count is 0";
      return -1;
    }
    if (stream.stream_label.empty()) {
      RTC_LOG(LS_WARNING) << "stream label is empty";
      return -1;
    }
    // Video labels are left to the callers, which run after all streams have passed here. An empty
    // audio label in the second stream is therefore reported before an empty video label in the
    // first.
    for (int a = 0; a < stream.audio_track_count; ++a) {
      if (stream.audio_tracks[a].track_label.empty()) {
        RTC_LOG(LS_WARNING) << "audio track label is empty";
        return -1;
      }
    }
  }
  return 0;
}

}  // namespace

int CheckPublishConfig(const PublishConfig& config) {
  if (CheckStreamsAndAudio(config) != 0)
    return -1;
  for (int s = 0; s < config.stream_count; ++s) {
    const PublishStreamEntry& stream = config.streams[s];
    for (int v = 0; v < stream.video_track_count; ++v) {
      // The enabled flag is not looked at, so a disabled video track has to meet the same rules.
      const PublishVideoTrack& track = stream.video_tracks[v];
      if (track.track_label.empty()) {
        RTC_LOG(LS_WARNING) << "video track label is empty";
        return -1;
      }
      if (!track.video_source) {
        RTC_LOG(LS_WARNING) << "video source is null";
        return -1;
      }
      if (track.max_bitrate_bps < 1) {
        RTC_LOG(LS_WARNING)
            << "video's max_bitrate_bps is invalid, max_bitrate_bps:"
            << track.max_bitrate_bps;
        return -1;
      }
      // Accepts 1 to 3 here, whereas the subscribe check accepts 0 to 2 for its temporal_layer.
      if (track.temporal_layers < 1 || track.temporal_layers > 3) {
        RTC_LOG(LS_WARNING) << "temporal_layers is invalid, temporal_layer:"
                            << track.temporal_layers;
        return -1;
      }
      if (track.sub_streams < 1 || track.sub_streams > 3) {
        RTC_LOG(LS_WARNING) << "sub_streams is invalid, sub_streams:"
                            << track.sub_streams;
        return -1;
      }
    }
  }
  return 0;
}

int CheckSubscribeConfig(const SubscribeConfig& config) {
  if (CheckStreamsAndAudio(config) != 0)
    return -1;
  for (int s = 0; s < config.stream_count; ++s) {
    const SubscribeStreamEntry& stream = config.streams[s];
    for (int v = 0; v < stream.video_track_count; ++v) {
      const SubscribeVideoTrack& track = stream.video_tracks[v];
      if (track.track_label.empty()) {
        RTC_LOG(LS_WARNING) << "video track label is empty";
        return -1;
      }
      // Compared as unsigned: a negative layer fails too.
      if (static_cast<uint32_t>(track.temporal_layer) > 2) {
        RTC_LOG(LS_WARNING) << "temporal_layer is invalid, temporal_layer:"
                            << track.temporal_layer;
        return -1;
      }
      // One comparison covers both ends of the range: -1 becomes 4294967295 and fails like 3 does.
      if (static_cast<uint32_t>(track.sub_stream) > 2) {
        RTC_LOG(LS_WARNING) << "sub_stream is invalid, sub_stream:"
                            << track.sub_stream;
        return -1;
      }
    }
  }
  return 0;
}

bool IsPublishAudioEnabled(const PublishConfig& config) {
  // stream_count is not used; the walk ends at the first entry without audio tracks. A video-only
  // first entry thus gives false even if the second has enabled audio.
  for (int s = 0; s < PublishConfig::kMaxStreams; ++s) {
    const PublishStreamEntry& stream = config.streams[s];
    if (stream.audio_track_count <= 0)
      return false;
    // Carries its own track limit, so the function can be called on a config that has not passed
    // the checks.
    for (int a = 0; a < stream.audio_track_count && a < kMaxTracks; ++a) {
      if (stream.audio_tracks[a].enabled == 1)
        return true;
    }
  }
  return false;
}
