#include "ua/api/linux_api/linux_engine/kiv_rtc_engine_impl.h"

#include <stdio.h>

#include <chrono>
#include <thread>
#include <vector>

#include "ua/api/linux_api/linux_engine/kiv_rtc_media_player_impl.h"
#include "ua/api/linux_api/linux_engine/lifecycle_reporter.h"
#include "ua/api/linux_api/linux_engine/service_launcher.h"
#include "ua/api/linux_api/linux_engine/stale_shm_cleaner.h"
#include "ua/api/log_impl/log_uploader.h"
#include "ua/signal/nexo_agent/nexo_agent_bodies.h"
#include "ua/signal/nexo_agent/nexo_agent_commands.h"
#include "webrtc/modules/video_coding/codecs/fakeh264/shm/nexo_ipc_port_shm.h"
#include "webrtc/modules/video_coding/codecs/fakeh264/shm/nexo_ipc_shm_queue.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/thread.h"

namespace {

constexpr int kServiceExitWaitMs = 20000;
constexpr int kUnheardServiceExitWaitMs = 1000;
// How long a command waits for a free packet buffer.
constexpr int kSendBufferWaitMs = 100;
const char kHasLeftText[] = "Has leaved, please recreate engine first.";

std::string TextOrEmpty(const char* text) { return text ? std::string(text) : std::string(); }

std::vector<std::string> TextList(const char** texts, int32_t count) {
  std::vector<std::string> list;
  for (int32_t i = 0; texts != nullptr && i < count; ++i) {
    if (texts[i] != nullptr) list.push_back(texts[i]);
  }
  return list;
}

}  // namespace

KivRTCEngineImpl::KivRTCEngineImpl(KivRTCEngineEventHandler* observer, int32_t pid, int32_t port)
    : observer_(observer), pid_(pid), queue_pid_(pid), port_(port) {
  std::lock_guard<std::recursive_mutex> lock(engine_mutex_);
  callback_thread_ = rtc::Thread::Create();
  callback_thread_->SetName("RecordingCallback", nullptr);
  callback_thread_->Start();
  ConnectHandlerSignals();
  handler_.Init("127.0.0.1", port_, pid_);
}

KivRTCEngineImpl::~KivRTCEngineImpl() {
  RTC_LOG(LS_INFO) << "~KivRTCEngine";
  std::unique_lock<std::recursive_mutex> lock(engine_mutex_);
  {
    std::lock_guard<std::recursive_mutex> handler_lock(handler_mutex_);
    handler_.Close();
  }
  observer_ = nullptr;
  if (queue_pid_ > 0) {
    RemovePortShm(queue_pid_);
    UnmapMediaQueues(/*with_watermark=*/true);
  }
  const int32_t pid = pid_;
  if (pid > 0) {
    printf("[debug] wait for sub progress exit\n");
    // Waits for this engine's own child: another child reaped meanwhile
    // does not end the wait early. A service never heard from may not have
    // taken the connection at all (it refuses one whose peer is gone before
    // it looked) and then waits for one for good: it gets a short grace.
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::milliseconds(heard_from_service_ ? kServiceExitWaitMs
                                                      : kUnheardServiceExitWaitMs);
    for (;;) {
      printf("gSubProcessPID: %d, pid_: %d \n", gSubProcessPID.load(), pid);
      if (IsCoreServiceReaped(pid)) break;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) {
        printf("gSubProcessPID: %d, pid_: %d \n", gSubProcessPID.load(), pid);
        break;
      }
      WaitForChildExitWakeup(static_cast<int>(left));
    }
    printf("[debug] kill sub progress\n");
    fflush(stdout);
    KillCoreService(pid);
    pid_ = 0;
  }
  players_.clear();
  lock.unlock();
  callback_thread_.reset();
  DisconnectHandlerSignals();
}

void KivRTCEngineImpl::ConnectHandlerSignals() {
  handler_.SignalConnectSucc.connect(this, &KivRTCEngineImpl::OnConnectSucc);
  handler_.SignalClientConnect.connect(this, &KivRTCEngineImpl::OnClientConnect);
  handler_.SignalProcessPacket.connect(this, &KivRTCEngineImpl::OnProcessPacket);
  handler_.SignalTimeOut.connect(this, &KivRTCEngineImpl::OnTimeOut);
  handler_.SignalError.connect(this, &KivRTCEngineImpl::OnError);
  handler_.SignalDisconnect.connect(this, &KivRTCEngineImpl::OnDisconnect);
}

