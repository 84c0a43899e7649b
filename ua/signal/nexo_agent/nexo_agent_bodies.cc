/*
 * Converts between C++ values and the text bodies of the agent's IPC packets. Apart from two short
 * texts put together by hand, the builders fill a Json::Value object and pass it to
 * WriteLibraryBody or WriteServiceBody, which differ only in the indentation they give to Write.
 * In the other direction ParseAgentBody turns a payload into an object and the ReadMember
 * overloads take typed values out of it, so a caller sets its defaults first and lets the readers
 * overwrite them. ParseMediaDataFrame handles the one binary layout. The functions share no
 * mutable state and can be called in any order.
 */
#include "ua/signal/nexo_agent/nexo_agent_bodies.h"

#include <cstring>
#include <memory>
#include <string>

#include "ua/signal/nexo_agent/nexo_agent_commands.h"
#include "ua/signal/nexo_agent/nexo_agent_packet_builder.h"

// A const array at namespace scope has internal linkage by default; the extern declarations in the
// included header are what make these four visible to other translation units.
const char kAgentLeaveBody[] = "{leave:0}";
const char kAgentStartRecordBody[] = "{start:0}";
const char kAgentStopRecordBody[] = "{stop:0}";
const char kAgentPushAudioFrameBody[] = "{pubExternalAudio:0}";

namespace {

// The indentation string selects the layout: a non-empty one gives one member per line with " : "
// after the key, an empty one gives a single line with no spaces. The writer adds no final newline
// itself, so it is appended here.
std::string Write(const Json::Value& body, const char* indentation) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = indentation;
  builder["emitUTF8"] = true;
  return Json::writeString(builder, body) + "\n";
}

// Starting from arrayValue makes an empty list come out as [] and not as null; callers that want
// the member left out test for emptiness themselves.
Json::Value TextArray(const std::vector<std::string>& texts) {
  Json::Value array(Json::arrayValue);
  for (const std::string& text : texts)
    array.append(text);
  return array;
}

}  // namespace

std::string WriteLibraryBody(const Json::Value& body) {
  return Write(body, "   ");
}

std::string WriteServiceBody(const Json::Value& body) {
  return Write(body, "");
}

// `body` is assigned only after both the parse and the object check succeed, so a refused payload
// leaves the caller's value as it was.
bool ParseAgentBody(const uint8_t* payload, uint32_t length, Json::Value* body) {
  if (payload == nullptr || length == 0)
    return false;
  const char* text = reinterpret_cast<const char*>(payload);
  // The text ends at the first NUL if there is one, else at `length`, so the payload need not be
  // terminated. For {"a":1}, a NUL and seven more bytes, `length` is 15 but only the first 7 bytes
  // are parsed.
  const void* nul = std::memchr(text, '\0', length);
  const size_t size = nul ? static_cast<const char*>(nul) - text : length;
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  // Valid JSON of another kind, such as [1,2], parses but is refused here, because the member
  // readers look values up by name.
  if (!reader->parse(text, text + size, &value, nullptr) || !value.isObject())
    return false;
  *body = std::move(value);
  return true;
}

// The type of `out` picks the overload and with it the accepted range. The isObject test comes
// first because jsoncpp does not allow a lookup by name on an array or a scalar; a key that is
// absent yields the null value, which fails the type test. Here 3000000000 is refused, as it does
// not fit an int.
bool ReadMember(const Json::Value& body, const char* key, int* out) {
  const Json::Value& v = body.isObject() ? body[key] : Json::Value::nullSingleton();
  if (!v.isInt())
    return false;
  *out = v.asInt();
  return true;
}

// Takes the whole signed 64-bit range, so 3000000000, too large for the int reader, is stored.
bool ReadMember(const Json::Value& body, const char* key, int64_t* out) {
  const Json::Value& v = body.isObject() ? body[key] : Json::Value::nullSingleton();
  if (!v.isInt64())
    return false;
  *out = v.asInt64();
  return true;
}

