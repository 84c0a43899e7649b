/*
 * Parses JSON request payloads into the service's records, taking a body whole or not at all. The
 * usual path is to parse the payload, copy the caller's values into locals, let a
 * `JsonMemberReader` overwrite those whose members are present, and assign the locals back once
 * `Accepted` finds no failure. `ReadUserIds` differs: its list goes straight into the caller's
 * vector. Logging takes the same parsing step but ends in text, with the secrets masked on the
 * way.
 */
#include "ua/api/linux_api/linux_client_api/linux_request_bodies.h"

#include <json/json.h>

#include "ua/api/linux_api/linux_client_api/json_member_reader.h"
#include "webrtc/rtc_base/logging.h"

namespace {

constexpr char kLogTag[] = "LinuxServer";
constexpr char kLogClass[] = "RequestBodies";
constexpr char kSecretMask[] = "******";

// True when nothing in `reader` failed; logs the first bad member otherwise.
bool Accepted(const JsonMemberReader& reader, const char* body_name) {
  // The reader remembers a failure, so callers can make a whole run of `Read` calls and ask once
  // at the end.
  if (!reader.failed()) return true;
  RTC_LOG_TAG(LS_WARNING, kLogTag, kLogClass)
      << body_name << " refused, member of wrong type: " << reader.failed_member();
  return false;
}

// Nothing is checked here: a bad member leaves its mark in `reader`, and `ReadJoinInfo` asks for
// it afterwards. The target's type sets the rule, so a "timestamp" of -1 fails against the
// unsigned field.
void ReadAuth(JsonMemberReader* reader, LinuxAuthInfo* auth) {
  reader->Read("channel", &auth->channel);
  reader->Read("userid", &auth->user_id);
  reader->Read("username", &auth->user_name);
  reader->Read("appid", &auth->app_id);
  reader->Read("token", &auth->token);
  reader->Read("nonce", &auth->nonce);
  reader->Read("timestamp", &auth->timestamp);
  reader->ReadStringList("gslb", &auth->gslb);
  reader->ReadStringList("agent", &auth->agent);
}

// The names mix two spellings ("cameraprofile", "cameraExternalRenderMode") and must match the
// sender's letter for letter. A name that differs only in case counts as absent, which leaves the
// default in place without any error.
void ReadConfig(JsonMemberReader* reader, LinuxJoinConfig* config) {
  reader->Read("audioformat", &config->audio_format);
  reader->Read("videoformat", &config->video_format);
  reader->Read("audioonly", &config->audio_only);
  reader->Read("channelProfile", &config->channel_profile);
  reader->Read("clientRole", &config->client_role);
  reader->Read("videoonly", &config->video_only);
  reader->Read("recordingmode", &config->recording_mode);
  reader->Read("publishmode", &config->publish_mode);
  reader->Read("cameraprofile", &config->camera_profile);
  reader->Read("screenprofile", &config->screen_profile);
  reader->Read("pubcameratrack", &config->pub_camera_track);
  reader->Read("pubscreentrack", &config->pub_screen_track);
  reader->Read("pubaudio", &config->pub_audio);
  reader->Read("dualstream", &config->dual_stream);
  reader->Read("enableCameraExternalSource", &config->enable_camera_external_source);
  reader->Read("enableScreenExternalSource", &config->enable_screen_external_source);
  reader->Read("enableAudioExternalSource", &config->enable_audio_external_source);
  reader->Read("cameraExternalRenderMode", &config->camera_external_render_mode);
  reader->Read("screenExternalRenderMode", &config->screen_external_render_mode);
  reader->Read("externalAudioSamplerate", &config->external_audio_samplerate);
  reader->Read("externalAudioChannels", &config->external_audio_channels);
  reader->Read("externalVolume", &config->external_volume);
}

// Reads the single int member `name` of a body.
bool ReadOneInt(const char* payload, uint32_t length, const char* name,
                const char* body_name, int* out) {
  Json::Value body;
  if (!ParseJsonObject(payload, length, &body)) return false;
  JsonMemberReader reader(body);
  // Starting from the caller's value makes an absent member harmless: with `*out` at 100, `{}`
  // returns true and leaves 100, while `{"volume":5}` gives 5.
  int value = *out;
  reader.Read(name, &value);
  if (!Accepted(reader, body_name)) return false;
  *out = value;
  return true;
}

// Edits the tree in place and goes through nested objects and arrays, so a secret is found at any
// depth. The match is by name alone: a numeric "nonce" of 42 becomes the mask too.
void MaskSecrets(Json::Value* value) {
  if (value->isObject()) {
    for (const std::string& name : value->getMemberNames()) {
      // Must be a reference: masking a copy would leave the secret in the tree that gets written
      // out.
      Json::Value& member = (*value)[name];
      if (name == "token" || name == "nonce")
        member = kSecretMask;
      else
        MaskSecrets(&member);
    }
  } else if (value->isArray()) {
    for (Json::Value& element : *value) MaskSecrets(&element);
  }
}

}  // namespace