void KivRTCEngineImpl::DisconnectHandlerSignals() {
  handler_.SignalConnectSucc.disconnect(this);
  handler_.SignalClientConnect.disconnect(this);
  handler_.SignalProcessPacket.disconnect(this);
  handler_.SignalTimeOut.disconnect(this);
  handler_.SignalError.disconnect(this);
  handler_.SignalDisconnect.disconnect(this);
}

void KivRTCEngineImpl::Release() {
  RTC_LOG(LS_INFO) << "Release";
  {
    std::lock_guard<std::recursive_mutex> lock(engine_mutex_);
    LogUpLoader::Instance()->CloseSessionLog();
    LifecycleReporter::Destroy();
    {
      std::lock_guard<std::recursive_mutex> handler_lock(handler_mutex_);
      handler_.Close();
    }
    DisconnectHandlerSignals();
  }
  // The callback thread is stopped without the engine mutex, so that an
  // observer call still running there can finish even if it calls the engine.
  if (callback_thread_->IsCurrent()) {
    callback_thread_->Clear(this);
    std::shared_ptr<rtc::Thread> thread = callback_thread_;
    std::thread([thread] { thread->Stop(); }).detach();
  } else {
    callback_thread_->Stop();
  }
  delete this;
}

KivRTCEngineEventHandler* KivRTCEngineImpl::GetEventHandler() {
  RTC_LOG(LS_INFO) << "GetEventHandler";
  std::lock_guard<std::recursive_mutex> lock(engine_mutex_);
  return observer_;
}

int32_t KivRTCEngineImpl::SendCommand(uint16_t cmd, const std::string& body) {
  // A burst of pushes can take every packet buffer before the network thread
  // has sent them. The data is in the queue already and the service takes one
  // slot per command, so a dropped command would leave it a slot behind for
  // good: wait a little for buffers to come back instead.
  int result = handler_.Send(cmd, body);
  for (int waited_ms = 0; result == kAgentNoBuffer && waited_ms < kSendBufferWaitMs;
       ++waited_ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    result = handler_.Send(cmd, body);
  }
  if (result != 0) {
    RTC_LOG(LS_ERROR) << "Send command " << cmd << " failed: " << result;
  }
  return result;
}

int32_t KivRTCEngineImpl::JoinChannel(const KivRTCAuthInfo& auth, const KivRTCJoinConfig& config) {
  RTC_LOG(LS_INFO) << "JoinChannel";
  std::lock_guard<std::recursive_mutex> lock(engine_mutex_);
  ClearStaleShmFiles("shm_external_");
  if (has_left_.exchange(false)) RTC_LOG(LS_ERROR) << kHasLeftText;

  AgentJoinInfo info;
  info.auth.channel = TextOrEmpty(auth.channel_id);
  info.auth.userid = TextOrEmpty(auth.user_id);
  info.auth.username = TextOrEmpty(auth.user_name);
  info.auth.appid = TextOrEmpty(auth.app_id);
  info.auth.nonce = TextOrEmpty(auth.nonce);
  info.auth.token = TextOrEmpty(auth.token);
  info.auth.timestamp = auth.timestamp;
  info.auth.gslb = TextList(auth.gslb_servers, auth.gslb_server_count);
  info.auth.agent = TextList(auth.agent_servers, auth.agent_server_count);
  if (!IsCompleteJoinAuth(info.auth)) {
    RTC_LOG(LS_ERROR) << "SerializeJoinInfo error!";
    return -1;
  }
  AgentJoinConfig& c = info.config;
  c.channel_profile = config.channel_profile;
  c.client_role = config.client_role;
  c.audio_only = config.audio_only;
  c.video_only = config.video_only;
  c.publish_mode = config.publish_mode;
  c.recording_mode = config.recording_mode;
  c.video_format = config.video_format;
  c.audio_format = config.audio_format;
  c.camera_profile = camera_profile_;
  c.screen_profile = screen_profile_;
  c.pub_camera_track = pub_camera_track_;
  c.pub_screen_track = pub_screen_track_;
  c.pub_audio = pub_audio_;
  c.dual_stream = dual_stream_;
  c.enable_camera_external_source = camera_external_;
  c.enable_screen_external_source = screen_external_;
  c.enable_audio_external_source = audio_external_;
  c.camera_external_render_mode = camera_render_mode_;
  c.screen_external_render_mode = screen_render_mode_;
  c.external_audio_samplerate = external_audio_sample_rate_;
  c.external_audio_channels = external_audio_channels_;
  c.external_volume = external_volume_;

  const std::string body = BuildJoinInfoBody(info);
  // The logged form leaves the secrets out.
  Json::Value logged;
  ParseAgentBody(reinterpret_cast<const uint8_t*>(body.data()),
                 static_cast<uint32_t>(body.size()), &logged);
  logged["auth"].removeMember("token");
  logged["auth"].removeMember("nonce");
  RTC_LOG(LS_INFO) << "JoinInfo: " << WriteLibraryBody(logged);

  handler_.SetJoinInfo(body);
  handler_.SendJoinInfo();
  LifecycleReporter::ReportJoinChannel(info.auth.appid, info.auth.channel, info.auth.userid);
  return 0;
}