// A negative number or one above 4294967295 is refused and not wrapped, so -1 leaves the caller's
// default in place.
bool ReadMember(const Json::Value& body, const char* key, uint32_t* out) {
  const Json::Value& v = body.isObject() ? body[key] : Json::Value::nullSingleton();
  if (!v.isUInt())
    return false;
  *out = v.asUInt();
  return true;
}

// Negative numbers are refused; values beyond 32 bits, such as a position of 1099511627776, arrive
// whole.
bool ReadMember(const Json::Value& body, const char* key, uint64_t* out) {
  const Json::Value& v = body.isObject() ? body[key] : Json::Value::nullSingleton();
  if (!v.isUInt64())
    return false;
  *out = v.asUInt64();
  return true;
}

// Only true and false count. A 0 or 1 is a number and leaves `out` unchanged.
bool ReadMember(const Json::Value& body, const char* key, bool* out) {
  const Json::Value& v = body.isObject() ? body[key] : Json::Value::nullSingleton();
  if (!v.isBool())
    return false;
  *out = v.asBool();
  return true;
}

// Integers are accepted as well as reals, so a sender may write 1 where 1.0 is meant.
bool ReadMember(const Json::Value& body, const char* key, double* out) {
  const Json::Value& v = body.isObject() ? body[key] : Json::Value::nullSingleton();
  if (!v.isNumeric())
    return false;
  *out = v.asDouble();
  return true;
}

// The type test matters because asString would also convert numbers and booleans to text; 5 is
// refused here, not read as "5".
bool ReadMember(const Json::Value& body, const char* key, std::string* out) {
  const Json::Value& v = body.isObject() ? body[key] : Json::Value::nullSingleton();
  if (!v.isString())
    return false;
  *out = v.asString();
  return true;
}

bool ReadMember(const Json::Value& body, const char* key,
                std::vector<std::string>* out) {
  const Json::Value& v = body.isObject() ? body[key] : Json::Value::nullSingleton();
  if (!v.isArray())
    return false;
  // Elements are collected in a local list so that a bad one met late cannot leave `out` half
  // filled: ["a",2] fails at the second element and the caller's list stays whole. An empty array
  // is valid and replaces `out` with an empty list.
  std::vector<std::string> texts;
  for (const Json::Value& element : v) {
    if (!element.isString())
      return false;
    texts.push_back(element.asString());
  }
  *out = std::move(texts);
  return true;
}

// The user name is left out of the test because it may be empty. A timestamp of 0 passes; -1 does
// not.
bool IsCompleteJoinAuth(const AgentJoinAuth& auth) {
  return !auth.channel.empty() && !auth.userid.empty() && !auth.appid.empty() &&
         !auth.nonce.empty() && !auth.token.empty() && auth.timestamp >= 0;
}

// Nests the two halves under "auth" and "config". Every config member is written even when it
// holds its default, so a member added to AgentJoinConfig also needs a line here to reach the
// receiver.
std::string BuildJoinInfoBody(const AgentJoinInfo& info) {
  const AgentJoinAuth& a = info.auth;
  const AgentJoinConfig& c = info.config;
  Json::Value auth(Json::objectValue);
  auth["channel"] = a.channel;
  auth["userid"] = a.userid;
  auth["username"] = a.username;
  auth["appid"] = a.appid;
  auth["nonce"] = a.nonce;
  auth["token"] = a.token;
  // The cast selects jsoncpp's 64-bit constructor whichever built-in type int64_t stands for.
  auth["timestamp"] = static_cast<Json::Int64>(a.timestamp);
  // An empty list is omitted, not sent as []. The reader then returns false and keeps its own
  // list, whereas [] would replace that list with an empty one.
  if (!a.gslb.empty())
    auth["gslb"] = TextArray(a.gslb);
  if (!a.agent.empty())
    auth["agent"] = TextArray(a.agent);
  Json::Value config(Json::objectValue);
  config["channelProfile"] = c.channel_profile;
  config["clientRole"] = c.client_role;
  config["audioonly"] = c.audio_only;
  config["videoonly"] = c.video_only;
  config["publishmode"] = c.publish_mode;
  config["recordingmode"] = c.recording_mode;
  config["videoformat"] = c.video_format;
  config["audioformat"] = c.audio_format;
  config["cameraprofile"] = c.camera_profile;
  config["screenprofile"] = c.screen_profile;
  config["pubcameratrack"] = c.pub_camera_track;
  config["pubscreentrack"] = c.pub_screen_track;
  config["pubaudio"] = c.pub_audio;
  config["dualstream"] = c.dual_stream;
  config["enableCameraExternalSource"] = c.enable_camera_external_source;
  config["enableScreenExternalSource"] = c.enable_screen_external_source;
  config["enableAudioExternalSource"] = c.enable_audio_external_source;
  config["cameraExternalRenderMode"] = c.camera_external_render_mode;
  config["screenExternalRenderMode"] = c.screen_external_render_mode;
  config["externalAudioSamplerate"] = c.external_audio_samplerate;
  config["externalAudioChannels"] = c.external_audio_channels;
  config["externalVolume"] = c.external_volume;
  Json::Value body(Json::objectValue);
  body["auth"] = auth;
  body["config"] = config;
  return WriteLibraryBody(body);
}

