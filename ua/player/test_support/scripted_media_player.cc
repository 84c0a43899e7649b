#include "ua/player/test_support/scripted_media_player.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <future>

#include "webrtc/rtc_base/location.h"
#include "webrtc/rtc_base/mutex.h"

namespace {

rtc::Mutex g_live_mutex;
std::vector<ScriptedMediaPlayer*> g_live RTC_GUARDED_BY(g_live_mutex);

bool StateIn(int32_t state, int32_t first, int32_t last) {
  return state >= first && state <= last;
}

}  // namespace

std::unique_ptr<MediaPlayer> ScriptedMediaPlayer::Create() {
  return std::make_unique<ScriptedMediaPlayer>();
}

std::vector<ScriptedMediaPlayer*> ScriptedMediaPlayer::Live() {
  rtc::MutexLock hold(&g_live_mutex);
  return g_live;
}

ScriptedMediaPlayer::ScriptedMediaPlayer() {
  rtc::MutexLock hold(&g_live_mutex);
  g_live.push_back(this);
}

ScriptedMediaPlayer::~ScriptedMediaPlayer() {
  if (state_ != kMediaPlayerStateIdle || thread_) Uninit();
  rtc::MutexLock hold(&g_live_mutex);
  g_live.erase(std::remove(g_live.begin(), g_live.end(), this), g_live.end());
}

void ScriptedMediaPlayer::SetState(int32_t state) {
  state_ = state;
  if (MediaPlayerEventHandler* events = events_) events->OnStateChange(this, state);
}

int ScriptedMediaPlayer::Init() {
  if (!thread_) {
    thread_ = rtc::Thread::Create();
    thread_->SetName("ScriptedPlayer", this);
    thread_->Start();
  }
  SetState(kMediaPlayerStateInited);
  return 0;
}

int ScriptedMediaPlayer::Uninit() {
  // Joined here: no handler call comes from the player after this.
  if (thread_) thread_->Stop();
  thread_.reset();
  SetState(kMediaPlayerStateIdle);
  rtc::MutexLock hold(&mutex_);
  opened_ = false;
  position_ms_ = 0;
  return 0;
}

void ScriptedMediaPlayer::SetEventHandler(MediaPlayerEventHandler* handler) { events_ = handler; }

void ScriptedMediaPlayer::SetDataHandler(MediaPlayerDataHandler* handler) { data_ = handler; }

int ScriptedMediaPlayer::Prepare(const char* path_or_url) {
  const int32_t state = state_;
  if (!path_or_url || !thread_ ||
      (state != kMediaPlayerStateInited && state != kMediaPlayerStateStopped &&
       state != kMediaPlayerStateError)) {
    return -1;
  }
  SetState(kMediaPlayerStatePreparing);
  const std::string path = path_or_url;
  thread_->PostTask(RTC_FROM_HERE, [this, path] { OpenOnThread(path); });
  return 0;
}

void ScriptedMediaPlayer::OpenOnThread(const std::string& path) {
  // Opened as a file and read as text, nothing else: the path is data.
  std::ifstream file(path);
  if (!file) {
    SetState(kMediaPlayerStateError);
    if (MediaPlayerEventHandler* events = events_) {
      events->OnEventNotify(this, kMediaPlayerEventError, kMediaPlayerErrorStreamFailed);
    }
    return;
  }
  Script script;
  std::string line;
  while (std::getline(file, line)) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const long long value = atoll(line.c_str() + equals + 1);
    if (key == "duration") script.duration_ms = value;
    if (key == "width") script.width = static_cast<int>(value);
    if (key == "height") script.height = static_cast<int>(value);
    if (key == "fps") script.fps = static_cast<int>(value);
    if (key == "sample_rate") script.sample_rate = static_cast<int>(value);
    if (key == "channels") script.channels = static_cast<int>(value);
    if (key == "frames") script.frames = static_cast<int>(value);
  }
  {
    rtc::MutexLock hold(&mutex_);
    script_ = script;
    opened_ = true;
    position_ms_ = 0;
  }
  MediaPlayerEventHandler* events = events_;
  if (events && script.sample_rate > 0) {
    PlayerCodecParams params;
    params.sample_rate = script.sample_rate;
    params.channels = script.channels < 2 ? 1 : 2;
    params.frame_size = 1024;
    events->OnCodecParamtersNotify(this, &params);
  }
  SetState(kMediaPlayerStatePrepared);
}

ScriptedMediaPlayer::Script ScriptedMediaPlayer::script() {
  rtc::MutexLock hold(&mutex_);
  return script_;
}

int ScriptedMediaPlayer::Start() {
  const int32_t state = state_;
  // From ERROR the real player reopens the source and fails again.
  if (!thread_ || (state != kMediaPlayerStatePrepared && state != kMediaPlayerStateCompleted &&
                   state != kMediaPlayerStateStopped)) {
    return -1;
  }
  thread_->PostTask(RTC_FROM_HERE, [this] { PlayOnThread(); });
  return 0;
}

void ScriptedMediaPlayer::PlayOnThread() {
  const int32_t state = state_;
  if (state != kMediaPlayerStatePrepared && state != kMediaPlayerStateCompleted &&
      state != kMediaPlayerStateStopped) {
    return;
  }
  const Script script = this->script();
  MediaPlayerDataHandler* data = data_;
  if (data && script.width > 0) {
    data->OnMediaPlayerVideoInfoChange(this, script.width, script.height, script.fps);
  }
  SetState(kMediaPlayerStateStarted);
  for (int i = 0; i < script.frames; ++i) {
    DeliverVideoOnThread();
    DeliverAudioOnThread();
  }
  uint64_t position;
  {
    rtc::MutexLock hold(&mutex_);
    position_ms_ += 1000;
    position = position_ms_;
  }
  ReportProgressOnThread(position);
}