int32_t KivRTCEngineImpl::LeaveChannel() {
  RTC_LOG(LS_INFO) << "LeaveChannel";
  std::lock_guard<std::recursive_mutex> lock(engine_mutex_);
  if (has_left_) {
    RTC_LOG(LS_ERROR) << kHasLeftText;
    return -1;
  }
  published_ = false;
  has_left_ = true;
  joined_ = false;
  SendCommand(AGENT_CMD_LEAVE_CHANNEL, kAgentLeaveBody);
  LogUpLoader::Instance()->CloseSessionLog();
  if (queue_pid_ > 0) {
    RemovePortShm(queue_pid_);
    UnmapMediaQueues(/*with_watermark=*/false);
  }
  LifecycleReporter::ReportLeaveChannel();
  return 0;
}

int32_t KivRTCEngineImpl::SetVideoProfile(int32_t profile, int32_t track) {
  if (track == 1 || track == 3) camera_profile_ = profile;
  if (track == 2 || track == 3) screen_profile_ = profile;
  return published_ ? Publish() : 0;
}

int32_t KivRTCEngineImpl::GetVideoProfile(int32_t track) {
  if (track == 1) return camera_profile_;
  if (track == 2) return screen_profile_;
  return 0;
}

int32_t KivRTCEngineImpl::SetDualStream(bool enable, int32_t track) {
  if (track != 1) return -1;
  dual_stream_ = enable;
  return 0;
}

int32_t KivRTCEngineImpl::Publish() {
  RTC_LOG(LS_INFO) << "Publish";
  std::lock_guard<std::recursive_mutex> lock(engine_mutex_);
  if (!joined_) {
    RTC_LOG(LS_ERROR) << "session not in call, join channel first";
    return -1;
  }
  AgentPublishInfo info;
  info.camera_profile = camera_profile_;
  info.screen_profile = screen_profile_;
  info.pub_camera_track = pub_camera_track_;
  info.pub_screen_track = pub_screen_track_;
  info.pub_audio = pub_audio_;
  info.dual_stream = dual_stream_;
  const std::string body = BuildPublishInfoBody(info);
  RTC_LOG(LS_INFO) << "PublishInfo: " << body;
  SendCommand(AGENT_CMD_PUBLISH, body);
  return 0;
}

int32_t KivRTCEngineImpl::Unpublish() {
  RTC_LOG(LS_INFO) << "Unpublish";
  std::lock_guard<std::recursive_mutex> lock(engine_mutex_);
  if (!joined_) {
    RTC_LOG(LS_ERROR) << "Session is never in Call, join Channel first";
    return -1;
  }
  if (!published_) {
    RTC_LOG(LS_ERROR) << "never published before, publish first";
    return -1;
  }
  published_ = false;
  SendCommand(AGENT_CMD_UNPUBLISH, BuildUnpublishBody());
  return 0;
}

int32_t KivRTCEngineImpl::SetAudioChannels(int32_t type) {
  RTC_LOG(LS_INFO) << "SetAudioChannels";
  std::lock_guard<std::recursive_mutex> lock(engine_mutex_);
  if (type > 2) return -1;
  const std::string body = BuildAudioProfileBody(type);
  RTC_LOG(LS_INFO) << "set audio type " << body;
  SendCommand(AGENT_CMD_SET_AUDIO_PROFILE, body);
  return 0;
}

