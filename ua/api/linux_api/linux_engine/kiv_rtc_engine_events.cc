// Event dispatch: packets and connection events from the IPC network thread
// are copied, posted to "RecordingCallback" and handled there, one at a time.
#include <json/json.h>
#include <stdio.h>

#include "ua/api/linux_api/linux_engine/kiv_rtc_engine_impl.h"
#include "ua/api/linux_api/linux_engine/kiv_rtc_media_player_impl.h"
#include "ua/api/linux_api/linux_engine/service_launcher.h"
#include "ua/signal/nexo_agent/nexo_agent_bodies.h"
#include "ua/signal/nexo_agent/nexo_agent_commands.h"
#include "ua/signal/nexo_agent/nexo_agent_packet_message_data.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/thread.h"

namespace {

enum EngineMessage : uint32_t {
  kMsgJoinResult = 0,
  kMsgLeaveResult = 1,
  kMsgRemoteOnline = 2,
  kMsgRemoteOffline = 3,
  kMsgPublishChange = 4,
  kMsgAudioData = 5,
  kMsgVideoData = 6,
  kMsgWatermarkAdd = 7,
  kMsgWatermarkClear = 8,
  kMsgPlayerState = 9,
  kMsgPlayerEvent = 10,
  kMsgPlayerProgress = 11,
  kMsgPlayerDuration = 12,
  kMsgPlayerVideoInfo = 13,
  kMsgConnected = 14,
  kMsgDisconnected = 15,
  kMsgTimedOut = 16,
  kMsgSocketError = 17,
  kMsgWarning = 18,
  kMsgServiceNotice = 19,
  kMsgLeaveTimedOut = 20,
  kMsgAudioMixingState = 21,
};

// Which leave a leave's time-out belongs to.
struct LeaveNumberData : public rtc::MessageData {
  explicit LeaveNumberData(uint32_t number) : number(number) {}
  const uint32_t number;
};

bool IsMediaMessage(uint32_t message) {
  return message == kMsgAudioData || message == kMsgVideoData;
}

constexpr int32_t kDisconnectedCode = 0x1050203;

// The engine's result codes carry their module family in the top byte
// (0x0102020C, 0x01050201 ...); a signalling server's own codes (401,
// 40301 ...) come below it.
bool IsEngineResultCode(int32_t code) { return code >= 0x01000000; }

struct PacketRoute {
  uint16_t cmd;
  EngineMessage message;
  const char* log_text;  // null: not logged
};

constexpr PacketRoute kRoutes[] = {
    {AGENT_ACK_JOIN_CHANNEL, kMsgJoinResult, "OnReceiveJoinAck"},
    {AGENT_ACK_LEAVE_CHANNEL, kMsgLeaveResult, "OnReceiveLeaveAck"},
    {AGENT_ACK_PUBLISH, kMsgPublishChange, "OnPublishNotifyChangeMsg"},
    {AGENT_ACK_ADD_WATERMARK, kMsgWatermarkAdd, "OnAddVideoWatermarkMsg"},
    {AGENT_ACK_CLEAR_WATERMARK, kMsgWatermarkClear, "OnClearVideoWatermarkMsg"},
    {AGENT_NOTIFY_REMOTE_USER_ONLINE, kMsgRemoteOnline, "OnRemoteOnlineMsg"},
    {AGENT_NOTIFY_REMOTE_USER_OFFLINE, kMsgRemoteOffline, "OnRemoteOfflineMsg"},
    {AGENT_NOTIFY_WARNING, kMsgWarning, "OnWarningMsg"},
    {AGENT_NOTIFY_AUDIO_MIXING_STATE, kMsgAudioMixingState, "OnAudioMixingStateMsg"},
    {AGENT_NOTIFY_MEDIA_PLAYER_STATE, kMsgPlayerState, "OnMediaPlayerStateChange"},
    {AGENT_NOTIFY_MEDIA_PLAYER_EVENT, kMsgPlayerEvent, "OnMediaPlayerEventNotify"},
    {AGENT_NOTIFY_MEDIA_PLAYER_PROGRESS, kMsgPlayerProgress, nullptr},
    {AGENT_NOTIFY_MEDIA_PLAYER_DURATION, kMsgPlayerDuration, "OnMediaPlayerDurationReceived"},
    {AGENT_NOTIFY_MEDIA_PLAYER_VIDEO_INFO, kMsgPlayerVideoInfo, "OnMediaPlayerVideoInfoChanged"},
    {AGENT_MEDIA_AUDIO_FRAME, kMsgAudioData, nullptr},
    {AGENT_MEDIA_DATA_FRAME, kMsgVideoData, nullptr},
    {AGENT_NOTIFY_BYE, kMsgServiceNotice, nullptr},
};

}  // namespace

