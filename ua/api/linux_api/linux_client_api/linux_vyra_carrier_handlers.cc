// The request handlers of LinuxVyraCarrier, all on "LinuxEngineHandler".
#include <algorithm>
#include <vector>

#include "ua/api/linux_api/linux_client_api/json_member_reader.h"
#include "ua/api/linux_api/linux_client_api/kiv_rtc_linux_engine.h"
#include "ua/api/linux_api/linux_client_api/linux_request_bodies.h"
#include "ua/api/linux_api/linux_client_api/linux_vyra_carrier.h"
#include "ua/provider/modules/provider_result_codes.h"
#include "ua/signal/nexo_agent/nexo_agent_bodies.h"
#include "ua/signal/nexo_agent/nexo_agent_commands.h"
#include "ua/signal/nexo_agent/nexo_agent_packet_message_data.h"
#include "webrtc/rtc_base/logging.h"

namespace {

constexpr char kLogTag[] = "LinuxServer";
constexpr char kLogClass[] = "LinuxVyraCarrier";

// The engine takes at most this many subscribed user ids.
constexpr size_t kMaxSubscribeUserIds = 10;
// Join refused while already in the channel.

#define CARRIER_LOG(sev) RTC_LOG_TAG(sev, kLogTag, kLogClass)

// 0 when the request has a payload; -1 without message data, -2 without
// payload (both logged).
int CheckMessageData(const PacketMessageData* request) {
  // Callers drop the request on either code without sending an answer. Past this check a handler
  // can read request->text() with a length of at least 1.
  if (!request) {
    CARRIER_LOG(LS_ERROR) << "no messageData";
    return -1;
  }
  if (!request->payload || request->length == 0) {
    CARRIER_LOG(LS_ERROR) << "no data";
    return -2;
  }
  return 0;
}

// For the handlers that need the header only.
bool CheckHeader(const PacketMessageData* request, const char* name) {
  // An empty payload passes here: a leave request of length 0 is still carried out, since its
  // handler uses nothing but header.seq.
  if (!request) {
    CARRIER_LOG(LS_ERROR) << name << " no messageData";
    return false;
  }
  return true;
}

}  // namespace

// One member of the media player family: what it reads beyond the index,
// the rule under which it calls the engine, and how it answers a refusal.
struct LinuxVyraCarrier::MediaPlayerRule {
  // Log name of the handler; it begins each log line that HandleMediaPlayerRequest writes for the
  // rule.
  const char* name;
  // JSON key that holds the player index. Create and destroy carry the index under a key named
  // after the command, the others under "index".
  const char* index_member;
  // False keeps the body out of the log, for requests whose members must not be shown there.
  bool log_body;
  // Ends in a space, because "failed" is appended to it directly in the log line.
  const char* failure_text;
  // Command of the answer to a refused request. When apply returns true, HandleMediaPlayerRequest
  // sends nothing itself.
  uint16_t answer_cmd;
  // Reads the remaining members; when none was bad and the rule holds, calls
  // the engine and returns true.
  bool (*apply)(KivRtcLinuxEngine* engine, JsonMemberReader* reader, int index,
                int join_state);
};

