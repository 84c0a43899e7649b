#include "ua/api/linux_api/linux_engine/kiv_rtc_engine_impl.h"

#include <stdio.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "ua/api/linux_api/linux_engine/kiv_rtc_media_player_impl.h"
#include "ua/api/linux_api/linux_engine/lifecycle_reporter.h"
#include "ua/api/linux_api/linux_engine/logged_text.h"
#include "ua/api/linux_api/linux_engine/service_launcher.h"
#include "ua/api/linux_api/linux_engine/stale_shm_cleaner.h"
#include "ua/api/log_impl/log_serialize/log_uploader.h"
#include "ua/nexo_shm/mapped_shm_queue.h"
#include "ua/nexo_shm/nexo_ipc_port_shm.h"
#include "ua/signal/nexo_agent/nexo_agent_bodies.h"
#include "ua/signal/nexo_agent/nexo_agent_commands.h"
#include "ua/signal/nexo_agent/nexo_agent_packet_builder.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/thread.h"

namespace {

constexpr int kServiceExitWaitMs = 20000;
// How long a command waits at most for a free packet buffer. Buffers come
// back as the network thread sends them; a service that stopped reading is
// found by the silence time-out (2,401 ms, on the next 800 ms tick), which
// ends every wait at once. The bound holds only for a network thread that
// does not run at all.
constexpr int kSendBufferWaitMs = 10000;
const char kHasLeftText[] = "Has leaved, please recreate engine first.";

std::string TextOrEmpty(const char* text) { return text ? std::string(text) : std::string(); }

std::vector<std::string> TextList(const char** texts, int32_t count) {
  std::vector<std::string> list;
  for (int32_t i = 0; texts != nullptr && i < count; ++i) {
    if (texts[i] != nullptr) list.push_back(texts[i]);
  }
  return list;
}

// Callback threads of engines released from inside an observer call: such
// a thread cannot join itself, so it ends its loop and is joined here, by the
// next engine's creation or end, or when the library is unloaded. No thread
// is left detached.
class EndedCallbackThreads {
 public:
  static EndedCallbackThreads* Instance() {
    static EndedCallbackThreads* instance = new EndedCallbackThreads();
    return instance;
  }
  void Add(std::unique_ptr<rtc::Thread> thread) {
    rtc::MutexLock lock(&mutex_);
    threads_.push_back(std::move(thread));
  }
  // Joins every added thread but the calling one.
  void JoinAll() {
    std::vector<std::unique_ptr<rtc::Thread>> ended;
    {
      rtc::MutexLock lock(&mutex_);
      for (auto it = threads_.begin(); it != threads_.end();) {
        if ((*it)->IsCurrent()) {
          ++it;
        } else {
          ended.push_back(std::move(*it));
          it = threads_.erase(it);
        }
      }
    }
    ended.clear();  // Stops and joins, without the mutex.
  }

 private:
  rtc::Mutex mutex_;
  std::vector<std::unique_ptr<rtc::Thread>> threads_ RTC_GUARDED_BY(mutex_);
};

// Joins what is left when the library is unloaded.
struct EndedCallbackThreadsJoiner {
  ~EndedCallbackThreadsJoiner() { EndedCallbackThreads::Instance()->JoinAll(); }
} g_ended_callback_threads_joiner;

}  // namespace

KivRTCEngineImpl::KivRTCEngineImpl(KivRTCEngineEventHandler* observer,
                                   std::unique_ptr<CoreServiceChild> service, int32_t port)
    : observer_(observer),
      service_(std::move(service)),
      pid_(service_->pid()),
      queue_pid_(service_->pid()),
      port_(port) {
  EndedCallbackThreads::Instance()->JoinAll();
  callback_thread_ = rtc::Thread::Create();
  callback_thread_->SetName("RecordingCallback", nullptr);
  callback_thread_->Start();
  rtc::MutexLock lock(&handler_mutex_);
  handler_ = std::make_unique<AgentClientHandler>();
  ConnectHandlerSignals(handler_.get());
  handler_->SetBufferReturnedEvent(&buffer_returned_);
  handler_->Init("127.0.0.1", port_, pid_);
}

