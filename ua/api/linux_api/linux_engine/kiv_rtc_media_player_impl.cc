#include "ua/api/linux_api/linux_engine/kiv_rtc_media_player_impl.h"

#include <atomic>

#include "ua/api/linux_api/linux_engine/agent_command_sender.h"
#include "ua/api/linux_api/linux_engine/logged_text.h"
#include "ua/base/masked_url.h"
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
  rtc::MutexLock lock(&mutex_);
  handler_ = nullptr;
}

int32_t KivRTCMediaPlayerImpl::Send(uint16_t cmd, const std::string& body) {
  // The command's own result: a lost connection or a refused body is not a
  // queued command.
  return engine_ != nullptr ? engine_->SendJsonMessage(cmd, body) : KIV_RTC_ERR_NOT_SENT;
}

int32_t KivRTCMediaPlayerImpl::SetEventHandler(KivRTCMediaPlayerEventHandler* handler) {
  RTC_LOG(LS_INFO) << "SetEventHandler";
  rtc::MutexLock lock(&mutex_);
  handler_ = handler;
  return 0;
}

KivRTCMediaPlayerEventHandler* KivRTCMediaPlayerImpl::GetEventHandler() {
  RTC_LOG(LS_INFO) << "GetEventHandler";
  rtc::MutexLock lock(&mutex_);
  return handler_;
}

int32_t KivRTCMediaPlayerImpl::LoadResource(const char* path_or_url) {
  // A URL may carry credentials (user information, query tokens): the log
  // line shows it masked, the service gets it whole.
  RTC_LOG(LS_INFO) << "LoadResource" << " : " << (path_or_url ? LoggedText(MaskedUrl(path_or_url)) : "(null)");
  if (path_or_url == nullptr) return -1;
  return Send(AGENT_CMD_MEDIA_PLAYER_LOAD_RES, BuildMediaPlayerLoadResBody(path_or_url, index_));
}

int32_t KivRTCMediaPlayerImpl::Start() {
  RTC_LOG(LS_INFO) << "Start";
  const int32_t state = GetState();
  if (state != kPrepared && state != kCompleted && state != kStopped && state != kError) {
    RTC_LOG(LS_ERROR) << " Start error with invalid state: " << state;
    return -1;
  }
  return Send(AGENT_CMD_MEDIA_PLAYER_START,
              BuildMediaPlayerControlBody(AGENT_CMD_MEDIA_PLAYER_START, index_));
}

int32_t KivRTCMediaPlayerImpl::Stop() {
  RTC_LOG(LS_INFO) << "Stop";
  const int32_t state = GetState();
  if (state < kPreparing || state > kCompleted) {
    RTC_LOG(LS_ERROR) << " Stop error with invalid state: " << state;
    return -1;
  }
  return Send(AGENT_CMD_MEDIA_PLAYER_STOP,
              BuildMediaPlayerControlBody(AGENT_CMD_MEDIA_PLAYER_STOP, index_));
}

int32_t KivRTCMediaPlayerImpl::Pause() {
  RTC_LOG(LS_INFO) << "Pause";
  return Send(AGENT_CMD_MEDIA_PLAYER_PAUSE,
              BuildMediaPlayerControlBody(AGENT_CMD_MEDIA_PLAYER_PAUSE, index_));
}

int32_t KivRTCMediaPlayerImpl::Resume() {
  RTC_LOG(LS_INFO) << "Resume";
  return Send(AGENT_CMD_MEDIA_PLAYER_RESUME,
              BuildMediaPlayerControlBody(AGENT_CMD_MEDIA_PLAYER_RESUME, index_));
}

int32_t KivRTCMediaPlayerImpl::SeekTo(uint64_t position) {
  RTC_LOG(LS_INFO) << "SeekTo";
  const int32_t state = GetState();
  if (state < kPrepared || state > kCompleted) {
    RTC_LOG(LS_ERROR) << " SeekTo error with invalid state: " << state;
    return -1;
  }
  return Send(AGENT_CMD_MEDIA_PLAYER_SEEK, BuildMediaPlayerSeekBody(index_, position));
}

