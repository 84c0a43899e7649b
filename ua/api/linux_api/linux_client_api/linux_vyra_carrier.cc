#include "ua/api/linux_api/linux_client_api/linux_vyra_carrier.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "ua/api/linux_api/linux_client_api/kiv_rtc_linux_engine.h"
#include "ua/api/linux_api/linux_client_api/linux_request_bodies.h"
#include "ua/api/log_impl/log_serialize/log_uploader.h"
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/signal/nexo_agent/nexo_agent_commands.h"
#include "ua/signal/nexo_agent/nexo_agent_handler.h"
#include "ua/signal/nexo_agent/nexo_agent_packet_message_data.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/thread.h"

namespace {

constexpr char kLogTag[] = "LinuxServer";
constexpr char kLogClass[] = "LinuxVyraCarrier";
constexpr char kLogRootSubdirectory[] = "/Kiv_RTC_Log_Client/";
constexpr char kEngineConfig[] = "{\"user_specified_low_performance_mode\" : \"6\"}";

// Connection events posted to the worker thread.
constexpr uint32_t kMsgDisconnect = 1;
constexpr uint32_t kMsgTimeOut = 3;
constexpr uint32_t kMsgError = 4;

// The payload as logged text: up to its first NUL, never past its length.
std::string PayloadText(const uint8_t* payload, uint32_t length) {
  if (!payload) return std::string();
  const char* text = reinterpret_cast<const char*>(payload);
  return std::string(text, strnlen(text, length));
}

}  // namespace

// How a request travels: its log line on the network thread (no line for a
// null text), its message id and its handler on the worker thread.
struct LinuxVyraCarrier::Route {
  enum BodyLog { kBody, kMaskedBody, kNoBody };
  uint16_t cmd;
  const char* log_text;
  BodyLog body_log;
  uint32_t message_id;
  Handler handler;
};

const std::vector<LinuxVyraCarrier::Route>& LinuxVyraCarrier::Routes() {
  using C = LinuxVyraCarrier;
  static const std::vector<Route> kRoutes = {
      {AGENT_CMD_PRE_INIT, "pre init request data ", Route::kMaskedBody, 5,
       &C::HandleJoinChannelRequest},
      {AGENT_CMD_JOIN_CHANNEL, "receive join request data ", Route::kMaskedBody, 6,
       &C::HandleJoinChannelRequest},
      {AGENT_CMD_LEAVE_CHANNEL, "receive leave request data ", Route::kBody, 7,
       &C::HandleLeaveChannelRequest},
      {AGENT_CMD_START_RECORD, "receive start recording request data ", Route::kBody, 8,
       &C::HandleStartRecordRequest},
      {AGENT_CMD_STOP_RECORD, "receive stop recording request data ", Route::kBody, 9,
       &C::HandleStopRecordRequest},
      {AGENT_CMD_PUBLISH, "receive publish request, data: ", Route::kBody, 10,
       &C::HandlePublishRequest},
      {AGENT_CMD_SET_EXTERNAL_VIDEO_SOURCE, "receive video external enable request, data: ",
       Route::kBody, 11, &C::HandleVideoExternalRequest},
      // Pushed frames come once per frame: not logged.
      {AGENT_CMD_PUSH_VIDEO_FRAME, nullptr, Route::kNoBody, 12, &C::HandlePushVideoData},
      {AGENT_CMD_SET_EXTERNAL_AUDIO_SOURCE, "receive audio external enable request, data: ",
       Route::kBody, 13, &C::HandleAudioExternalRequest},
      {AGENT_CMD_PUSH_AUDIO_FRAME, nullptr, Route::kNoBody, 14, &C::HandlePushAudioData},
      {AGENT_CMD_SET_EXTERNAL_AUDIO_VOLUME, "receive audio external set volume request, data: ",
       Route::kBody, 15, &C::HandleSetAudioExternalVolumeRequest},
      {AGENT_CMD_SET_SUB_AUDIO_USERIDS, "receive set sub audio userids request, data: ",
       Route::kBody, 16, &C::HandleSetAudioSubUserids},
      {AGENT_CMD_SET_SUB_VIDEO_USERIDS, "receive set sub video userids request, data: ",
       Route::kBody, 17, &C::HandleSetVideoSubUserids},
      {AGENT_CMD_ADD_WATERMARK, "receice add watermark request, data: ", Route::kBody, 18,
       &C::HandleAddWatermarkRequest},
      {AGENT_CMD_CLEAR_WATERMARK, "receice clear watermark request, data: ", Route::kBody, 19,
       &C::HanldeClearWatermarkRequest},
      {AGENT_CMD_MEDIA_PLAYER_CREATE, "receive media player create request, data: ",
       Route::kBody, 20, &C::HandleMediaPlayerCreateRequest},
      {AGENT_CMD_MEDIA_PLAYER_DESTROY, "receice media player destroy request, data: ",
       Route::kBody, 21, &C::HandleMediaPlayerDestroyRequest},
      // The resource URL may carry credentials.
      {AGENT_CMD_MEDIA_PLAYER_LOAD_RES, "receive media player load resource request, data: ",
       Route::kNoBody, 23, &C::HandleMediaPlayerLoadResRequest},
      {AGENT_CMD_MEDIA_PLAYER_START, "receice media player start request, data: ", Route::kBody,
       24, &C::HandleMediaPlayerStartRequest},
      {AGENT_CMD_MEDIA_PLAYER_STOP, "receive media player stop request, data: ", Route::kBody,
       25, &C::HandleMediaPlayerStopRequest},
      {AGENT_CMD_MEDIA_PLAYER_PAUSE, "receice media player pause request, data: ", Route::kBody,
       26, &C::HandleMediaPlayerPauseRequest},
      {AGENT_CMD_MEDIA_PLAYER_RESUME, "receive media player resume request, data: ",
       Route::kBody, 27, &C::HandleMediaPlayerResumeRequest},
      {AGENT_CMD_MEDIA_PLAYER_SEEK, "receice media player seek request, data: ", Route::kBody,
       28, &C::HandleMediaPlayerSeekRequest},
      {AGENT_CMD_MEDIA_PLAYER_SET_VIDEO_SOURCE,
       "receice media player set video source request, data: ", Route::kBody, 29,
       &C::HandleMediaPlayerSetVideoSourceRequest},
      {AGENT_CMD_MEDIA_PLAYER_ENABLE_AUDIO_SOURCE,
       "receice media player enable audio mix request, data: ", Route::kBody, 30,
       &C::HandleMediaPlayerEnableAudioSourceRequest},
      {AGENT_CMD_MEDIA_PLAYER_SET_VOLUME, "receice media player set volume request, data: ",
       Route::kBody, 31, &C::HandleMediaPlayerSetVolumeRequest},
      {AGENT_CMD_UNPUBLISH, "receive unpublish request, data: ", Route::kBody, 32,
       &C::HandleUnpublishRequest},
      {AGENT_CMD_SET_AUDIO_PROFILE, "receive set audio profile request, data: ", Route::kBody,
       33, &C::HandleSetAudioProfileRequest},
      // The file paths are the application's own.
      {AGENT_CMD_START_AUDIO_MIXING, "receive start audio mixing request, data: ", Route::kBody,
       34, &C::HandleAudioMixingRequest},
      {AGENT_CMD_STOP_AUDIO_MIXING, "receive stop audio mixing request, data: ", Route::kBody,
       35, &C::HandleAudioMixingRequest},
      {AGENT_CMD_PLAY_AUDIO_EFFECT, "receive play audio effect request, data: ", Route::kBody,
       36, &C::HandleAudioMixingRequest},
      {AGENT_CMD_STOP_AUDIO_EFFECT, "receive stop audio effect request, data: ", Route::kBody,
       37, &C::HandleAudioMixingRequest},
  };
  return kRoutes;
}