KivRTCEngineImpl::~KivRTCEngineImpl() {
  RTC_LOG(LS_INFO) << "~KivRTCEngine";
  CloseConnection();  // No signal from the network thread after this.
  if (callback_thread_->IsCurrent()) {
    // Released from inside an observer call: this thread ends its loop once
    // the call returns and is joined later.
    callback_thread_->Clear(this);
    callback_thread_->Quit();
    EndedCallbackThreads::Instance()->Add(std::move(callback_thread_));
  } else {
    callback_thread_->Stop();  // Waits for an observer call in progress.
    callback_thread_.reset();
  }
  {
    rtc::MutexLock lock(&engine_mutex_);
    UnmapMediaQueues(/*with_watermark=*/true);
    players_.clear();
  }
  RemovePortShmWhileServiceIsOurs();
  EndService();
  EndedCallbackThreads::Instance()->JoinAll();
}

// A service ended on a lost connection is reaped at once; its pid may then
// be another service's, whose fresh segment would go instead.
void KivRTCEngineImpl::RemovePortShmWhileServiceIsOurs() {
  if (pid_ > 0) RemovePortShm(queue_pid_);
}

void KivRTCEngineImpl::EndService() {
  if (!service_) return;
  // A service ended with a lost connection (pid_ 0) was killed and reaped
  // then; only one still ours is waited for.
  if (pid_.exchange(0) > 0) {
    // The connection is closed; the service is told to end as well, since
    // one that never took the connection would wait for it for good.
    printf("[debug] wait for sub progress exit\n");
    fflush(stdout);
    service_->Terminate();
    const bool exited = AwaitCoreServiceExit(service_.get(), kServiceExitWaitMs);
    printf("[debug] kill sub progress\n");
    fflush(stdout);
    if (!exited) {
      RTC_LOG(LS_ERROR) << "service " << service_->pid() << " did not end in "
                        << kServiceExitWaitMs << " ms: killed";
    }
    // Whether or not it was reaped: a reaped child is not signalled.
    KillCoreService(service_.get());
  }
  // On standard output as well: the release closed the session log first.
  printf("[debug] service %d ended, status %d\n", static_cast<int>(service_->pid()),
         service_->exit_status());
  fflush(stdout);
  RTC_LOG(LS_INFO) << "service " << service_->pid() << " ended, status "
                   << service_->exit_status();
  service_.reset();
}

void KivRTCEngineImpl::CloseConnection() {
  // The close waits for the network thread to send what was queued and to
  // end: taken out under the mutex, the handler is closed after it, so that
  // requests made meanwhile are refused at once instead of waiting.
  std::unique_ptr<AgentClientHandler> handler;
  {
    rtc::MutexLock lock(&handler_mutex_);
    handler = std::move(handler_);
  }
  if (!handler) {
    // Another thread is closing it: its signals may still come until then.
    handler_closed_.Wait(rtc::Event::kForever);
    return;
  }
  handler->Close();
  DisconnectHandlerSignals(handler.get());
  handler.reset();
  handler_closed_.Set();
}

void KivRTCEngineImpl::ConnectHandlerSignals(AgentClientHandler* handler) {
  handler->SignalConnectSucc.connect(this, &KivRTCEngineImpl::OnConnectSucc);
  handler->SignalClientConnect.connect(this, &KivRTCEngineImpl::OnClientConnect);
  handler->SignalProcessPacket.connect(this, &KivRTCEngineImpl::OnProcessPacket);
  handler->SignalTimeOut.connect(this, &KivRTCEngineImpl::OnTimeOut);
  handler->SignalError.connect(this, &KivRTCEngineImpl::OnError);
  handler->SignalDisconnect.connect(this, &KivRTCEngineImpl::OnDisconnect);
}