int32_t KivRTCMediaPlayerImpl::SetVolume(int32_t volume) {
  RTC_LOG(LS_INFO) << "SetVolume" << " : " << volume;
  {
    rtc::MutexLock lock(&mutex_);
    volume_ = volume;
  }
  return Send(AGENT_CMD_MEDIA_PLAYER_SET_VOLUME, BuildMediaPlayerSetVolumeBody(index_, volume));
}

int32_t KivRTCMediaPlayerImpl::SetVideoSource(bool enable, int32_t source_type,
                                              int32_t render_mode) {
  RTC_LOG(LS_INFO) << "SetVideoSource" << ", enable: " << (enable ? 1 : 0)
                   << ", sourceType: " << source_type;
  return Send(AGENT_CMD_MEDIA_PLAYER_SET_VIDEO_SOURCE,
              BuildMediaPlayerSetVideoSourceBody(index_, enable, source_type, render_mode));
}

int32_t KivRTCMediaPlayerImpl::EnableAudioSource(bool enable) {
  RTC_LOG(LS_INFO) << "EnableAudioSource" << ", enable: " << (enable ? 1 : 0);
  return Send(AGENT_CMD_MEDIA_PLAYER_ENABLE_AUDIO_SOURCE,
              BuildMediaPlayerEnableAudioSourceBody(index_, enable));
}

uint64_t KivRTCMediaPlayerImpl::GetDuration() {
  rtc::MutexLock lock(&mutex_);
  return duration_;
}

uint64_t KivRTCMediaPlayerImpl::GetCurrentPosition() {
  rtc::MutexLock lock(&mutex_);
  return position_;
}

int32_t KivRTCMediaPlayerImpl::GetVolume() {
  rtc::MutexLock lock(&mutex_);
  return volume_;
}

int32_t KivRTCMediaPlayerImpl::GetState() {
  rtc::MutexLock lock(&mutex_);
  return state_;
}

int32_t KivRTCMediaPlayerImpl::GetIndex() { return index_; }

// The notifications update the mirrored state under the player mutex and
// call the application's observer after it is released: an observer may call
// the player (or the engine) back.
KivRTCMediaPlayerEventHandler* KivRTCMediaPlayerImpl::handler() {
  rtc::MutexLock lock(&mutex_);
  return handler_;
}

void KivRTCMediaPlayerImpl::UpdateState(int32_t state) {
  {
    rtc::MutexLock lock(&mutex_);
    state_ = state;
  }
  if (KivRTCMediaPlayerEventHandler* observer = handler()) observer->OnStateChange(this, state);
}

void KivRTCMediaPlayerImpl::NotifyEvent(int32_t event, int32_t code) {
  if (KivRTCMediaPlayerEventHandler* observer = handler()) {
    observer->OnEventNotify(this, event, code);
  }
}

void KivRTCMediaPlayerImpl::UpdateProgress(uint64_t position) {
  {
    rtc::MutexLock lock(&mutex_);
    position_ = position;
  }
  if (KivRTCMediaPlayerEventHandler* observer = handler()) {
    observer->OnPlayingProgress(this, position);
  }
}

void KivRTCMediaPlayerImpl::UpdateDuration(uint64_t duration) {
  rtc::MutexLock lock(&mutex_);
  duration_ = duration;
}

void KivRTCMediaPlayerImpl::OnVideoStreamChanged(int32_t width, int32_t height, int32_t fps) {
  KivRTCMediaPlayerEventHandler* observer = handler();
  if (observer == nullptr) return;
  RTC_LOG(LS_INFO) << "OnVideoStreamChanged" << " width = " << width << ", height = " << height
                   << ", fps = " << fps;
  observer->OnVideoStreamChanged(this, width, height, fps);
}