// Decides under the lock whether this join may start and talks to the engine after the lock is
// released. An accepted join is not answered here but through SendJoinAck, which the engine is
// given as its callback.
void LinuxVyraCarrier::HandleJoinChannelRequest(const PacketMessageData* request) {
  CARRIER_LOG(LS_INFO) << "HandleJoinChannelRequest";
  if (CheckMessageData(request) < 0) return;
  // The join body is what the auth info is read from, so it is masked before it reaches the log.
  CARRIER_LOG(LS_INFO) << "HandleJoinChannelRequest"
                       << " data: " << MaskedBodyForLog(request->text(), request->length);
  // Copy of the state as it was before this request; the branches below test the copy, so logging
  // and answering happen without the lock.
  int state_before;
  {
    rtc::MutexLock lock(&state_mutex_);
    state_before = join_state_;
    // Test and change share one lock scope, so of two joins at the same time only one can move the
    // state to kJoinRequested. Any other state lets the join through, kLeaving included, which the
    // join then replaces.
    if (state_before != kJoinRequested && state_before != kJoined) {
      // Stored only for an accepted join. With join 5 under way, a join with seq 6 leaves 5 in
      // place and is dropped without an answer, so the pending join keeps its own number.
      request_seqs_[kJoinSeq] = request->header.seq;
      join_state_ = kJoinRequested;
    }
  }
  if (state_before == kJoinRequested) {
    CARRIER_LOG(LS_WARNING) << "join already under way, request dropped";
    return;
  }
  if (state_before == kJoined) {
    // Passed to the engine, the join would be refused and its failure would
    // drop the joined state that still stands: answer this request alone.
    CARRIER_LOG(LS_WARNING) << "join refused, already in the channel";
    SendAnswer(request->header.seq, AGENT_ACK_JOIN_CHANNEL,
               BuildResultBody(kAlreadyInChannel));
    return;
  }
  LinuxAuthInfo auth;
  LinuxJoinConfig config;
  // An unreadable body must not return here: the state is already kJoinRequested, and with no
  // engine call to bring a result, later joins would be dropped as already under way until
  // something else changed the state.
  if (!ReadJoinInfo(request->text(), request->length, &auth, &config))
    CARRIER_LOG(LS_WARNING) << "join body not readable, joining with the defaults";
  // Applied ahead of JoinChannel so that the settings are in place when the join starts.
  engine_->ApplyJoinConfig(config);
  CARRIER_LOG(LS_INFO) << "user_name " << auth.user_name;
  // The carrier hands itself over as the callback's context, so it has to stay alive for as long
  // as the engine may still report the join.
  engine_->JoinChannel(auth, auth.user_name, &LinuxVyraCarrier::SendJoinAck, this);
}

void LinuxVyraCarrier::HandleLeaveChannelRequest(const PacketMessageData* request) {
  CARRIER_LOG(LS_INFO) << "HandleLeaveChannelRequest";
  if (!CheckHeader(request, "HandleLeaveChannelRequest")) return;
  {
    // The state becomes kLeaving whatever it was before, with no test for a channel. Handlers that
    // compare JoinState() with kLeaving refuse their requests from this point on. The lock ends
    // before the engine call, and the sequence number is in place before a result can be reported.
    rtc::MutexLock lock(&state_mutex_);
    request_seqs_[kLeaveSeq] = request->header.seq;
    join_state_ = kLeaving;
  }
  int result = engine_->LeaveChannel();
  // A leave refused at once has no result to come: answer it now.
  if (result != 0) OnLeaveChannelResult(result);
}

void LinuxVyraCarrier::HandleStartRecordRequest(const PacketMessageData* request) {
  HandleRecordRequest(request, true);
}

void LinuxVyraCarrier::HandleStopRecordRequest(const PacketMessageData* request) {
  HandleRecordRequest(request, false);
}

// Common body of start and stop. Once the header check has passed, each path sends exactly one
// answer, with the ack command that fits the direction.
void LinuxVyraCarrier::HandleRecordRequest(const PacketMessageData* request, bool start) {
  const char* name = start ? "HandleStartRecordRequest" : "HandleStopRecordRequest";
  const char* ack_text = start ? "send start recording ack" : "send stop recording ack";
  const uint16_t ack = start ? AGENT_ACK_START_RECORD : AGENT_ACK_STOP_RECORD;
  CARRIER_LOG(LS_INFO) << name;
  if (!CheckHeader(request, name)) return;
  if (!JoiningOrJoined()) {
    CARRIER_LOG(LS_INFO) << ack_text << " " << "failed";
    // Refused without asking the engine; the text "failed" goes with the -1, while an engine
    // result below is sent as a bare code.
    SendAnswer(request->header.seq, ack, BuildResultBody(-1, "failed"));
    return;
  }
  int result = start ? engine_->StartRecording() : engine_->StopRecording();
  if (result == 0)
    CARRIER_LOG(LS_INFO) << ack_text;
  else
    CARRIER_LOG(LS_INFO) << ack_text << " failed, result " << result;
  SendAnswer(request->header.seq, ack, BuildResultBody(result));
}