int32_t KivRTCEngineImpl::StartRecording() {
  RTC_LOG(LS_INFO) << "StartRecording";
  std::lock_guard<std::recursive_mutex> lock(engine_mutex_);
  SendCommand(AGENT_CMD_START_RECORD, kAgentStartRecordBody);
  return 0;
}

int32_t KivRTCEngineImpl::StopRecording() {
  RTC_LOG(LS_INFO) << "StopRecording";
  std::lock_guard<std::recursive_mutex> lock(engine_mutex_);
  SendCommand(AGENT_CMD_STOP_RECORD, kAgentStopRecordBody);
  return 0;
}

int32_t KivRTCEngineImpl::SetSubscribeVideoUids(const char** user_ids, uint32_t count) {
  RTC_LOG(LS_INFO) << "SetSubscribeVideoUids";
  std::lock_guard<std::recursive_mutex> lock(engine_mutex_);
  SendCommand(AGENT_CMD_SET_SUB_VIDEO_USERIDS,
              BuildSubscribeUidsBody(TextList(user_ids, static_cast<int32_t>(count))));
  return 0;
}

int32_t KivRTCEngineImpl::SetSubscribeAudioUids(const char** user_ids, uint32_t count) {
  RTC_LOG(LS_INFO) << "SetSubscribeAudioUids";
  std::lock_guard<std::recursive_mutex> lock(engine_mutex_);
  SendCommand(AGENT_CMD_SET_SUB_AUDIO_USERIDS,
              BuildSubscribeUidsBody(TextList(user_ids, static_cast<int32_t>(count))));
  return 0;
}

void KivRTCEngineImpl::SendJsonMessage(uint16_t cmd, const std::string& json) {
  RTC_LOG(LS_INFO) << "SendJsonMessage" << " : " << json;
  std::lock_guard<std::recursive_mutex> lock(engine_mutex_);
  SendCommand(cmd, json);
}

KivRTCMediaPlayer* KivRTCEngineImpl::CreateMediaPlayer() {
  RTC_LOG(LS_INFO) << "CreateMediaPlayer";
  std::lock_guard<std::recursive_mutex> lock(engine_mutex_);
  auto player = std::make_unique<KivRTCMediaPlayerImpl>(this);
  KivRTCMediaPlayerImpl* raw = player.get();
  const int32_t index = raw->GetIndex();
  players_[index] = std::move(player);
  SendCommand(AGENT_CMD_MEDIA_PLAYER_CREATE, BuildMediaPlayerCreateBody(index));
  return raw;
}

int32_t KivRTCEngineImpl::DestroyMediaPlayer(KivRTCMediaPlayer* player) {
  if (player == nullptr) return -1;
  RTC_LOG(LS_INFO) << "DestroyMediaPlayer";
  std::lock_guard<std::recursive_mutex> lock(engine_mutex_);
  const int32_t index = player->GetIndex();
  SendCommand(AGENT_CMD_MEDIA_PLAYER_DESTROY, BuildMediaPlayerDestroyBody(index));
  auto found = players_.find(index);
  if (found != players_.end() && found->second.get() == player) {
    players_.erase(found);  // destroys the player
  } else {
    // Not ours (another engine's, or destroyed already): deleting it would
    // leave its owner with a dangling entry.
    RTC_LOG(LS_ERROR) << "DestroyMediaPlayer" << " player " << index << " is not this engine's";
  }
  return 0;
}

void KivRTCEngineImpl::UnmapMediaQueues(bool with_watermark) {
  const int32_t pid = queue_pid_;
  if (camera_queue_) UnmapExternalCameraQueue(pid, camera_queue_);
  if (screen_queue_) UnmapExternalScreenQueue(pid, screen_queue_);
  if (pcm_queue_) UnmapExternalPcmQueue(pid, pcm_queue_);
  camera_queue_ = screen_queue_ = pcm_queue_ = nullptr;
  camera_last_slot_ = screen_last_slot_ = pcm_last_slot_ = nullptr;
  if (with_watermark && watermark_queue_) {
    UnmapWatermarkQueue(pid, watermark_queue_);
    watermark_queue_ = nullptr;
  }
}
