#ifndef UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_BODIES_H_
#define UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_BODIES_H_

// The bodies of the IPC packets, shared by both programs. The library writes
// its JSON indented over several lines, the service compact on one line; both
// end in a newline and go out as text and a NUL. Receivers accept any JSON
// text, read only the members named here, and keep their own default for a
// member that is missing or of another type.

#include <cstdint>
#include <string>
#include <vector>

#include <json/json.h>

// ---- Text forms ----

std::string WriteLibraryBody(const Json::Value& body);
std::string WriteServiceBody(const Json::Value& body);
// Parses a text body (up to its NUL or `length`) into an object; false when
// it is not a JSON object.
bool ParseAgentBody(const uint8_t* payload, uint32_t length, Json::Value* body);

// Member readers: store the member's value and return true when it is
// present and of the type; leave `out` unchanged otherwise.
bool ReadMember(const Json::Value& body, const char* key, int* out);
bool ReadMember(const Json::Value& body, const char* key, int64_t* out);
bool ReadMember(const Json::Value& body, const char* key, uint32_t* out);
bool ReadMember(const Json::Value& body, const char* key, uint64_t* out);
bool ReadMember(const Json::Value& body, const char* key, bool* out);
bool ReadMember(const Json::Value& body, const char* key, double* out);
bool ReadMember(const Json::Value& body, const char* key, std::string* out);
// An array of texts; any other element makes it false.
bool ReadMember(const Json::Value& body, const char* key, std::vector<std::string>* out);

// Bodies that are fixed texts, not JSON, never parsed.
extern const char kAgentLeaveBody[];            // "{leave:0}"
extern const char kAgentStartRecordBody[];      // "{start:0}"
extern const char kAgentStopRecordBody[];       // "{stop:0}"
extern const char kAgentPushAudioFrameBody[];   // "{pubExternalAudio:0}"

// ---- Command 17 (and 41): JoinInfo ----

struct AgentJoinAuth {
  std::string channel;
  std::string userid;
  std::string username;  // May be empty.
  std::string appid;
  std::string nonce;
  std::string token;
  int64_t timestamp = 0;
  std::vector<std::string> gslb;   // Written only when not empty.
  std::vector<std::string> agent;  // Written only when not empty.
};

// The join configuration: one record for the engine library (which sends
// every member), the IPC body and the service (which keeps these defaults
// for a member that is missing). The four mode selectors default to -1: 0
// asks for a behaviour (automatic publishing, delivery of remote media,
// pass-through video, the audio format), so a body without them asks for none.
// Video profiles name the entries 0 to 23 of the service's profile table.
constexpr int32_t kAgentVideoProfileCount = 24;

struct AgentJoinConfig {
  int32_t channel_profile = 0;
  int32_t client_role = 1;
  bool audio_only = false;
  bool video_only = false;
  int32_t publish_mode = -1;    // 0: the service publishes after the join.
  int32_t recording_mode = -1;  // 0: remote media is delivered to the library.
  int32_t video_format = -1;    // 0: remote video arrives as encoded frames.
  int32_t audio_format = -1;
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

struct AgentJoinInfo {
  AgentJoinAuth auth;
  AgentJoinConfig config;
};

// The join the library may send: channel, user id, application id, nonce and
// token present and the timestamp not negative.
bool IsCompleteJoinAuth(const AgentJoinAuth& auth);
std::string BuildJoinInfoBody(const AgentJoinInfo& info);

// ---- Command 22: PublishInfo ----

struct AgentPublishInfo {
  int camera_profile = 0;
  int screen_profile = 0;
  bool pub_camera_track = true;
  bool pub_screen_track = false;
  bool pub_audio = true;
  bool dual_stream = true;
};
std::string BuildPublishInfoBody(const AgentPublishInfo& info);

// ---- Command 42: WatermarkInfo ----

struct AgentWatermarkInfo {
  int source_type = 0;     // 0 camera, 1 screen.
  std::string image_url;   // Used when not empty; else the watermark queue.
  int64_t image_data = 0;  // The application's buffer address, informative.
  int image_length = 0;
  double alpha = 1.0;
  bool normalized = false;
  double x = 0, y = 0, w = 0, h = 0;
};
std::string BuildWatermarkInfoBody(const AgentWatermarkInfo& info);

// ---- The other command bodies (library form) ----

std::string BuildExternalVideoSourceBody(int source_type, bool enable, int render_mode);
std::string BuildExternalAudioSourceBody(bool enable, uint32_t sample_rate,
                                         uint32_t channels);
std::string BuildExternalAudioVolumeBody(int volume);
std::string BuildMediaPlayerCreateBody(int index);
std::string BuildMediaPlayerDestroyBody(int index);
std::string BuildMediaPlayerLoadResBody(const std::string& resource, int index);
// Start, stop, pause or resume (the command picks the key), value 0.
std::string BuildMediaPlayerControlBody(uint16_t cmd, int index);
std::string BuildMediaPlayerSeekBody(int index, uint64_t position);
std::string BuildMediaPlayerSetVideoSourceBody(int index, bool enable, int source_type,
                                               int render_mode);
std::string BuildMediaPlayerEnableAudioSourceBody(int index, bool enable);
std::string BuildMediaPlayerSetVolumeBody(int index, int volume);
// "userids" is left out for an empty list.
std::string BuildSubscribeUidsBody(const std::vector<std::string>& user_ids);
std::string BuildClearWatermarkBody(int source_type);
// {"unpublish":0} and {"audiotype":N}, compact.
std::string BuildUnpublishBody();
std::string BuildAudioProfileBody(int audio_type);
std::string BuildPushVideoFrameBody(int source_type);
// The audio mixing commands: {"filepath", "localplay", "replacemic", "cycles"}
// and {"soundid", "filepath", "cycles", "publish"}; the stops name only what
// they stop ({} and {"soundid"}).
std::string BuildStartAudioMixingBody(const std::string& path, bool local_play,
                                      bool replace_microphone, int cycles);
std::string BuildPlayAudioEffectBody(int sound_id, const std::string& path, int cycles,
                                     bool publish);
std::string BuildSoundIdBody(int sound_id);

// ---- Answers and notifications (service form) ----

// {"code": code, "msg": msg}.
std::string BuildResultBody(int code, const std::string& msg);
// "success" for code 0, else "failed".
std::string BuildResultBody(int code);
std::string BuildPublishResultBody(int code, int published);
// {"code": code, "track": track, "messge": ""} (the key is spelled so).
std::string BuildWatermarkResultBody(int code, int track);
std::string BuildUserIdBody(const std::string& user_id);
std::string BuildMediaPlayerStateBody(int index, int state);
std::string BuildAudioMixingStateBody(int state, int code);
std::string BuildMediaPlayerEventBody(int index, int event, int code);
std::string BuildMediaPlayerProgressBody(int index, uint64_t progress);
std::string BuildMediaPlayerDurationBody(int index, uint64_t duration);
std::string BuildMediaPlayerVideoInfoBody(int index, int width, int height, int fps);

// ---- 0x6007: a chunk with the user id and its NUL, then the frame ----

// The user id and the frame bytes of a media data payload; false when the
// payload has no chunk or the chunk is not one NUL-terminated text.
bool ParseMediaDataFrame(const uint8_t* payload, uint32_t length, std::string* user_id,
                         const uint8_t** frame, uint32_t* frame_length);

#endif  // UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_BODIES_H_