bool ReadJoinInfo(const char* payload, uint32_t length, LinuxAuthInfo* auth,
                  LinuxJoinConfig* config) {
  Json::Value body;
  if (!ParseJsonObject(payload, length, &body)) return false;
  JsonMemberReader reader(body);
  // Both records are read into copies because they are handed over together: a good "auth" must
  // not reach the caller when "config" then fails.
  LinuxAuthInfo read_auth = *auth;
  LinuxJoinConfig read_config = *config;
  bool members_good = true;
  if (const Json::Value* auth_object = reader.Object("auth")) {
    JsonMemberReader auth_reader(*auth_object);
    ReadAuth(&auth_reader, &read_auth);
    // Collected with `&=` instead of returning at once, so "config" is still read and a bad member
    // there is logged as well.
    members_good &= Accepted(auth_reader, "join auth");
  }
  if (const Json::Value* config_object = reader.Object("config")) {
    JsonMemberReader config_reader(*config_object);
    ReadConfig(&config_reader, &read_config);
    members_good &= Accepted(config_reader, "join config");
  }
  // The outer reader has its own failures, apart from those of the two inner readers: a body such
  // as `{"auth":"text"}` yields no object to read and is refused here.
  if (!Accepted(reader, "join") || !members_good) return false;
  *auth = std::move(read_auth);
  *config = read_config;
  return true;
}

bool ReadPublishInfo(const char* payload, uint32_t length, LinuxPublishConfig* config) {
  Json::Value body;
  if (!ParseJsonObject(payload, length, &body)) return false;
  JsonMemberReader reader(body);
  LinuxPublishConfig read = *config;
  reader.Read("cameraprofile", &read.camera_profile);
  reader.Read("screenprofile", &read.screen_profile);
  reader.Read("pubcameratrack", &read.pub_camera_track);
  reader.Read("pubscreentrack", &read.pub_screen_track);
  reader.Read("pubaudio", &read.pub_audio);
  reader.Read("dualstream", &read.dual_stream);
  if (!Accepted(reader, "publish")) return false;
  *config = read;
  return true;
}

bool ReadExternalVideoSourceInfo(const char* payload, uint32_t length, int* source_type,
                                 bool* enable, int* render_mode) {
  Json::Value body;
  if (!ParseJsonObject(payload, length, &body)) return false;
  JsonMemberReader reader(body);
  int read_source_type = *source_type;
  bool read_enable = *enable;
  int read_render_mode = *render_mode;
  // From the values 2, false, 2 the body `{"enable":1}` gives 2, true, 2: members are independent,
  // and a non-zero number counts as true.
  reader.Read("sourcetype", &read_source_type);
  reader.Read("enable", &read_enable);
  reader.Read("rendermode", &read_render_mode);
  if (!Accepted(reader, "external video source")) return false;
  *source_type = read_source_type;
  *enable = read_enable;
  *render_mode = read_render_mode;
  return true;
}

bool ReadSourceType(const char* payload, uint32_t length, int* source_type) {
  // This request spells the member "sourcetype"; the watermark requests spell it "sourceType".
  return ReadOneInt(payload, length, "sourcetype", "pushed video frame", source_type);
}