std::string BuildPublishInfoBody(const AgentPublishInfo& info) {
  Json::Value body(Json::objectValue);
  body["cameraprofile"] = info.camera_profile;
  body["screenprofile"] = info.screen_profile;
  body["pubcameratrack"] = info.pub_camera_track;
  body["pubscreentrack"] = info.pub_screen_track;
  body["pubaudio"] = info.pub_audio;
  body["dualstream"] = info.dual_stream;
  return WriteLibraryBody(body);
}

// Exactly one image source is described: a non-empty URL wins and suppresses the buffer members
// even if they are set.
std::string BuildWatermarkInfoBody(const AgentWatermarkInfo& info) {
  Json::Value body(Json::objectValue);
  body["sourceType"] = info.source_type;
  if (!info.image_url.empty()) {
    body["imageUrl"] = info.image_url;
  } else {
    body["imageData"] = static_cast<Json::Int64>(info.image_data);
    body["imageLength"] = info.image_length;
  }
  Json::Value options(Json::objectValue);
  options["alpha"] = info.alpha;
  options["normalized"] = info.normalized;
  // The dots are part of the key, not a path into nested objects. These four are fixed at zero;
  // the caller's rectangle goes into the "l." keys below.
  for (const char* key : {"p.x", "p.y", "p.w", "p.h"})
    options[key] = 0.0;
  options["l.x"] = info.x;
  options["l.y"] = info.y;
  options["l.w"] = info.w;
  options["l.h"] = info.h;
  body["options"] = options;
  return WriteLibraryBody(body);
}

std::string BuildExternalVideoSourceBody(int source_type, bool enable, int render_mode) {
  Json::Value body(Json::objectValue);
  body["sourcetype"] = source_type;
  body["enable"] = enable;
  body["rendermode"] = render_mode;
  return WriteLibraryBody(body);
}

// The format is written even when `enable` is false, so the body has the same three members in
// both cases.
std::string BuildExternalAudioSourceBody(bool enable, uint32_t sample_rate,
                                         uint32_t channels) {
  Json::Value body(Json::objectValue);
  body["enable"] = enable;
  body["sampleRate"] = sample_rate;
  body["channels"] = channels;
  return WriteLibraryBody(body);
}

std::string BuildExternalAudioVolumeBody(int volume) {
  Json::Value body(Json::objectValue);
  body["volume"] = volume;
  return WriteLibraryBody(body);
}

// The index is the value of the command key itself; most later player commands carry it in a
// separate "index" member.
std::string BuildMediaPlayerCreateBody(int index) {
  Json::Value body(Json::objectValue);
  body["mediaPlayerCreate"] = index;
  return WriteLibraryBody(body);
}

std::string BuildMediaPlayerDestroyBody(int index) {
  Json::Value body(Json::objectValue);
  body["mediaPlayerDestroy"] = index;
  return WriteLibraryBody(body);
}

std::string BuildMediaPlayerLoadResBody(const std::string& resource, int index) {
  Json::Value body(Json::objectValue);
  body["mediaPlayerLoadRes"] = resource;
  body["index"] = index;
  return WriteLibraryBody(body);
}