const LinuxVyraCarrier::Route* LinuxVyraCarrier::RouteOfCommand(uint16_t cmd) {
  for (const Route& route : Routes()) {
    if (route.cmd == cmd) return &route;
  }
  return nullptr;
}

const LinuxVyraCarrier::Route* LinuxVyraCarrier::RouteOfMessage(uint32_t message_id) {
  for (const Route& route : Routes()) {
    if (route.message_id == message_id) return &route;
  }
  return nullptr;
}

LinuxVyraCarrier::LinuxVyraCarrier(ReleaseCallback release_callback,
                                   const std::string& log_path, bool h5_mode)
    : release_callback_(std::move(release_callback)) {
  const std::string log_root = log_path + kLogRootSubdirectory;
  int root_result = LogUpLoader::SetInitialRootPath(log_root);
  printf("set log root path, result: %d, path: %s \n", root_result, log_root.c_str());
  // The SDK core keeps its stored configuration on the same root.
  KivSDKInterfaceImpl::SetLogRootPath(log_root);
  LogUpLoader::Instance()->WriteLog(__FILE__, __LINE__, 3, kLogTag,
                                    "Log Initialize path: " + log_root);

  KivRtcLinuxEngine::SetH5Mode(h5_mode);
  engine_ = KivRtcLinuxEngine::GetInstance(this, kEngineConfig);

  server_handler_.reset(new AgentServerHandler());

  worker_thread_.reset(new rtc::Thread());
  worker_thread_->SetName("LinuxEngineHandler", nullptr);
  worker_thread_->Start();

  server_handler_->SignalConnectSucc.connect(this, &LinuxVyraCarrier::OnConnectSucc);
  server_handler_->SignalClientConnect.connect(this, &LinuxVyraCarrier::OnClientConnect);
  server_handler_->SignalProcessPacket.connect(this, &LinuxVyraCarrier::OnProcessPacket);
  server_handler_->SignalTimeOut.connect(this, &LinuxVyraCarrier::OnTimeOut);
  server_handler_->SignalError.connect(this, &LinuxVyraCarrier::OnError);
  server_handler_->SignalDisconnect.connect(this, &LinuxVyraCarrier::OnDisconnect);
}