// Answers from here are refusals only: -1 for the wrong channel state, -2 for a body that cannot
// be read. A request that reaches the engine gets no answer in this method.
void LinuxVyraCarrier::HandlePublishRequest(const PacketMessageData* request) {
  CARRIER_LOG(LS_INFO) << "HandlePublishRequest";
  if (CheckMessageData(request) < 0) return;
  CARRIER_LOG(LS_INFO) << "HandlePublishRequest data: " << request->text();
  // Tested before the body is parsed, so an unreadable body outside the channel is answered with
  // -1, not -2.
  if (!JoiningOrJoined()) {
    CARRIER_LOG(LS_INFO) << "send publish ack " << "failed";
    SendAnswer(request->header.seq, AGENT_ACK_PUBLISH, BuildPublishResultBody(-1, 0));
    return;
  }
  LinuxPublishConfig config;
  if (!ReadPublishInfo(request->text(), request->length, &config)) {
    CARRIER_LOG(LS_INFO) << "send publish ack, parse publish failed.";
    SendAnswer(request->header.seq, AGENT_ACK_PUBLISH, BuildPublishResultBody(-2, 0));
    return;
  }
  // The configuration has to be set first, because the Publish call carries none of it.
  engine_->SetPublishConfig(config);
  engine_->Publish(nullptr, nullptr);
}

void LinuxVyraCarrier::HandleUnpublishRequest(const PacketMessageData* request) {
  CARRIER_LOG(LS_INFO) << "HandleUnpublishRequest";
  // The body is not read, yet a payload is required: an unpublish request with length 0 ends here
  // and never reaches the engine.
  if (CheckMessageData(request) < 0) return;
  engine_->Unpublish();
}

void LinuxVyraCarrier::HandleVideoExternalRequest(const PacketMessageData* request) {
  CARRIER_LOG(LS_INFO) << "HandleVideoExternalRequest";
  if (CheckMessageData(request) < 0) return;
  CARRIER_LOG(LS_INFO) << "HandleVideoExternalRequest data: " << request->text();
  // Preset so that each argument has a defined value whichever members the reader fills in.
  int source_type = 2;
  bool enable = false;
  int render_mode = 2;
  // Only kLeaving is refused, so the source can also be set up before a join. The state is tested
  // first; while leaving, the body is not parsed at all. Both causes give the same -1 answer, and
  // only success goes unanswered here.
  if (JoinState() == kLeaving ||
      !ReadExternalVideoSourceInfo(request->text(), request->length, &source_type, &enable,
                                   &render_mode)) {
    CARRIER_LOG(LS_INFO) << "send video external enable ack " << "failed";
    SendAnswer(request->header.seq, AGENT_ACK_SET_EXTERNAL_VIDEO_SOURCE,
               BuildResultBody(-1, "failed"));
    return;
  }
  // The argument order differs from that of the reader: enable comes first, then a fixed false,
  // then the source type and the render mode. The neighbouring int and bool arguments convert
  // silently, so a swap would still compile.
  engine_->SetExternalVideoSource(enable, false, source_type, render_mode);
}

void LinuxVyraCarrier::HandleAudioExternalRequest(const PacketMessageData* request) {
  CARRIER_LOG(LS_INFO) << "HandleAudioExternalRequest";
  if (CheckMessageData(request) < 0) return;
  CARRIER_LOG(LS_INFO) << "HandleAudioExternalRequest data: " << request->text();
  bool enable = false;
  unsigned sample_rate = 0;
  unsigned channels = 0;
  // Same rule as for the external video source: accepted before a join, refused with -1 while
  // leaving or when the body cannot be read.
  if (JoinState() == kLeaving ||
      !ReadExternalAudioSourceInfo(request->text(), request->length, &enable, &sample_rate,
                                   &channels)) {
    CARRIER_LOG(LS_INFO) << "send audio external enable ack " << "failed";
    SendAnswer(request->header.seq, AGENT_ACK_SET_EXTERNAL_AUDIO_SOURCE,
               BuildResultBody(-1, "failed"));
    return;
  }
  engine_->SetExternalAudioSource(enable, sample_rate, channels);
}