bool ReadExternalAudioSourceInfo(const char* payload, uint32_t length, bool* enable,
                                 unsigned* sample_rate, unsigned* channels) {
  Json::Value body;
  if (!ParseJsonObject(payload, length, &body)) return false;
  JsonMemberReader reader(body);
  bool read_enable = *enable;
  // The unsigned locals choose the unsigned conversion, so a rate of -16000 is refused instead of
  // wrapping to a huge number.
  uint32_t read_sample_rate = *sample_rate;
  uint32_t read_channels = *channels;
  reader.Read("enable", &read_enable);
  reader.Read("sampleRate", &read_sample_rate);
  reader.Read("channels", &read_channels);
  if (!Accepted(reader, "external audio source")) return false;
  *enable = read_enable;
  *sample_rate = read_sample_rate;
  *channels = read_channels;
  return true;
}

bool ReadVolume(const char* payload, uint32_t length, int* volume) {
  return ReadOneInt(payload, length, "volume", "external audio volume", volume);
}

bool ReadUserIds(const char* payload, uint32_t length, std::vector<std::string>* user_ids) {
  Json::Value body;
  if (!ParseJsonObject(payload, length, &body)) return false;
  JsonMemberReader reader(body);
  // A "userids" that is not an array is no failure: the list comes back empty and the result is
  // still true.
  reader.ReadStringList("userids", user_ids);
  return true;
}

bool ReadWatermarkInfo(const char* payload, uint32_t length, WatermarkRequest* request) {
  Json::Value body;
  if (!ParseJsonObject(payload, length, &body)) return false;
  JsonMemberReader reader(body);
  // The one member a body must have. It is checked before the others are read, and its absence is
  // not logged.
  if (!reader.Has("sourceType")) return false;
  WatermarkRequest read = *request;
  reader.Read("sourceType", &read.source_type);
  // The URL wins when a body carries both forms; the image length and address then keep the
  // caller's values.
  if (reader.Has("imageUrl")) {
    reader.Read("imageUrl", &read.image_url);
    read.by_url = true;
  } else if (reader.Has("imageLength") && reader.Has("imageData")) {
    reader.Read("imageLength", &read.image_length);
    reader.Read("imageData", &read.image_data);
    read.by_url = false;
  }
  if (const Json::Value* options_object = reader.Object("options")) {
    // Every option is read; an absent one reads as 0 or false.
    JsonMemberReader options(*options_object);
    // Refers into the local copy, so options half filled before a failure never reach `*request`.
    LinuxWatermarkOptions& out = read.options;
    out = LinuxWatermarkOptions();
    // The record's default alpha is 1, but once "options" is present an absent "alpha" has to read
    // as 0. A body without "options" keeps the caller's alpha.
    out.alpha = 0;
    // The dot is part of the member's name; there is no nested object "l".
    options.Read("l.x", &out.x);
    options.Read("l.y", &out.y);
    options.Read("l.w", &out.width);
    options.Read("l.h", &out.height);
    options.Read("alpha", &out.alpha);
    options.Read("normalized", &out.normalized);
    // The options have a reader of their own, so their failures must be asked for here; the later
    // check covers only the outer members, among them an "options" that is not an object.
    if (!Accepted(options, "watermark options")) return false;
  }
  if (!Accepted(reader, "add watermark")) return false;
  *request = std::move(read);
  return true;
}

bool ReadWatermarkSourceType(const char* payload, uint32_t length, int* source_type) {
  return ReadOneInt(payload, length, "sourceType", "clear watermark", source_type);
}

std::string MaskedBodyForLog(const char* payload, uint32_t length) {
  Json::Value body;
  // Text that cannot be parsed cannot be masked either and may still hold a token, so only its
  // size is given.
  if (!ParseJsonObject(payload, length, &body))
    return "(no JSON object, " + std::to_string(length) + " bytes, not shown)";
  MaskSecrets(&body);
  Json::FastWriter writer;
  // Without this the writer ends its text with a newline, which would break the log line.
  writer.omitEndingLineFeed();
  return writer.write(body);
}
