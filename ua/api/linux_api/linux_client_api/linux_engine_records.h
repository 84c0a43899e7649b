#ifndef UA_API_LINUX_API_LINUX_CLIENT_API_LINUX_ENGINE_RECORDS_H_
#define UA_API_LINUX_API_LINUX_CLIENT_API_LINUX_ENGINE_RECORDS_H_

#include <cstdint>
#include <string>
#include <vector>

// Records the carrier reads from the engine library's requests and hands to
// the service-side engine. Plain values; the engine copies what it keeps.

// Authentication of one join ("auth" of the join body).
struct LinuxAuthInfo {
  std::string channel;
  std::string user_id;
  std::string user_name;
  std::string app_id;
  std::string nonce;  // secret: never logged
  std::string token;  // secret: never logged
  std::vector<std::string> gslb;
  uint64_t timestamp = 0;
  std::vector<std::string> agent;
};

// Join options ("config" of the join body). The engine library always sends
// every member; the defaults of the members it might leave out are the
// library's own defaults, and -1 for the four mode selectors whose value 0
// asks for a behaviour (pass-through video, inner audio tap, automatic
// publishing, delivery of remote media).
struct LinuxJoinConfig {
  int32_t audio_format = -1;
  int32_t video_format = -1;
  bool audio_only = false;
  int32_t channel_profile = 0;
  int32_t client_role = 1;
  bool video_only = false;
  int32_t recording_mode = -1;
  int32_t publish_mode = -1;
  int32_t camera_profile = 0;
  int32_t screen_profile = 0;
  bool pub_camera_track = true;
  bool pub_screen_track = false;
  bool pub_audio = true;
  bool dual_stream = true;
  bool enable_camera_external_source = false;
  bool enable_screen_external_source = false;
  bool enable_audio_external_source = false;
  int32_t camera_external_render_mode = 2;
  int32_t screen_external_render_mode = 2;
  uint32_t external_audio_samplerate = 0;
  uint32_t external_audio_channels = 0;
  int32_t external_volume = 100;
};

// What the local publication carries (publish body).
struct LinuxPublishConfig {
  int32_t camera_profile = 0;
  int32_t screen_profile = 0;
  bool pub_camera_track = true;
  bool pub_screen_track = false;
  bool pub_audio = true;
  bool dual_stream = true;
};

// Placement of a video watermark ("options" of the add-watermark body).
struct LinuxWatermarkOptions {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  float alpha = 1.0f;
  bool normalized = false;
};

#endif  // UA_API_LINUX_API_LINUX_CLIENT_API_LINUX_ENGINE_RECORDS_H_