void LinuxVyraCarrier::HandleSetAudioExternalVolumeRequest(const PacketMessageData* request) {
  CARRIER_LOG(LS_INFO) << "HandleSetAudioExternalVolumeRequest";
  if (CheckMessageData(request) < 0) return;
  CARRIER_LOG(LS_INFO) << "HandleSetAudioExternalVolumeRequest data: " << request->text();
  int volume = 100;
  // On refusal the engine keeps the volume it had, since SetExternalAudioVolume is reached only
  // with a body that was read.
  if (JoinState() == kLeaving || !ReadVolume(request->text(), request->length, &volume)) {
    CARRIER_LOG(LS_INFO) << "send audio external set volume ack " << "failed";
    SendAnswer(request->header.seq, AGENT_ACK_SET_EXTERNAL_AUDIO_VOLUME,
               BuildResultBody(-1, "failed"));
    return;
  }
  engine_->SetExternalAudioVolume(volume);
}

// Neither a call nor its outcome is answered, and a normal call writes no log line here. The
// request names just the source type; the frame itself is not in the arguments, the engine fetches
// it in ConsumeExternalVideoFrame.
void LinuxVyraCarrier::HandlePushVideoData(const PacketMessageData* request) {
  if (!request) {
    CARRIER_LOG(LS_ERROR) << "HandlePushVideoData" << " no messageData";
    return;
  }
  // Same tests as CheckMessageData, written out so that the log line names this handler.
  if (!request->payload || request->length == 0) {
    CARRIER_LOG(LS_ERROR) << "HandlePushVideoData" << " no data";
    return;
  }
  if (!JoiningOrJoined()) return;
  int source_type = 2;
  // Without a source type it is unknown which frame is meant, so nothing is consumed rather than
  // falling back to the preset 2.
  if (!ReadSourceType(request->text(), request->length, &source_type)) {
    CARRIER_LOG(LS_ERROR) << "HandlePushVideoData" << " body not readable, frame left queued";
    return;
  }
  engine_->ConsumeExternalVideoFrame(source_type);
}

// The request is not looked at, so a null one works too: the call is merely the signal to consume
// one audio frame.
void LinuxVyraCarrier::HandlePushAudioData(const PacketMessageData* /*request*/) {
  if (!JoiningOrJoined()) return;
  engine_->ConsumeExternalAudioFrame();
}

void LinuxVyraCarrier::HandleSetAudioSubUserids(const PacketMessageData* request) {
  HandleSubscribeUserIds(request, "HandleSetAudioSubUserids", false);
}

void LinuxVyraCarrier::HandleSetVideoSubUserids(const PacketMessageData* request) {
  HandleSubscribeUserIds(request, "HandleSetVideoSubUserids", true);
}

// Common body of the audio and video subscription lists. It sends no answer on any path, so a
// client cannot learn from here that its list was dropped or shortened.
void LinuxVyraCarrier::HandleSubscribeUserIds(const PacketMessageData* request,
                                              const char* name, bool video) {
  // Comes before the first log line, so a request outside the channel leaves no trace in the log.
  if (!JoiningOrJoined()) return;
  CARRIER_LOG(LS_INFO) << name;
  if (CheckMessageData(request) < 0) return;
  CARRIER_LOG(LS_INFO) << name << " data: " << request->text();
  std::vector<std::string> user_ids;
  // Returning here leaves the engine's present subscription as it is; an empty list that could be
  // read does go on, with count 0.
  if (!ReadUserIds(request->text(), request->length, &user_ids)) {
    CARRIER_LOG(LS_ERROR) << name << " body not readable";
    return;
  }
  // This only warns; the cut itself is made by std::min below. With 12 ids the warning is logged,
  // count becomes 10 and the last two ids are ignored.
  if (user_ids.size() > kMaxSubscribeUserIds) {
    CARRIER_LOG(LS_WARNING) << name << " " << user_ids.size() << " user ids, the first "
                            << kMaxSubscribeUserIds << " taken";
  }
  // Sized by the limit and left unset beyond count, so it must be read only together with count.
  const char* ids[kMaxSubscribeUserIds];
  const int count = static_cast<int>(std::min(user_ids.size(), kMaxSubscribeUserIds));
  // The pointers refer to the strings in user_ids and are valid only until this method returns;
  // the vector must not change between here and the engine call.
  for (int i = 0; i < count; ++i) ids[i] = user_ids[i].c_str();
  if (video)
    engine_->SetSubscribeVideoUids(ids, count);
  else
    engine_->SetSubscribeAudioUids(ids, count);
}