LinuxVyraCarrier::~LinuxVyraCarrier() {
  RTC_LOG_TAG(LS_INFO, kLogTag, kLogClass) << "destroy KivRtcLinuxEngine";
  LogUpLoader::Instance()->FinishSessionLog();

  // No slot may post to the worker thread once it goes: the network thread
  // keeps running until the server is closed below. Requests still queued
  // are dropped, not handled.
  disconnect_all();
  worker_thread_->Clear(this);
  worker_thread_->Stop();
  worker_thread_.reset();

  // The engine goes while the server still exists, so what it reports while
  // it goes is still sent.
  KivRtcLinuxEngine::DestroyInstance();
  engine_ = nullptr;

  if (server_handler_) {
    RTC_LOG_TAG(LS_INFO, kLogTag, kLogClass) << "close server handler";
    server_handler_->Close();
    server_handler_.reset();
  }
}

int LinuxVyraCarrier::InitServerhandler(int port) {
  RTC_LOG_TAG(LS_INFO, kLogTag, kLogClass) << "init server handler";
  return server_handler_->InitServer(port);
}

int LinuxVyraCarrier::JoinState() const {
  rtc::MutexLock lock(&state_mutex_);
  return join_state_;
}

void LinuxVyraCarrier::SetJoinState(int state) {
  rtc::MutexLock lock(&state_mutex_);
  join_state_ = state;
}

uint32_t LinuxVyraCarrier::RecordedSeq(int key) const {
  rtc::MutexLock lock(&state_mutex_);
  auto found = request_seqs_.find(key);
  return found == request_seqs_.end() ? 0xFFFFFFFFu : found->second;
}

void LinuxVyraCarrier::Release(int reason) {
  if (release_callback_) release_callback_(reason);
}

void LinuxVyraCarrier::OnConnectSucc() {
  RTC_LOG_TAG(LS_INFO, kLogTag, kLogClass) << "connection completely";
}

void LinuxVyraCarrier::OnClientConnect() {
  RTC_LOG_TAG(LS_INFO, kLogTag, kLogClass) << "receive connecting req of agent client";
}

void LinuxVyraCarrier::OnTimeOut() {
  RTC_LOG_TAG(LS_INFO, kLogTag, kLogClass) << "connection timeout ";
  worker_thread_->Post(RTC_FROM_HERE, this, kMsgTimeOut, nullptr);
}

void LinuxVyraCarrier::OnError(int code) {
  RTC_LOG_TAG(LS_INFO, kLogTag, kLogClass) << "connection error " << code;
  worker_thread_->Post(RTC_FROM_HERE, this, kMsgError, new ErrorMessageData(code));
}

void LinuxVyraCarrier::OnDisconnect() {
  RTC_LOG_TAG(LS_INFO, kLogTag, kLogClass) << "connection disconnected ";
  worker_thread_->Post(RTC_FROM_HERE, this, kMsgDisconnect, nullptr);
}

void LinuxVyraCarrier::OnProcessPacket(const AGENT_HEADER& header, const uint8_t* payload,
                                       uint32_t length) {
  const Route* route = RouteOfCommand(header.cmd);
  if (!route) return;  // keepalives, and commands nobody handles
  if (route->log_text) {
    switch (route->body_log) {
      case Route::kBody:
        RTC_LOG_TAG(LS_INFO, kLogTag, kLogClass)
            << route->log_text << PayloadText(payload, length);
        break;
      case Route::kMaskedBody:
        RTC_LOG_TAG(LS_INFO, kLogTag, kLogClass)
            << route->log_text
            << MaskedBodyForLog(reinterpret_cast<const char*>(payload), payload ? length : 0);
        break;
      case Route::kNoBody:
        RTC_LOG_TAG(LS_INFO, kLogTag, kLogClass) << route->log_text;
        break;
    }
  }
  // The audio push carries nothing the handler reads.
  rtc::MessageData* data = nullptr;
  if (route->cmd != AGENT_CMD_PUSH_AUDIO_FRAME)
    data = new PacketMessageData(header, payload, length);
  worker_thread_->Post(rtc::Location("OnProcessPacket", __FILE__), this, route->message_id,
                       data);
}

void LinuxVyraCarrier::OnMessage(rtc::Message* message) {
  std::unique_ptr<rtc::MessageData> data(message->data);
  message->data = nullptr;
  switch (message->message_id) {
    case kMsgDisconnect:
      RTC_LOG_TAG(LS_INFO, kLogTag, kLogClass) << "HandleDisconnect";
      if (release_callback_ && !released_) {
        released_ = true;
        Release(0);
      }
      return;
    case kMsgTimeOut:
      RTC_LOG_TAG(LS_INFO, kLogTag, kLogClass) << "HandleTimeOut";
      Release(-1);
      return;
    case kMsgError:
      RTC_LOG_TAG(LS_INFO, kLogTag, kLogClass) << "HandleError";
      Release(data ? static_cast<ErrorMessageData*>(data.get())->code : -1);
      return;
    default:
      break;
  }
  if (const Route* route = RouteOfMessage(message->message_id))
    (this->*route->handler)(static_cast<const PacketMessageData*>(data.get()));
}