// ---- Network thread: copy and post ----

void KivRTCEngineImpl::OnConnectSucc() {
  RTC_LOG(LS_INFO) << "OnConnectSucc";
  callback_thread_->Post(RTC_FROM_HERE, this, kMsgConnected);
}

void KivRTCEngineImpl::OnClientConnect() { RTC_LOG(LS_INFO) << "OnClientConnect"; }

void KivRTCEngineImpl::OnProcessPacket(const AGENT_HEADER& header, const uint8_t* payload,
                                       uint32_t length) {
  for (const PacketRoute& route : kRoutes) {
    if (route.cmd != header.cmd) continue;
    if (route.log_text) RTC_LOG(LS_INFO) << route.log_text;
    // The same count as the copy below keeps.
    if (IsMediaMessage(route.message) && !media_backlog_.Admit(payload ? length : 0)) return;
    callback_thread_->Post(RTC_FROM_HERE, this, route.message,
                           new PacketMessageData(header, payload, length));
    return;
  }
}

void KivRTCEngineImpl::OnTimeOut() {
  connection_lost_ = true;
  buffer_returned_.Set();  // A request waiting for a packet buffer gives up.
  RTC_LOG(LS_INFO) << "OnTimeOut";
  callback_thread_->Post(RTC_FROM_HERE, this, kMsgTimedOut);
}

void KivRTCEngineImpl::OnError(int code) {
  connection_lost_ = true;
  buffer_returned_.Set();
  RTC_LOG(LS_INFO) << "OnError";
  callback_thread_->Post(RTC_FROM_HERE, this, kMsgSocketError, new ErrorMessageData(code));
}

void KivRTCEngineImpl::OnDisconnect() {
  connection_lost_ = true;
  buffer_returned_.Set();
  RTC_LOG(LS_INFO) << "OnDisconnect";
  callback_thread_->Post(RTC_FROM_HERE, this, kMsgDisconnected);
}

// ---- "RecordingCallback" ----

void KivRTCEngineImpl::OnMessage(rtc::Message* message) {
  // The data is ours now; a handler may release the engine, so nothing of
  // the engine is touched after it returns.
  std::unique_ptr<rtc::MessageData> owned(message->data);
  message->data = nullptr;
  const auto* packet = dynamic_cast<const PacketMessageData*>(owned.get());
  if (packet && IsMediaMessage(message->message_id)) media_backlog_.Taken(packet->length);
  switch (message->message_id) {
    case kMsgJoinResult:
      HandleJoinOrLeaveResult("HandleJoinChannelResult", true, packet);
      break;
    case kMsgLeaveResult:
      HandleJoinOrLeaveResult("HandleLeaveChannelResult", false, packet);
      break;
    case kMsgRemoteOnline:
      HandleUserNotify("HandleRemoteUserOnLineNotify", true, packet);
      break;
    case kMsgRemoteOffline:
      HandleUserNotify("HandleRemoteUserOffLineNotify", false, packet);
      break;
    case kMsgPublishChange:
      HandlePublishChangeNotify(packet);
      break;
    case kMsgWarning:
      HandleWarningNotify(packet);
      break;
    case kMsgAudioMixingState:
      HandleAudioMixingStateNotify(packet);
      break;
    case kMsgAudioData:
      HandleAudioDataReceived(packet);
      break;
    case kMsgVideoData:
      HandleVideoDataReceived(packet);
      break;
    case kMsgWatermarkAdd:
    case kMsgWatermarkClear:
      HandleWatermarkNotify("HandleWatermarkNotify", message->message_id == kMsgWatermarkAdd,
                            packet);
      break;
    case kMsgPlayerState:
    case kMsgPlayerEvent:
    case kMsgPlayerProgress:
    case kMsgPlayerDuration:
    case kMsgPlayerVideoInfo:
      HandleMediaPlayerNotify(message->message_id, packet);
      break;
    case kMsgServiceNotice:
      HandleServiceNotice(packet);
      break;
    case kMsgDisconnected:
      HandleError(kDisconnectedCode);
      break;
    case kMsgTimedOut:
      // A lost service connection is told as a lost signalling connection.
      HandleError(kQuorixHeartbeatTimeout);
      break;
    case kMsgLeaveTimedOut: {
      const auto* leave = dynamic_cast<const LeaveNumberData*>(owned.get());
      if (leave) HandleLeaveTimedOut(leave->number);
      break;
    }
    case kMsgSocketError: {
      const auto* error = dynamic_cast<const ErrorMessageData*>(owned.get());
      HandleError(error ? error->code : -1);
      break;
    }
    default:
      break;
  }
}