void LinuxVyraCarrier::HandleAddWatermarkRequest(const PacketMessageData* request) {
  CARRIER_LOG(LS_INFO) << "HandleAddWatermarkRequest";
  if (CheckMessageData(request) < 0) return;
  CARRIER_LOG(LS_INFO) << "HandleAddWatermarkRequest data: " << request->text();
  WatermarkRequest watermark;
  // An unreadable body ends without an answer, unlike a request that comes while leaving, which is
  // answered with -1.
  if (!ReadWatermarkInfo(request->text(), request->length, &watermark)) return;
  // Stays -1 when the state is kLeaving and the engine is not asked.
  int result = -1;
  if (JoinState() != kLeaving) {
    // by_url selects the overload: the image is named by its URL, or passed as raw data together
    // with its length.
    result = watermark.by_url
                 ? engine_->AddVideoWatermark(watermark.source_type, watermark.image_url,
                                              watermark.options)
                 : engine_->AddVideoWatermark(watermark.source_type, watermark.image_data,
                                              watermark.image_length, watermark.options);
  }
  CARRIER_LOG(LS_INFO) << "send add watermark ack " << result;
  // The source type is sent back with the result, so the client can tell which source the answer
  // is about.
  SendAnswer(request->header.seq, AGENT_ACK_ADD_WATERMARK,
             BuildWatermarkResultBody(result, watermark.source_type));
}

void LinuxVyraCarrier::HanldeClearWatermarkRequest(const PacketMessageData* request) {
  CARRIER_LOG(LS_INFO) << "HanldeClearWatermarkRequest";
  if (CheckMessageData(request) < 0) return;
  CARRIER_LOG(LS_INFO) << "HanldeClearWatermarkRequest data: " << request->text();
  int source_type = 0;
  if (!ReadWatermarkSourceType(request->text(), request->length, &source_type)) return;
  int result = -1;
  // Clearing follows the rule of adding: allowed before a join, and while leaving answered with
  // the preset -1.
  if (JoinState() != kLeaving) result = engine_->ClearVideoWatermark(source_type);
  CARRIER_LOG(LS_INFO) << "send clear watermark ack " << result;
  SendAnswer(request->header.seq, AGENT_ACK_CLEAR_WATERMARK, BuildWatermarkResultBody(result, source_type));
}

// The join state is not consulted, so the profile can be set at any time. A body that is no JSON
// object is dropped silently, while a bad or missing member is answered.
void LinuxVyraCarrier::HandleSetAudioProfileRequest(const PacketMessageData* request) {
  CARRIER_LOG(LS_INFO) << "HandleSetAudioProfileRequest";
  if (CheckMessageData(request) < 0) return;
  CARRIER_LOG(LS_INFO) << "HandleSetAudioProfileRequest data: " << request->text();
  Json::Value body;
  if (!ParseJsonObject(request->text(), request->length, &body)) return;
  JsonMemberReader reader(body);
  int audio_type = 0;
  reader.Read("audiotype", &audio_type);
  // Has() is needed because a missing member leaves audio_type at 0, which looks like a sent 0.
  // {"audiotype":0} goes on to the engine, {} is refused with -1, and a value of the wrong type is
  // caught by failed().
  if (!reader.Has("audiotype") || reader.failed()) {
    CARRIER_LOG(LS_ERROR) << "HandleSetAudioProfileRequest no usable audiotype";
    SendAnswer(request->header.seq, AGENT_ACK_SET_AUDIO_PROFILE, BuildResultBody(-1, "failed"));
    return;
  }
  int result = engine_->SetAudioProfile(audio_type);
  SendAnswer(request->header.seq, AGENT_ACK_SET_AUDIO_PROFILE,
             BuildResultBody(result, result == 0 ? "" : "failed"));
}