void KivRTCEngineImpl::DisconnectHandlerSignals(AgentClientHandler* handler) {
  handler->SignalConnectSucc.disconnect(this);
  handler->SignalClientConnect.disconnect(this);
  handler->SignalProcessPacket.disconnect(this);
  handler->SignalTimeOut.disconnect(this);
  handler->SignalError.disconnect(this);
  handler->SignalDisconnect.disconnect(this);
}

void KivRTCEngineImpl::Release() {
  RTC_LOG(LS_INFO) << "Release";
  // Made from inside an observer call, the release may come while the call
  // whose answer it is still runs on another thread.
  calls_.WaitForOtherThreads();
  LifecycleReporter::Destroy();
  delete this;
  // Finished last, so that the engine's own last lines reach the file.
  LogUpLoader::Instance()->FinishSessionLog();
}

KivRTCEngineEventHandler* KivRTCEngineImpl::GetEventHandler() {
  RTC_LOG(LS_INFO) << "GetEventHandler";
  return observer_;
}

int32_t KivRTCEngineImpl::SendCommand(uint16_t cmd, const std::string& body) {
  CallsInProgress::Scope in_call(&calls_);
  if (body.size() > kAgentMaxPayloadSize) {
    RTC_LOG(LS_ERROR) << "Send command " << cmd << " refused: a body of " << body.size()
                      << " bytes is more than a packet carries (" << kAgentMaxPayloadSize << ")";
    return KIV_RTC_ERR_TOO_LARGE;
  }
  // A burst of requests can take every packet buffer before the network
  // thread has sent them. The data of a push is in the queue already and the
  // service takes one slot per command, so a dropped command would leave it a
  // slot behind for good: wait for buffers to come back instead, until the
  // connection is found lost. A short fixed wait refused requests on a
  // healthy connection whenever a loaded machine ran the network thread late.
  // The wait holds no lock, so other commands and the close are not held up.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kSendBufferWaitMs);
  int result;
  for (;;) {
    // Reset before the try: a buffer returned after it wakes the wait.
    buffer_returned_.Reset();
    {
      rtc::MutexLock lock(&handler_mutex_);
      result = connection_lost_ || !handler_ ? kAgentNotConnected : handler_->Send(cmd, body);
    }
    if (result != kAgentNoBuffer) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    buffer_returned_.Wait(static_cast<int>(left.count()));
  }
  if (result != 0) {
    // One line per burst of failures, not one per call.
    if (failed_sends_.fetch_add(1) == 0) {
      RTC_LOG(LS_ERROR) << "Send command " << cmd << " failed: " << result
                        << " (further failures are counted until a send succeeds)";
    }
    return KIV_RTC_ERR_NOT_SENT;
  }
  if (const uint32_t failed = failed_sends_.exchange(0)) {
    RTC_LOG(LS_WARNING) << failed << " commands could not be sent before this one";
  }
  return 0;
}

int32_t KivRTCEngineImpl::SendInTurn(SendTurns::Turn turn, uint16_t cmd,
                                     const std::string& body) {
  turn.Wait();
  return SendCommand(cmd, body);
}