void KivRTCEngineImpl::HandleJoinOrLeaveResult(const char* name, bool join,
                                               const PacketMessageData* data) {
  if (!join) {
    if (late_leave_answers_ > 0) {
      --late_leave_answers_;
      RTC_LOG(LS_WARNING) << name << " came after its leave had ended by the time-out: not reported";
      return;
    }
    leave_unanswered_ = false;
  }
  KivRTCEngineEventHandler* observer = observer_;
  if (observer == nullptr) return;
  auto report = [&](int32_t code) {
    if (join) {
      observer->OnJoinChannelResult(code);
    } else {
      observer->OnLeaveChannelResult(code);
    }
  };
  if (data == nullptr) {
    RTC_LOG(LS_ERROR) << name << " no messageData";
    report(-1);
    return;
  }
  RTC_LOG(LS_INFO) << name << " data: " << data->text();
  if (data->length == 0) {
    RTC_LOG(LS_ERROR) << name << " no data";
    report(-2);
    return;
  }
  Json::Value body;
  if (!ParseAgentBody(data->bytes(), data->length, &body)) {
    RTC_LOG(LS_ERROR) << name << " parse error";
    report(-3);
    return;
  }
  int code = 0;
  if (!ReadMember(body, "code", &code)) {
    report(-4);
    return;
  }
  RTC_LOG(LS_INFO) << name << " code: " << code;
  if (join && code == 0) joined_ = true;
  report(code);
}

bool KivRTCEngineImpl::ParseNotifyBody(const char* name, const PacketMessageData* data,
                                       Json::Value* body) {
  if (observer_ == nullptr || data == nullptr) {
    RTC_LOG(LS_ERROR) << name << " no handler or no messageData";
    return false;
  }
  if (data->length == 0) {
    RTC_LOG(LS_ERROR) << name << " no data";
    return false;
  }
  if (!ParseAgentBody(data->bytes(), data->length, body)) {
    RTC_LOG(LS_ERROR) << name << " parse error";
    return false;
  }
  return true;
}

void KivRTCEngineImpl::HandleUserNotify(const char* name, bool online,
                                        const PacketMessageData* data) {
  RTC_LOG(LS_INFO) << name;
  Json::Value body;
  std::string user_id;
  if (!ParseNotifyBody(name, data, &body) || !ReadMember(body, "userid", &user_id)) return;
  if (online) {
    observer_->OnRemoteUserOnLineNotify(user_id.c_str());
  } else {
    observer_->OnRemoteUserOffLineNotify(user_id.c_str());
  }
}

void KivRTCEngineImpl::HandlePublishChangeNotify(const PacketMessageData* data) {
  const char* name = "HandlePublishChangeNotify";
  RTC_LOG(LS_INFO) << name;
  Json::Value body;
  int code = 0, published = 0;
  if (!ParseNotifyBody(name, data, &body) || !ReadMember(body, "code", &code) ||
      !ReadMember(body, "published", &published)) {
    return;
  }
  published_ = published > 0;
  observer_->OnPublishChangeNotify(code, published > 0);
}

void KivRTCEngineImpl::HandleWarningNotify(const PacketMessageData* data) {
  const char* name = "HandleWarningNotify";
  RTC_LOG(LS_INFO) << name;
  Json::Value body;
  int code = 0;
  if (!ParseNotifyBody(name, data, &body) || !ReadMember(body, "code", &code)) return;
  observer_->OnWarning(code);
}

void KivRTCEngineImpl::HandleAudioMixingStateNotify(const PacketMessageData* data) {
  const char* name = "HandleAudioMixingStateNotify";
  Json::Value body;
  int state = 0, code = 0;
  if (!ParseNotifyBody(name, data, &body) || !ReadMember(body, "state", &state) ||
      !ReadMember(body, "code", &code)) {
    return;
  }
  RTC_LOG(LS_INFO) << name << " state: " << state << ", code: " << code;
  observer_->OnAudioMixingStateChanged(state, code);
}