// Start is the fallback, so any command without a case here yields a "mediaPlayerStart" body. A
// new control command needs its own case.
std::string BuildMediaPlayerControlBody(uint16_t cmd, int index) {
  const char* key = "mediaPlayerStart";
  switch (cmd) {
    case AGENT_CMD_MEDIA_PLAYER_STOP:
      key = "mediaPlayerStop";
      break;
    case AGENT_CMD_MEDIA_PLAYER_PAUSE:
      key = "mediaPlayerPause";
      break;
    case AGENT_CMD_MEDIA_PLAYER_RESUME:
      key = "mediaPlayerResume";
      break;
    default:
      break;
  }
  Json::Value body(Json::objectValue);
  body[key] = 0;
  body["index"] = index;
  return WriteLibraryBody(body);
}

// The command key holds a constant 0 and the target is in "position", which keeps all 64 bits.
std::string BuildMediaPlayerSeekBody(int index, uint64_t position) {
  Json::Value body(Json::objectValue);
  body["mediaPlayerSeek"] = 0;
  body["index"] = index;
  body["position"] = static_cast<Json::UInt64>(position);
  return WriteLibraryBody(body);
}

// No single key names this command; the three settings have their own keys and are all written,
// also when `enable` is false.
std::string BuildMediaPlayerSetVideoSourceBody(int index, bool enable, int source_type,
                                               int render_mode) {
  Json::Value body(Json::objectValue);
  body["index"] = index;
  body["mediaPlayerEnableVideoSource"] = enable;
  body["mediaPlayerVideoSourceType"] = source_type;
  body["mediaPlayerRenderMode"] = render_mode;
  return WriteLibraryBody(body);
}

std::string BuildMediaPlayerEnableAudioSourceBody(int index, bool enable) {
  Json::Value body(Json::objectValue);
  body["index"] = index;
  body["mediaPlayerEnableAudioSource"] = enable;
  return WriteLibraryBody(body);
}

std::string BuildMediaPlayerSetVolumeBody(int index, int volume) {
  Json::Value body(Json::objectValue);
  body["index"] = index;
  body["mediaPlayerSetVolume"] = volume;
  return WriteLibraryBody(body);
}

// An empty list gives an empty object, still valid for ParseAgentBody, so the receiver sees the
// member as missing.
std::string BuildSubscribeUidsBody(const std::vector<std::string>& user_ids) {
  Json::Value body(Json::objectValue);
  if (!user_ids.empty())
    body["userids"] = TextArray(user_ids);
  return WriteLibraryBody(body);
}

std::string BuildClearWatermarkBody(int source_type) {
  Json::Value body(Json::objectValue);
  body["sourceType"] = source_type;
  return WriteLibraryBody(body);
}

// Compact one-line texts, unlike the indented library bodies above.
std::string BuildUnpublishBody() { return "{\"unpublish\":0}"; }

// Built by hand and therefore without the newline that Write appends. An integer needs no JSON
// escaping; a text argument would have to go through Json::Value.
std::string BuildAudioProfileBody(int audio_type) {
  return "{\"audiotype\":" + std::to_string(audio_type) + "}";
}

std::string BuildStartAudioMixingBody(const std::string& path, bool local_play,
                                      bool replace_microphone, int cycles) {
  Json::Value body(Json::objectValue);
  body["filepath"] = path;
  body["localplay"] = local_play;
  body["replacemic"] = replace_microphone;
  body["cycles"] = cycles;
  return WriteLibraryBody(body);
}

std::string BuildPlayAudioEffectBody(int sound_id, const std::string& path, int cycles,
                                     bool publish) {
  Json::Value body(Json::objectValue);
  body["soundid"] = sound_id;
  body["filepath"] = path;
  body["cycles"] = cycles;
  body["publish"] = publish;
  return WriteLibraryBody(body);
}

std::string BuildSoundIdBody(int sound_id) {
  Json::Value body(Json::objectValue);
  body["soundid"] = sound_id;
  return WriteLibraryBody(body);
}