int32_t KivRTCEngineImpl::JoinChannel(const KivRTCAuthInfo& auth, const KivRTCJoinConfig& config) {
  CallsInProgress::Scope in_call(&calls_);
  RTC_LOG(LS_INFO) << "JoinChannel";
  AgentJoinInfo info;
  std::string body;
  std::optional<SendTurns::Turn> turn;
  {
    rtc::MutexLock lock(&engine_mutex_);
    ClearStaleShmFiles("shm_external_");
    if (has_left_.exchange(false)) RTC_LOG(LS_ERROR) << kHasLeftText;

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
    c = sources_;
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
    body = BuildJoinInfoBody(info);
    turn.emplace(send_turns_.Take());
  }
  // The logged form leaves the secrets out.
  Json::Value logged;
  ParseAgentBody(reinterpret_cast<const uint8_t*>(body.data()),
                 static_cast<uint32_t>(body.size()), &logged);
  logged["auth"].removeMember("token");
  logged["auth"].removeMember("nonce");
  RTC_LOG(LS_INFO) << "JoinInfo: " << LoggedText(WriteLibraryBody(logged));

  if (body.size() > kAgentMaxPayloadSize) {
    return SendInTurn(std::move(*turn), AGENT_CMD_JOIN_CHANNEL, body);
  }
  // A join is not held up by a burst that took the packet buffers: it is
  // refused at once then.
  turn->Wait();
  int result;
  {
    rtc::MutexLock handler_lock(&handler_mutex_);
    if (connection_lost_ || !handler_) {
      result = kAgentNotConnected;
    } else {
      handler_->SetJoinInfo(body);
      result = handler_->SendJoinInfo();
    }
  }
  if (result != 0) {
    RTC_LOG(LS_ERROR) << "JoinChannel not sent: " << result;
    return KIV_RTC_ERR_NOT_SENT;
  }
  LifecycleReporter::ReportJoinChannel(info.auth.appid, info.auth.channel, info.auth.userid);
  return 0;
}

int32_t KivRTCEngineImpl::LeaveChannel() {
  CallsInProgress::Scope in_call(&calls_);
  RTC_LOG(LS_INFO) << "LeaveChannel";
  std::optional<SendTurns::Turn> turn;
  {
    rtc::MutexLock lock(&engine_mutex_);
    if (has_left_) {
      RTC_LOG(LS_ERROR) << kHasLeftText;
      return -1;
    }
    published_ = false;
    has_left_ = true;
    joined_ = false;
    turn.emplace(send_turns_.Take());
  }
  // The leave may wait for a packet buffer, and the session log's close
  // for its file: neither holds up the other engine calls.
  // Set before the send: the answer may come before the send returns.
  const uint32_t leave = ++leaves_sent_;
  leave_unanswered_ = true;
  const int32_t result = SendInTurn(std::move(*turn), AGENT_CMD_LEAVE_CHANNEL, kAgentLeaveBody);
  if (result != 0) {
    leave_unanswered_ = false;
  } else {
    StartLeaveAnswerTimer(leave);
  }
  LogUpLoader::Instance()->FinishSessionLog();
  RemovePortShmWhileServiceIsOurs();
  {
    // A source enabled while the leave was sent goes as well, as if it had
    // come before the leave; a join made meanwhile keeps its sources.
    rtc::MutexLock lock(&engine_mutex_);
    if (has_left_) UnmapMediaQueues(/*with_watermark=*/false);
  }
  LifecycleReporter::ReportLeaveChannel();
  return result;
}

int32_t KivRTCEngineImpl::SetVideoProfile(int32_t profile, int32_t track) {
  // A profile outside the service's table would go into every later join
  // and publish; a track other than 1 to 3 would change nothing and say 0.
  if (profile < 0 || profile >= kAgentVideoProfileCount || track < 1 || track > 3) {
    RTC_LOG(LS_ERROR) << "SetVideoProfile refused: profile " << profile << ", track " << track
                      << " (profiles 0 to " << kAgentVideoProfileCount - 1
                      << ", tracks 1 to 3)";
    return -1;
  }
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
  return SendCommand(AGENT_CMD_PUBLISH, body);
}

int32_t KivRTCEngineImpl::Unpublish() {
  RTC_LOG(LS_INFO) << "Unpublish";
  if (!joined_) {
    RTC_LOG(LS_ERROR) << "Session is never in Call, join Channel first";
    return -1;
  }
  if (!published_.exchange(false)) {
    RTC_LOG(LS_ERROR) << "never published before, publish first";
    return -1;
  }
  return SendCommand(AGENT_CMD_UNPUBLISH, BuildUnpublishBody());
}

int32_t KivRTCEngineImpl::SetAudioChannels(int32_t type) {
  RTC_LOG(LS_INFO) << "SetAudioChannels";
  if (type > 2) return -1;
  const std::string body = BuildAudioProfileBody(type);
  RTC_LOG(LS_INFO) << "set audio type " << body;
  return SendCommand(AGENT_CMD_SET_AUDIO_PROFILE, body);
}