// The room's bye and the service's error notices share one packet. A notice
// without a code is the bye, left to the service, which ends after it; every
// engine error code reaches the observer's OnError, the loss of the service's
// signalling connection (the heartbeat time-out, also sent for a server that
// lost the session) among them.
void KivRTCEngineImpl::HandleServiceNotice(const PacketMessageData* data) {
  const char* name = "HandleServiceNotice";
  Json::Value body;
  int code = 0;
  if (!ParseNotifyBody(name, data, &body) || !ReadMember(body, "code", &code) || code == 0)
    return;
  // A server's own code is not one of the engine's: one that the service
  // passes on (a restarted server refusing the long poll) is only logged. The
  // loss it tells of comes on its own, as kQuorixHeartbeatTimeout.
  if (!IsEngineResultCode(code)) {
    RTC_LOG(LS_WARNING) << name << " the service passes on the server's own code " << code
                        << ": not reported";
    return;
  }
  // Every error the service reports reaches the application: a publish whose
  // answer the peer connection refused, or a call whose ICE failed, would
  // otherwise stand as a success.
  if (code == kQuorixHeartbeatTimeout) {
    RTC_LOG(LS_ERROR) << name << " the service lost its signalling connection, code: " << code;
  } else {
    RTC_LOG(LS_ERROR) << name << " the service reports an error, code: " << code;
  }
  observer_->OnError(code);
}

void KivRTCEngineImpl::HandleWatermarkNotify(const char* name, bool add,
                                             const PacketMessageData* data) {
  RTC_LOG(LS_INFO) << name;
  Json::Value body;
  int code = 0, track = 0;
  if (!ParseNotifyBody(name, data, &body) || !ReadMember(body, "code", &code) ||
      !ReadMember(body, "track", &track)) {
    return;
  }
  if (static_cast<unsigned>(track) > 2) return;
  if (add) {
    observer_->OnAddVideoWatermarkResult(track, code);
  } else {
    observer_->OnClearVideoWatermarkResult(track, code);
  }
}

void KivRTCEngineImpl::HandleMediaPlayerNotify(uint32_t id, const PacketMessageData* data) {
  static const char* const kNames[] = {
      "HandleMediaPlayerStateChangeNotify", "HandleMediaPlayerEventNotify",
      "HandleMediaPlayerPlayingProgressNotify", "HandleMediaPlayerDurationRecieved",
      "HandleMediaPlayerVideoInfoChanged"};
  const char* name = kNames[id - kMsgPlayerState];
  if (id == kMsgPlayerState || id == kMsgPlayerEvent) RTC_LOG(LS_INFO) << name;
  if ((id == kMsgPlayerDuration || id == kMsgPlayerVideoInfo) && data != nullptr) {
    RTC_LOG(LS_INFO) << name << ", data: " << data->text();
  }
  Json::Value body;
  int index = -1;
  if (!ParseNotifyBody(name, data, &body) || !ReadMember(body, "index", &index)) return;
  int state = 0, event = 0, code = 0, width = 0, height = 0, fps = 0;
  uint64_t value = 0;
  bool complete = false;
  switch (id) {
    case kMsgPlayerState:
      complete = ReadMember(body, "state", &state);
      break;
    case kMsgPlayerEvent:
      complete = ReadMember(body, "event", &event) && ReadMember(body, "code", &code);
      break;
    case kMsgPlayerProgress:
      complete = ReadMember(body, "progress", &value);
      break;
    case kMsgPlayerDuration:
      complete = ReadMember(body, "duration", &value);
      break;
    default:
      complete = ReadMember(body, "width", &width) && ReadMember(body, "height", &height) &&
                 ReadMember(body, "fps", &fps);
      break;
  }
  if (!complete) return;
  // Held here, the player outlives this call even if it is destroyed
  // meanwhile; no engine lock is held while its observer runs.
  const std::shared_ptr<KivRTCMediaPlayerImpl> player = FindPlayer(index);
  if (!player) return;
  switch (id) {
    case kMsgPlayerState:
      player->UpdateState(state);
      break;
    case kMsgPlayerEvent:
      player->NotifyEvent(event, code);
      break;
    case kMsgPlayerProgress:
      player->UpdateProgress(value);
      break;
    case kMsgPlayerDuration:
      player->UpdateDuration(value);
      break;
    default:
      player->OnVideoStreamChanged(width, height, fps);
      break;
  }
}