// Frame for all media player requests: it checks and parses the body, reads the index and leaves
// the rest to rule.apply. Only a refusal is answered here; a body that is no JSON object is
// dropped without one.
void LinuxVyraCarrier::HandleMediaPlayerRequest(const PacketMessageData* request,
                                                const MediaPlayerRule& rule) {
  CARRIER_LOG(LS_INFO) << rule.name;
  if (CheckMessageData(request) < 0) return;
  if (rule.log_body) CARRIER_LOG(LS_INFO) << rule.name << " data: " << request->text();
  Json::Value body;
  if (!ParseJsonObject(request->text(), request->length, &body)) return;
  JsonMemberReader reader(body);
  // Marks a missing index: the rules refuse values below 0, so a body without the member never
  // reaches a player.
  int index = -1;
  reader.Read(rule.index_member, &index);
  // The rule gets the join state as a value read just before the call; a later change is not seen
  // by it. False covers a wrong type, a missing or negative value and, for some rules, leaving.
  if (!rule.apply(engine_, &reader, index, JoinState())) {
    // Only a wrong type has a member to name; the other refusals log just the failure text.
    if (reader.failed())
      CARRIER_LOG(LS_ERROR) << rule.name << " member of wrong type: " << reader.failed_member();
    CARRIER_LOG(LS_INFO) << rule.failure_text << "failed";
    // The first value is the player index, not an error code. {"index":3} sent to set the volume
    // is refused for the missing volume and answered with 3 and "failed"; without an index it is
    // -1.
    SendAnswer(request->header.seq, rule.answer_cmd, BuildResultBody(index, "failed"));
  }
}

void LinuxVyraCarrier::HandleMediaPlayerCreateRequest(const PacketMessageData* request) {
  // Built once and shared by later calls. apply is a plain function pointer, so the lambda must
  // not capture anything; what it needs has to come through its parameters.
  static const MediaPlayerRule kRule = {
      "HandleMediaPlayerCreateRequest", "mediaPlayerCreate", true, "media player create ",
      AGENT_ACK_MEDIA_PLAYER_CREATE,
      [](KivRtcLinuxEngine* engine, JsonMemberReader* reader, int index, int) {
        if (reader->failed() || index < 0) return false;
        engine->MediaPlayerCreate(index);
        return true;
      }};
  HandleMediaPlayerRequest(request, kRule);
}

void LinuxVyraCarrier::HandleMediaPlayerDestroyRequest(const PacketMessageData* request) {
  // Here the index is the value of "mediaPlayerDestroy": {"mediaPlayerDestroy":2} destroys player
  // 2, and a body with "index" alone is refused.
  static const MediaPlayerRule kRule = {
      "HandleMediaPlayerDestroyRequest", "mediaPlayerDestroy", true, "media player destroy ",
      AGENT_ACK_MEDIA_PLAYER_DESTROY,
      [](KivRtcLinuxEngine* engine, JsonMemberReader* reader, int index, int) {
        if (reader->failed() || index < 0) return false;
        engine->MediaPlayerDestroy(index);
        return true;
      }};
  HandleMediaPlayerRequest(request, kRule);
}

void LinuxVyraCarrier::HandleMediaPlayerLoadResRequest(const PacketMessageData* request) {
  // The resource URL may carry credentials: the body is not logged.
  static const MediaPlayerRule kRule = {
      "HandleMediaPlayerLoadResRequest", "index", false, "media player load res ",
      AGENT_ACK_MEDIA_PLAYER_LOAD_RES,
      [](KivRtcLinuxEngine* engine, JsonMemberReader* reader, int index, int) {
        std::string url;
        reader->Read("mediaPlayerLoadRes", &url);
        // The test has to follow the last Read, because failed() then covers the index and the URL
        // alike. A URL of the wrong type is refused; a missing one leaves url empty and still goes
        // to the engine.
        if (reader->failed() || index < 0) return false;
        engine->MediaPlayerLoadResource(index, url);
        return true;
      }};
  HandleMediaPlayerRequest(request, kRule);
}

void LinuxVyraCarrier::HandleMediaPlayerStartRequest(const PacketMessageData* request) {
  static const MediaPlayerRule kRule = {
      "HandleMediaPlayerStartRequest", "index", true, "media player start ",
      AGENT_ACK_MEDIA_PLAYER_START,
      [](KivRtcLinuxEngine* engine, JsonMemberReader* reader, int index, int) {
        if (reader->failed() || index < 0) return false;
        engine->MediaPlayerStart(index);
        return true;
      }};
  HandleMediaPlayerRequest(request, kRule);
}

