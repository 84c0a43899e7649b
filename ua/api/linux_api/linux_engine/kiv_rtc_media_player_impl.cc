#include "ua/api/linux_api/linux_engine/kiv_rtc_media_player_impl.h"

#include <atomic>

#include "ua/api/linux_api/linux_engine/agent_command_sender.h"
#include "ua/signal/nexo_agent/nexo_agent_bodies.h"
#include "ua/signal/nexo_agent/nexo_agent_commands.h"
#include "webrtc/rtc_base/logging.h"

namespace {

enum PlayerState { kIdle, kInited, kPreparing, kPrepared, kStarted, kPaused, kCompleted,
                   kStopped, kError };

std::atomic<int32_t> g_next_player_index{0};

}  // namespace

KivRTCMediaPlayerImpl::KivRTCMediaPlayerImpl(AgentCommandSender* engine)
    : engine_(engine), index_(g_next_player_index++) {
  RTC_LOG(LS_INFO) << "KivRTCMediaPlayer" << " index = " << index_;
}

KivRTCMediaPlayerImpl::~KivRTCMediaPlayerImpl() {
  RTC_LOG(LS_INFO) << "~KivRTCMediaPlayer";
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  engine_ = nullptr;
  handler_ = nullptr;
  duration_ = 0;
  volume_ = 100;
}

void KivRTCMediaPlayerImpl::Send(uint16_t cmd, const std::string& body) {
  if (engine_ != nullptr) engine_->SendJsonMessage(cmd, body);
}

int32_t KivRTCMediaPlayerImpl::SetEventHandler(KivRTCMediaPlayerEventHandler* handler) {
  RTC_LOG(LS_INFO) << "SetEventHandler";
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  handler_ = handler;
  return 0;
}

KivRTCMediaPlayerEventHandler* KivRTCMediaPlayerImpl::GetEventHandler() {
  RTC_LOG(LS_INFO) << "GetEventHandler";
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return handler_;
}

int32_t KivRTCMediaPlayerImpl::LoadResource(const char* path_or_url) {
  RTC_LOG(LS_INFO) << "LoadResource" << " : " << (path_or_url ? path_or_url : "(null)");
  if (path_or_url == nullptr) return -1;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Send(AGENT_CMD_MEDIA_PLAYER_LOAD_RES, BuildMediaPlayerLoadResBody(path_or_url, index_));
  return 0;
}

int32_t KivRTCMediaPlayerImpl::Start() {
  RTC_LOG(LS_INFO) << "Start";
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (state_ != kPrepared && state_ != kCompleted && state_ != kStopped && state_ != kError) {
    RTC_LOG(LS_ERROR) << " Start error with invalid state: " << state_;
    return -1;
  }
  Send(AGENT_CMD_MEDIA_PLAYER_START, BuildMediaPlayerControlBody(AGENT_CMD_MEDIA_PLAYER_START, index_));
  return 0;
}

int32_t KivRTCMediaPlayerImpl::Stop() {
  RTC_LOG(LS_INFO) << "Stop";
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (state_ < kPreparing || state_ > kCompleted) {
    RTC_LOG(LS_ERROR) << " Stop error with invalid state: " << state_;
    return -1;
  }
  Send(AGENT_CMD_MEDIA_PLAYER_STOP, BuildMediaPlayerControlBody(AGENT_CMD_MEDIA_PLAYER_STOP, index_));
  return 0;
}

int32_t KivRTCMediaPlayerImpl::Pause() {
  RTC_LOG(LS_INFO) << "Pause";
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Send(AGENT_CMD_MEDIA_PLAYER_PAUSE, BuildMediaPlayerControlBody(AGENT_CMD_MEDIA_PLAYER_PAUSE, index_));
  return 0;
}

int32_t KivRTCMediaPlayerImpl::Resume() {
  RTC_LOG(LS_INFO) << "Resume";
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Send(AGENT_CMD_MEDIA_PLAYER_RESUME,
       BuildMediaPlayerControlBody(AGENT_CMD_MEDIA_PLAYER_RESUME, index_));
  return 0;
}

int32_t KivRTCMediaPlayerImpl::SeekTo(uint64_t position) {
  RTC_LOG(LS_INFO) << "SeekTo";
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (state_ < kPrepared || state_ > kCompleted) {
    RTC_LOG(LS_ERROR) << " SeekTo error with invalid state: " << state_;
    return -1;
  }
  Send(AGENT_CMD_MEDIA_PLAYER_SEEK, BuildMediaPlayerSeekBody(index_, position));
  return 0;
}

int32_t KivRTCMediaPlayerImpl::SetVolume(int32_t volume) {
  RTC_LOG(LS_INFO) << "SetVolume" << " : " << volume;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  volume_ = volume;
  Send(AGENT_CMD_MEDIA_PLAYER_SET_VOLUME, BuildMediaPlayerSetVolumeBody(index_, volume));
  return 0;
}

int32_t KivRTCMediaPlayerImpl::SetVideoSource(bool enable, int32_t source_type,
                                              int32_t render_mode) {
  RTC_LOG(LS_INFO) << "SetVideoSource" << ", enable: " << (enable ? 1 : 0)
                   << ", sourceType: " << source_type;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Send(AGENT_CMD_MEDIA_PLAYER_SET_VIDEO_SOURCE,
       BuildMediaPlayerSetVideoSourceBody(index_, enable, source_type, render_mode));
  return 0;
}

int32_t KivRTCMediaPlayerImpl::EnableAudioSource(bool enable) {
  RTC_LOG(LS_INFO) << "EnableAudioSource" << ", enable: " << (enable ? 1 : 0);
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Send(AGENT_CMD_MEDIA_PLAYER_ENABLE_AUDIO_SOURCE,
       BuildMediaPlayerEnableAudioSourceBody(index_, enable));
  return 0;
}

uint64_t KivRTCMediaPlayerImpl::GetDuration() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return duration_;
}

uint64_t KivRTCMediaPlayerImpl::GetCurrentPosition() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return position_;
}

int32_t KivRTCMediaPlayerImpl::GetVolume() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return volume_;
}

int32_t KivRTCMediaPlayerImpl::GetState() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return state_;
}

int32_t KivRTCMediaPlayerImpl::GetIndex() { return index_; }

void KivRTCMediaPlayerImpl::UpdateState(int32_t state) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  state_ = state;
  if (handler_) handler_->OnStateChange(this, state);
}

void KivRTCMediaPlayerImpl::NotifyEvent(int32_t event, int32_t code) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (handler_) handler_->OnEventNotify(this, event, code);
}

void KivRTCMediaPlayerImpl::UpdateProgress(uint64_t position) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  position_ = position;
  if (handler_) handler_->OnPlayingProgress(this, position);
}

void KivRTCMediaPlayerImpl::UpdateDuration(uint64_t duration) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  duration_ = duration;
}

void KivRTCMediaPlayerImpl::OnVideoStreamChanged(int32_t width, int32_t height, int32_t fps) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (handler_ == nullptr) return;
  RTC_LOG(LS_INFO) << "OnVideoStreamChanged" << " width = " << width << ", height = " << height
                   << ", fps = " << fps;
  handler_->OnVideoStreamChanged(this, width, height, fps);
}