void KivRTCEngineImpl::HandleAudioDataReceived(const PacketMessageData* data) {
  const char* name = "HandleAudioDataReceived";
  if (!first_audio_logged_) {
    RTC_LOG(LS_INFO) << "OnFirstAudioDataReceived.";
    first_audio_logged_ = true;
  }
  if (observer_ == nullptr || data == nullptr) {
    printf("no handler or no messageData\n");
    RTC_LOG(LS_ERROR) << name << " no handler or no messageData";
    return;
  }
  if (data->length == 0) {
    RTC_LOG(LS_ERROR) << name << " no data";
    return;
  }
  KivRTCAudioFrameData frame;
  frame.timestamp = data->header.relativeTime;
  frame.channels = static_cast<int32_t>(data->header.param2 & 0xFFFF);
  frame.bits_per_sample = 16;
  frame.sample_rate = static_cast<int32_t>(data->header.param1);
  frame.samples = static_cast<int32_t>(data->length / 2);
  frame.data = data->bytes();
  frame.byte_count = static_cast<int32_t>(data->length);
  KivRTCAudioDataInfo info{0, &frame};
  observer_->OnAudioDataReceived(&info);
}

void KivRTCEngineImpl::HandleVideoDataReceived(const PacketMessageData* data) {
  const char* name = "HandleVideoDataReceived";
  if (!first_video_logged_) {
    RTC_LOG(LS_INFO) << "OnFirstVideoDataReceived.";
    first_video_logged_ = true;
  }
  if (observer_ == nullptr || data == nullptr) {
    RTC_LOG(LS_ERROR) << name << " no handler or no messageData";
    return;
  }
  if (data->length == 0) {
    RTC_LOG(LS_ERROR) << name << " no data";
    return;
  }
  std::string user_id;
  const uint8_t* frame_bytes = nullptr;
  uint32_t frame_length = 0;
  if (!ParseMediaDataFrame(data->bytes(), data->length, &user_id, &frame_bytes, &frame_length) ||
      user_id.empty()) {
    RTC_LOG(LS_ERROR) << "SendVideoDataWithSocket" << " chunkBuffer size: 0";
    return;
  }
  KivRTCVideoFrameData frame{data->header.relativeTime, 0, frame_bytes,
                             static_cast<int32_t>(frame_length)};
  KivRTCVideoDataInfo info{static_cast<int32_t>(data->header.param2), 0, &frame};
  observer_->OnVideoDataReceived(user_id.c_str(), &info);
}

void KivRTCEngineImpl::StartLeaveAnswerTimer(uint32_t leave) {
  callback_thread_->PostDelayed(RTC_FROM_HERE, leave_answer_timeout_ms_, this, kMsgLeaveTimedOut,
                                new LeaveNumberData(leave));
}

void KivRTCEngineImpl::HandleLeaveTimedOut(uint32_t leave) {
  // A later leave has its own bound; a leave answered, or ended with its
  // connection, has ended already.
  if (leave != leaves_sent_ || !leave_unanswered_.exchange(false)) return;
  ++late_leave_answers_;
  RTC_LOG(LS_ERROR) << "the leave had no answer within " << leave_answer_timeout_ms_
                    << " ms: it ends with " << kQuorixHeartbeatTimeout;
  if (observer_ != nullptr) observer_->OnLeaveChannelResult(kQuorixHeartbeatTimeout);
}

void KivRTCEngineImpl::HandleError(int code) {
  RTC_LOG(LS_ERROR) << "HandleError" << " code: " << code;
  CloseConnection();
  if (pid_.exchange(0) > 0) KillCoreService(service_.get());
  if (observer_ == nullptr) return;
  // The service took the leave but its answer never came (it ended, or its
  // connection did, within the answer's delay): without this the leave
  // would never end for the application.
  if (leave_unanswered_.exchange(false)) {
    RTC_LOG(LS_ERROR) << "the connection ended before the leave's answer came: the leave ends with "
                      << code;
    observer_->OnLeaveChannelResult(code);
  }
  if (code == kDisconnectedCode && has_left_) {
    RTC_LOG(LS_ERROR) << "Has leaved.";
    return;
  }
  // The connection is gone after the first event; later ticks of the same
  // loss are not reported again.
  if (connection_lost_reported_.exchange(true)) return;
  observer_->OnError(code);
}