std::string BuildPushVideoFrameBody(int source_type) {
  Json::Value body(Json::objectValue);
  body["sourcetype"] = source_type;
  return WriteLibraryBody(body);
}

// The message is written as given, so an explicit empty one stays empty and is not replaced by
// "success" or "failed".
std::string BuildResultBody(int code, const std::string& msg) {
  Json::Value body(Json::objectValue);
  body["code"] = code;
  body["msg"] = msg;
  return WriteServiceBody(body);
}

// Any code other than 0, positive ones included, is reported as "failed".
std::string BuildResultBody(int code) {
  return BuildResultBody(code, code == 0 ? "success" : "failed");
}

std::string BuildPublishResultBody(int code, int published) {
  Json::Value body(Json::objectValue);
  body["code"] = code;
  body["published"] = published;
  return WriteServiceBody(body);
}

// jsoncpp keeps object members sorted by name, so the text has code, messge, track, whatever the
// order of the assignments.
std::string BuildWatermarkResultBody(int code, int track) {
  Json::Value body(Json::objectValue);
  body["code"] = code;
  body["track"] = track;
  body["messge"] = "";
  return WriteServiceBody(body);
}

std::string BuildUserIdBody(const std::string& user_id) {
  Json::Value body(Json::objectValue);
  body["userid"] = user_id;
  return WriteServiceBody(body);
}

std::string BuildMediaPlayerStateBody(int index, int state) {
  Json::Value body(Json::objectValue);
  body["index"] = index;
  body["state"] = state;
  return WriteServiceBody(body);
}

// Both arguments are plain ints with the state first, so swapping them compiles without complaint.
// The same care applies to the event body below.
std::string BuildAudioMixingStateBody(int state, int code) {
  Json::Value body(Json::objectValue);
  body["state"] = state;
  body["code"] = code;
  return WriteServiceBody(body);
}

std::string BuildMediaPlayerEventBody(int index, int event, int code) {
  Json::Value body(Json::objectValue);
  body["index"] = index;
  body["event"] = event;
  body["code"] = code;
  return WriteServiceBody(body);
}

// The value stays an unsigned 64-bit number, to be read back with the uint64_t reader.
std::string BuildMediaPlayerProgressBody(int index, uint64_t progress) {
  Json::Value body(Json::objectValue);
  body["index"] = index;
  body["progress"] = static_cast<Json::UInt64>(progress);
  return WriteServiceBody(body);
}

std::string BuildMediaPlayerDurationBody(int index, uint64_t duration) {
  Json::Value body(Json::objectValue);
  body["index"] = index;
  body["duration"] = static_cast<Json::UInt64>(duration);
  return WriteServiceBody(body);
}

std::string BuildMediaPlayerVideoInfoBody(int index, int width, int height, int fps) {
  Json::Value body(Json::objectValue);
  body["index"] = index;
  body["width"] = width;
  body["height"] = height;
  body["fps"] = fps;
  return WriteServiceBody(body);
}

// Splits off one length-prefixed chunk and treats what follows as the frame. With a chunk of "bob"
// and its NUL followed by "frame", the user id is "bob" and the frame length 5. The frame is
// handed back as a pointer, not copied here, and may be empty. On false none of the outputs is
// written.
bool ParseMediaDataFrame(const uint8_t* payload, uint32_t length, std::string* user_id,
                         const uint8_t** frame, uint32_t* frame_length) {
  ChunkBuffer chunk;
  ChunkBuffer rest;
  if (payload == nullptr || GetChunkBuffers(payload, length, &chunk, 1, &rest) != 1)
    return false;
  // The zero-length test must come first because the others index with length - 1. The first NUL
  // found must also be the last byte, which rules out both an unterminated id and one with a NUL
  // inside. A chunk of just one NUL passes and gives an empty user id.
  if (chunk.length == 0 || chunk.data[chunk.length - 1] != '\0' ||
      std::memchr(chunk.data, '\0', chunk.length) != chunk.data + chunk.length - 1) {
    return false;
  }
  user_id->assign(reinterpret_cast<const char*>(chunk.data), chunk.length - 1);
  *frame = rest.data;
  *frame_length = rest.length;
  return true;
}