void LinuxVyraCarrier::HandleMediaPlayerStopRequest(const PacketMessageData* request) {
  // Stop, pause, resume and seek share one answer command, while start has its own; a client tells
  // their refusals apart by the request's sequence number.
  static const MediaPlayerRule kRule = {
      "HandleMediaPlayerStopRequest", "index", true, "media player stop ",
      AGENT_ACK_MEDIA_PLAYER_CONTROL,
      [](KivRtcLinuxEngine* engine, JsonMemberReader* reader, int index, int) {
        if (reader->failed() || index < 0) return false;
        engine->MediaPlayerStop(index);
        return true;
      }};
  HandleMediaPlayerRequest(request, kRule);
}

void LinuxVyraCarrier::HandleMediaPlayerPauseRequest(const PacketMessageData* request) {
  static const MediaPlayerRule kRule = {
      "HandleMediaPlayerPauseRequest", "index", true, "media player pause ",
      AGENT_ACK_MEDIA_PLAYER_CONTROL,
      [](KivRtcLinuxEngine* engine, JsonMemberReader* reader, int index, int) {
        if (reader->failed() || index < 0) return false;
        engine->MediaPlayerPause(index);
        return true;
      }};
  HandleMediaPlayerRequest(request, kRule);
}

void LinuxVyraCarrier::HandleMediaPlayerResumeRequest(const PacketMessageData* request) {
  static const MediaPlayerRule kRule = {
      "HandleMediaPlayerResumeRequest", "index", true, "media player resume ",
      AGENT_ACK_MEDIA_PLAYER_CONTROL,
      [](KivRtcLinuxEngine* engine, JsonMemberReader* reader, int index, int) {
        if (reader->failed() || index < 0) return false;
        engine->MediaPlayerResume(index);
        return true;
      }};
  HandleMediaPlayerRequest(request, kRule);
}

void LinuxVyraCarrier::HandleMediaPlayerSeekRequest(const PacketMessageData* request) {
  static const MediaPlayerRule kRule = {
      "HandleMediaPlayerSeekRequest", "index", true, "media player seek ",
      AGENT_ACK_MEDIA_PLAYER_CONTROL,
      [](KivRtcLinuxEngine* engine, JsonMemberReader* reader, int index, int) {
        // The position is unsigned and has no negative value to mark it missing, so it is not
        // tested below. A body without "position" passes this rule, and the engine receives
        // UINT64_MAX.
        uint64_t position = UINT64_MAX;
        reader->Read("position", &position);
        if (reader->failed() || index < 0) return false;
        engine->MediaPlayerSeek(index, position);
        return true;
      }};
  HandleMediaPlayerRequest(request, kRule);
}

void LinuxVyraCarrier::HandleMediaPlayerSetVideoSourceRequest(
    const PacketMessageData* request) {
  static const MediaPlayerRule kRule = {
      "HandleMediaPlayerSetVideoSourceRequest", "index", true,
      "media player set video source ", AGENT_ACK_MEDIA_PLAYER_SET_VIDEO_SOURCE,
      [](KivRtcLinuxEngine* engine, JsonMemberReader* reader, int index, int join_state) {
        // The two -1 presets make their members mandatory, whereas a missing enable flag simply
        // means false. {"index":0,"mediaPlayerVideoSourceType":1} is refused, since render_mode
        // stays -1.
        bool enable = false;
        int source_type = -1;
        int render_mode = -1;
        reader->Read("mediaPlayerEnableVideoSource", &enable);
        reader->Read("mediaPlayerVideoSourceType", &source_type);
        reader->Read("mediaPlayerRenderMode", &render_mode);
        if (reader->failed() || index < 0 || source_type < 0 || render_mode < 0 ||
            join_state == kLeaving)
          return false;
        engine->MediaPlayerSetVideoSource(index, enable, source_type, render_mode);
        return true;
      }};
  HandleMediaPlayerRequest(request, kRule);
}