int32_t KivRTCEngineImpl::StartRecording() {
  RTC_LOG(LS_INFO) << "StartRecording";
  return SendCommand(AGENT_CMD_START_RECORD, kAgentStartRecordBody);
}

int32_t KivRTCEngineImpl::StopRecording() {
  RTC_LOG(LS_INFO) << "StopRecording";
  return SendCommand(AGENT_CMD_STOP_RECORD, kAgentStopRecordBody);
}

int32_t KivRTCEngineImpl::SetSubscribeVideoUids(const char** user_ids, uint32_t count) {
  RTC_LOG(LS_INFO) << "SetSubscribeVideoUids";
  return SendCommand(AGENT_CMD_SET_SUB_VIDEO_USERIDS,
                     BuildSubscribeUidsBody(TextList(user_ids, static_cast<int32_t>(count))));
}

int32_t KivRTCEngineImpl::SetSubscribeAudioUids(const char** user_ids, uint32_t count) {
  RTC_LOG(LS_INFO) << "SetSubscribeAudioUids";
  return SendCommand(AGENT_CMD_SET_SUB_AUDIO_USERIDS,
                     BuildSubscribeUidsBody(TextList(user_ids, static_cast<int32_t>(count))));
}

int32_t KivRTCEngineImpl::SendJsonMessage(uint16_t cmd, const std::string& json) {
  RTC_LOG(LS_INFO) << "SendJsonMessage" << " : " << LoggedText(json);
  return SendCommand(cmd, json);
}

KivRTCMediaPlayer* KivRTCEngineImpl::CreateMediaPlayer() {
  RTC_LOG(LS_INFO) << "CreateMediaPlayer";
  auto player = std::make_shared<KivRTCMediaPlayerImpl>(this);
  const int32_t index = player->GetIndex();
  {
    rtc::MutexLock lock(&engine_mutex_);
    players_[index] = player;
  }
  SendCommand(AGENT_CMD_MEDIA_PLAYER_CREATE, BuildMediaPlayerCreateBody(index));
  return player.get();
}

int32_t KivRTCEngineImpl::DestroyMediaPlayer(KivRTCMediaPlayer* player) {
  if (player == nullptr) return -1;
  RTC_LOG(LS_INFO) << "DestroyMediaPlayer";
  const int32_t index = player->GetIndex();
  SendCommand(AGENT_CMD_MEDIA_PLAYER_DESTROY, BuildMediaPlayerDestroyBody(index));
  std::shared_ptr<KivRTCMediaPlayerImpl> destroyed;
  {
    rtc::MutexLock lock(&engine_mutex_);
    auto found = players_.find(index);
    if (found == players_.end() || found->second.get() != player) {
      // Not ours (another engine's, or destroyed already): deleting it would
      // leave its owner with a dangling entry.
      RTC_LOG(LS_ERROR) << "DestroyMediaPlayer" << " player " << index
                        << " is not this engine's";
      return 0;
    }
    destroyed = std::move(found->second);
    players_.erase(found);
  }
  // A notification of this player running on the callback thread holds it
  // until it returns; once this barrier passed, none is left and no observer
  // call for the player follows.
  if (!callback_thread_->IsCurrent()) callback_thread_->Invoke<void>(RTC_FROM_HERE, [] {});
  return 0;
}

std::shared_ptr<KivRTCMediaPlayerImpl> KivRTCEngineImpl::FindPlayer(int32_t index) {
  rtc::MutexLock lock(&engine_mutex_);
  auto found = players_.find(index);
  return found == players_.end() ? nullptr : found->second;
}

void KivRTCEngineImpl::UnmapMediaQueues(bool with_watermark) {
  camera_queue_.reset();
  screen_queue_.reset();
  pcm_queue_.reset();
  if (with_watermark) watermark_queue_.reset();
}