void ScriptedMediaPlayer::DeliverMedia() {
  if (!thread_) return;
  thread_->PostTask(RTC_FROM_HERE, [this] {
    DeliverVideoOnThread();
    DeliverAudioOnThread();
  });
}

void ScriptedMediaPlayer::DeliverVideoOnThread() {
  const Script script = this->script();
  if (script.width <= 0 || script.height <= 0) return;
  const int chroma_width = (script.width + 1) / 2;
  const int chroma_height = (script.height + 1) / 2;
  PlayerVideoFrame frame;
  frame.size = static_cast<uint32_t>(script.width * script.height +
                                     2 * chroma_width * chroma_height);
  frame.data = static_cast<uint8_t*>(malloc(frame.size));
  for (uint32_t i = 0; i < frame.size; ++i) frame.data[i] = static_cast<uint8_t>(i * 7);
  frame.stride_y = script.width;
  frame.stride_u = frame.stride_v = chroma_width;
  frame.width = script.width;
  frame.height = script.height;
  MediaPlayerDataHandler* data = data_;
  const int result = data ? data->OnMediaPlayerVideoData(this, frame) : -1;
  // Taken (0): the handler frees it. Refused: it stays the player's.
  if (result != 0) free(frame.data);
  rtc::MutexLock hold(&mutex_);
  video_results_.push_back(result);
}

void ScriptedMediaPlayer::DeliverAudioOnThread() {
  const Script script = this->script();
  if (script.sample_rate <= 0) return;
  const int channels = script.channels < 2 ? 1 : 2;
  std::vector<int16_t> samples(static_cast<size_t>(script.sample_rate / 100 * channels));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 31);
  PlayerAudioFrame frame;
  frame.data = reinterpret_cast<const uint8_t*>(samples.data());
  frame.size = static_cast<int32_t>(samples.size() * sizeof(int16_t));
  frame.channels = channels;
  frame.sample_rate = script.sample_rate;
  MediaPlayerDataHandler* data = data_;
  const int result = data ? data->OnMediaPlayerAudioData(this, frame) : -1;
  rtc::MutexLock hold(&mutex_);
  audio_results_.push_back(result);
}

void ScriptedMediaPlayer::ReportProgressOnThread(uint64_t position_ms) {
  if (MediaPlayerEventHandler* events = events_) events->OnPlayingProgress(this, position_ms);
}

int ScriptedMediaPlayer::Stop() {
  if (!StateIn(state_, kMediaPlayerStatePreparing, kMediaPlayerStateCompleted)) return -1;
  {
    rtc::MutexLock hold(&mutex_);
    position_ms_ = 0;
  }
  SetState(kMediaPlayerStateStopped);
  return 0;
}

int ScriptedMediaPlayer::Pause() {
  if (state_ != kMediaPlayerStateStarted) return -1;
  SetState(kMediaPlayerStatePaused);
  return 0;
}

int ScriptedMediaPlayer::Resume() {
  if (state_ != kMediaPlayerStatePaused) return -1;
  SetState(kMediaPlayerStateStarted);
  return 0;
}

int ScriptedMediaPlayer::SeekTo(uint64_t position_ms) {
  const int32_t state = state_;
  if (!thread_ || !StateIn(state, kMediaPlayerStatePrepared, kMediaPlayerStateCompleted)) {
    return -1;
  }
  const Script script = this->script();
  if (script.duration_ms > 0 && position_ms > static_cast<uint64_t>(script.duration_ms)) {
    return -1;
  }
  {
    rtc::MutexLock hold(&mutex_);
    position_ms_ = position_ms;
  }
  thread_->PostTask(RTC_FROM_HERE, [this, position_ms] {
    if (MediaPlayerEventHandler* events = events_) {
      events->OnEventNotify(this, kMediaPlayerEventSeekComplete, 0);
    }
    ReportProgressOnThread(position_ms);
  });
  if (state == kMediaPlayerStateCompleted) SetState(kMediaPlayerStateStarted);
  return 0;
}

int64_t ScriptedMediaPlayer::GetDuration() {
  if (!StateIn(state_, kMediaPlayerStatePrepared, kMediaPlayerStateCompleted)) return -1;
  rtc::MutexLock hold(&mutex_);
  return opened_ ? script_.duration_ms : 0;
}

int64_t ScriptedMediaPlayer::GetCurrentPosition() {
  if (!StateIn(state_, kMediaPlayerStatePrepared, kMediaPlayerStatePaused)) return -1;
  rtc::MutexLock hold(&mutex_);
  return static_cast<int64_t>(position_ms_);
}

void ScriptedMediaPlayer::Flush() {
  if (!thread_) return;
  // Posted, not invoked: a blocking Invoke may run before the posted tasks.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> ran = done->get_future();
  thread_->PostTask(RTC_FROM_HERE, [done] { done->set_value(); });
  ran.wait();
}

std::vector<int> ScriptedMediaPlayer::video_results() {
  rtc::MutexLock hold(&mutex_);
  return video_results_;
}

std::vector<int> ScriptedMediaPlayer::audio_results() {
  rtc::MutexLock hold(&mutex_);
  return audio_results_;
}