void LinuxVyraCarrier::HandleMediaPlayerEnableAudioSourceRequest(
    const PacketMessageData* request) {
  static const MediaPlayerRule kRule = {
      "HandleMediaPlayerEnableAudioSourceRequest", "index", true,
      "media player enable audio source ", AGENT_ACK_MEDIA_PLAYER_ENABLE_AUDIO_SOURCE,
      [](KivRtcLinuxEngine* engine, JsonMemberReader* reader, int index, int join_state) {
        // The flag is optional: a body with just an index turns the audio source off.
        bool enable = false;
        reader->Read("mediaPlayerEnableAudioSource", &enable);
        // Unlike starting or stopping a player, this is refused while leaving, as is setting its
        // video source.
        if (reader->failed() || index < 0 || join_state == kLeaving) return false;
        engine->MediaPlayerEnableAudioSource(index, enable);
        return true;
      }};
  HandleMediaPlayerRequest(request, kRule);
}

void LinuxVyraCarrier::HandleMediaPlayerSetVolumeRequest(const PacketMessageData* request) {
  static const MediaPlayerRule kRule = {
      "HandleMediaPlayerSetVolumeRequest", "index", true, "media player set volume ",
      AGENT_ACK_MEDIA_PLAYER_SET_VOLUME,
      [](KivRtcLinuxEngine* engine, JsonMemberReader* reader, int index, int) {
        // A missing volume stays negative and is refused, so it cannot be taken for a request to
        // mute; an explicit 0 is accepted.
        int volume = -1;
        reader->Read("mediaPlayerSetVolume", &volume);
        if (reader->failed() || index < 0 || volume < 0) return false;
        engine->MediaPlayerSetVolume(index, volume);
        return true;
      }};
  HandleMediaPlayerRequest(request, kRule);
}

// The four audio mixing commands, answered with the SDK core's result. A
// missing member keeps its default: the SDK core refuses what is unusable
// (cycles 0, an unknown sound id, a path that is no WAV file).
void LinuxVyraCarrier::HandleAudioMixingRequest(const PacketMessageData* request) {
  CARRIER_LOG(LS_INFO) << "HandleAudioMixingRequest";
  if (CheckMessageData(request) < 0) return;
  Json::Value body;
  if (!ParseJsonObject(request->text(), request->length, &body)) return;
  JsonMemberReader reader(body);
  std::string path;
  bool local_play = false, replace_microphone = false, publish = true;
  int cycles = 1, sound_id = -1;
  // All six members are read whichever command came, so a wrong type is refused even in a member
  // the command does not use: a stop with "cycles":"x" is answered with -1 and stops nothing.
  reader.Read("filepath", &path);
  reader.Read("localplay", &local_play);
  reader.Read("replacemic", &replace_microphone);
  reader.Read("publish", &publish);
  reader.Read("cycles", &cycles);
  reader.Read("soundid", &sound_id);
  // Stays empty when a member had the wrong type, as no operation was chosen then.
  const char* operation = "";
  int result = -1;
  if (reader.failed()) {
    CARRIER_LOG(LS_ERROR) << "HandleAudioMixingRequest member of wrong type: "
                          << reader.failed_member();
  } else if (request->header.cmd == AGENT_CMD_START_AUDIO_MIXING) {
    operation = "StartAudioMixing";
    result = engine_->StartAudioMixing(path, local_play, replace_microphone, cycles);
  } else if (request->header.cmd == AGENT_CMD_STOP_AUDIO_MIXING) {
    operation = "StopAudioMixing";
    result = engine_->StopAudioMixing();
  } else if (request->header.cmd == AGENT_CMD_PLAY_AUDIO_EFFECT) {
    operation = "PlayAudioEffect";
    result = engine_->PlayAudioEffect(sound_id, path, cycles, publish);
  } else {
    // Reached by every command code not tested above, not just by the effect stop. A further
    // command routed to this handler needs its own branch before this one.
    operation = "StopAudioEffect";
    result = engine_->StopAudioEffect(sound_id);
  }
  CARRIER_LOG(LS_INFO) << "HandleAudioMixingRequest " << operation << ", ret: " << result;
  // Sent for success as well as failure. The four commands share one answer command, and the
  // operation text says which of them the result belongs to.
  SendAnswer(request->header.seq, AGENT_ACK_AUDIO_MIXING, BuildResultBody(result, operation));
}
