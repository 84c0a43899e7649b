#ifndef UA_API_SDK_IMPL_LISTENER_SDK_EVENT_RECORDS_H_
#define UA_API_SDK_IMPL_LISTENER_SDK_EVENT_RECORDS_H_

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "ua/api/sdk_impl/listener/network_quality_info.h"

// The records the SDK core's events carry to its listener. Listeners get them
// lent for the duration of a call and copy what they keep.

// A remote participant in a notification; what each text holds depends on
// the notification (join: user id, display name, session; leave: user id, -,
// session; unpublish: user id, session, call id; subscribe: the subscriber's
// two texts, -; unsubscribe: first text, -, second text).
struct FeedInfo {
  std::string first;
  std::string second;
  std::string third;
};

// A remote publisher and the tracks it announced; a track it does not
// announce leaves its label and profile empty.
struct PublishFeedInfo {
  std::string user_id;
  std::string session;
  std::string call_id;
  std::string display_name;
  std::string stream_label;
  std::string camera_large_track;
  std::string camera_small_track;
  std::string screen_share_track;
  std::string camera_super_track;
  std::string camera_large_profile;
  std::string camera_small_profile;
  std::string screen_share_profile;
  std::string camera_super_profile;
  std::string audio_profile;
  std::string audio_track;
};

// A remote user's status word: bits 0 to 5, bit 0 in flags[0].
struct ParticipantStatus {
  std::string user_id;
  bool flags[6] = {false, false, false, false, false, false};
};

// Call statistics of one cycle; the named fields are the ones the SDK fills.
struct KivRtcStats {
  int64_t sent_kbitrate = 0;
  int64_t rcvd_kbitrate = 0;
  int64_t sent_bytes = 0;
  int64_t rcvd_bytes = 0;
  int64_t reserved5 = 0;
  int64_t video_rcvd_bytes = 0;
  int64_t reserved7 = 0;
  int64_t video_rcvd_kbitrate = 0;
  int64_t reserved9 = 0;
  int64_t video_sent_bytes = 0;
  int64_t reserved11 = 0;
  int64_t video_sent_kbitrate = 0;
  int64_t reserved13 = 0;
  int64_t reserved14 = 0;
  int64_t reserved15 = 0;
  int64_t call_duration = 0;
};

struct LocalVideoState {
  std::string call_id;
  std::string track_label;
  uint32_t sent_bitrate = 0;
  uint32_t sent_fps = 0;
  uint32_t encode_fps = 0;
};

struct RemoteVideoStats {
  std::string call_id;
  std::string track_label;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t decode_fps = 0;
  uint32_t render_fps = 0;
  uint32_t rcvd_fps = 0;
  uint32_t rcvd_bitrate = 0;
  uint32_t frozen_times = 0;
};

struct RemoteAudioStats {
  std::string call_id;
  std::string track_label;
  uint32_t quality = 0;
  uint32_t network_transport_delay = 0;
  uint32_t audio_loss_rate = 0;
  uint32_t rcvd_bitrate = 0;
  uint32_t total_frozen_times = 0;
};

// Statistics collected for one call: a list of key/value reports.
using CollectedStats = std::vector<std::map<std::string, std::string>>;

// Accompaniment state: 100 started .. 107 failed; sound id -1 is the
// accompaniment, preloaded effects carry their own ids.
struct AudioPlayingState {
  int state = 0;
  int error_code = 0;
  std::string file_path;
  int sound_id = -1;
};

#endif  // UA_API_SDK_IMPL_LISTENER_SDK_EVENT_RECORDS_H_
