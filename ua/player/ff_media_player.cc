/*
 * Forwards player calls to one pipeline and carries the pipeline's callbacks back to the
 * registered handlers. The playback state is not set by Start, Pause or the like but follows the
 * state messages that the pipeline sends. A separate thread polls the position and reports
 * progress while the state allows it. State, last reported position and handler pointers are
 * atomics, as callers, pipeline threads and the progress thread share them; player_ itself has no
 * lock, so the thread is joined before the pipeline is released.
 */
#include "ua/player/ff_media_player.h"

#include <chrono>

#include "webrtc/rtc_base/logging.h"

namespace {
constexpr auto kProgressPoll = std::chrono::milliseconds(10);
constexpr uint64_t kProgressStepMs = 1000;
}  // namespace

FFMediaPlayer::FFMediaPlayer() : FFMediaPlayer(std::make_unique<FFPlayer>()) {}

// Registers this object for both kinds of callback at once, so messages sent during Init already
// update the state. A null pipeline is tolerated: operations then return -1, except GetDuration
// and Uninit, which return 0.
FFMediaPlayer::FFMediaPlayer(std::unique_ptr<FFPlayer> pipeline) : player_(std::move(pipeline)) {
  if (player_) {
    player_->SetEventHandler(this);
    player_->SetDataHandler(this);
  }
}

FFMediaPlayer::~FFMediaPlayer() {
  if (state_ != kMediaPlayerStateIdle) {
    Stop();
    Uninit();
  }
  // Also needed in the idle state, since destroying a joinable std::thread ends the process.
  StopProgress();
  player_.reset();
}

// The callbacks load the pointer once and call through that copy. A call under way may still use
// the former handler after this returns, so that handler has to outlive it.
void FFMediaPlayer::SetEventHandler(MediaPlayerEventHandler* handler) {
  RTC_LOG(LS_INFO) << "MediaPlayer::SetEventHandler() eventHandler = " << handler;
  event_handler_ = handler;
}

void FFMediaPlayer::SetDataHandler(MediaPlayerDataHandler* handler) {
  RTC_LOG(LS_INFO) << "MediaPlayer::SetDataHandler() dataHandler = " << handler;
  data_handler_ = handler;
}

int FFMediaPlayer::Init() {
  RTC_LOG(LS_INFO) << "MediaPlayer::Init()";
  if (!player_)
    return -1;
  int ret = player_->Init();
  RTC_LOG(LS_INFO) << "MediaPlayer::Init() player init ret = " << ret;
  return ret;
}

int FFMediaPlayer::Uninit() {
  RTC_LOG(LS_INFO) << "MediaPlayer::Uninit()";
  if (player_) {
    Stop();
    int ret = player_->Uninit();
    RTC_LOG(LS_INFO) << "MediaPlayer::Uninit() player Uninit ret = " << ret;
  }
  // Set here directly, so the handler gets no OnStateChange for it. It comes last, to override
  // states the pipeline reports while it shuts down.
  state_ = kMediaPlayerStateIdle;
  last_progress_ms_ = 0;
  return 0;
}

int FFMediaPlayer::Prepare(const char* path_or_url) {
  RTC_LOG(LS_INFO) << "MediaPlayer::Prepare()";
  if (!player_)
    return -1;
  if (!path_or_url) {
    RTC_LOG(LS_ERROR) << "MediaPlayer::Prepare() path is NULL";
    return -1;
  }
  int ret = player_->Prepare(path_or_url);
  RTC_LOG(LS_INFO) << "MediaPlayer::Prepare() player Prepare ret = " << ret;
  return ret;
}

// Waits for the thread, at most one poll interval plus a running handler call. It must not run on
// the progress thread itself, as a thread cannot join itself; so OnPlayingProgress must not call
// Stop. A second call finds nothing to join.
void FFMediaPlayer::StopProgress() {
  progress_stop_ = true;
  if (progress_thread_.joinable())
    progress_thread_.join();
}

int FFMediaPlayer::Start() {
  RTC_LOG(LS_INFO) << "MediaPlayer::Start()";
  if (!player_)
    return -1;
  int32_t state = state_;
  // A replay begins at a small position, which would stay unreported until it passed the old one.
  // The thread is joined first so that it cannot store an old position after the reset. This
  // happens even if the pipeline then refuses to start.
  if (state == kMediaPlayerStateCompleted || state == kMediaPlayerStateError) {
    StopProgress();
    last_progress_ms_ = 0;
  }
  int ret = player_->Start();
  RTC_LOG(LS_INFO) << "MediaPlayer::Start() player Start ret = " << ret;
  if (ret != 0)
    return ret;
  RTC_LOG(LS_INFO) << "MediaPlayer::Start() start playback progress thread";
  // A thread still running from an earlier Start is kept. The flag must be cleared before a new
  // one begins, or it would exit at its first check.
  if (!progress_thread_.joinable()) {
    progress_stop_ = false;
    progress_thread_ = std::thread([this] { ProgressThread(); });
  }
  return 0;
}

int FFMediaPlayer::Stop() {
  RTC_LOG(LS_INFO) << "MediaPlayer::Stop()";
  if (!player_)
    return -1;
  // Comes before the pipeline's Stop, so no position is polled or reported while it stops.
  StopProgress();
  int ret = player_->Stop();
  RTC_LOG(LS_INFO) << "MediaPlayer::Stop() player Stop ret = " << ret;
  last_progress_ms_ = 0;
  return ret;
}

int FFMediaPlayer::Pause() {
  RTC_LOG(LS_INFO) << "MediaPlayer::Pause()";
  if (!player_)
    return -1;
  int ret = player_->Pause();
  RTC_LOG(LS_INFO) << "MediaPlayer::Pause() player Pause ret = " << ret;
  return ret;
}

int FFMediaPlayer::Resume() {
  RTC_LOG(LS_INFO) << "MediaPlayer::Resume()";
  if (!player_)
    return -1;
  int ret = player_->Resume();
  RTC_LOG(LS_INFO) << "MediaPlayer::Resume() player Resume ret = " << ret;
  return ret;
}

int FFMediaPlayer::SeekTo(uint64_t position_ms) {
  RTC_LOG(LS_INFO) << "MediaPlayer::SeekTo()";
  RTC_LOG(LS_INFO) << "MediaPlayer::SeekTo() millisecond = " << position_ms;
  if (!player_)
    return -1;
  int ret = player_->SeekTo(position_ms);
  RTC_LOG(LS_INFO) << "MediaPlayer::SeekTo() player SeekTo ret = " << ret;
  // Lets a backward seek be reported at once. After a report at 60000, a seek to 5000 would
  // otherwise stay silent until 61000.
  if (ret == 0)
    last_progress_ms_ = 0;
  return ret;
}

int64_t FFMediaPlayer::GetDuration() {
  RTC_LOG(LS_INFO) << "MediaPlayer::GetDuration()";
  if (!player_)
    return 0;
  int64_t duration = player_->GetDuration();
  RTC_LOG(LS_INFO) << "MediaPlayer::GetDuration() player return duration = " << duration;
  return duration;
}

int64_t FFMediaPlayer::GetCurrentPosition() {
  RTC_LOG(LS_INFO) << "MediaPlayer::GetCurrentPosition()";
  if (!player_)
    return -1;
  int64_t position = player_->GetCurrentPosition();
  RTC_LOG(LS_INFO) << "MediaPlayer::GetCurrentPosition() player return pos = " << position;
  return position;
}

void FFMediaPlayer::ProgressThread() {
  while (true) {
    if (!player_)
      return;
    if (progress_stop_) {
      RTC_LOG(LS_INFO) << "MediaPlayer::Start() exit playback progress thread";
      return;
    }
    int32_t state = state_;
    // In other states the thread idles rather than ends, so reports go on when the state returns
    // to one of these.
    if (state == kMediaPlayerStatePrepared || state == kMediaPlayerStateStarted ||
        state == kMediaPlayerStatePaused) {
      int64_t position = player_->GetCurrentPosition();
      // Zero stands for no report since the last start, stop or seek. With 3000 here, a position
      // of 3990 is skipped and 4000 is reported.
      uint64_t last = last_progress_ms_;
      // A negative position (the state changed between the check and the
      // call) would go out as a huge unsigned one: it is not reported.
      if (position > 0 &&
          (last == 0 || static_cast<uint64_t>(position) >= last + kProgressStepMs)) {
        // Stored before the handler runs, so a SeekTo made inside the handler keeps its reset to
        // 0.
        last_progress_ms_ = position;
        if (MediaPlayerEventHandler* handler = event_handler_)
          handler->OnPlayingProgress(this, position);
      }
    }
    std::this_thread::sleep_for(kProgressPoll);
  }
}

void FFMediaPlayer::OnMsgNotify(int msg, int arg) {
  MediaPlayerEventHandler* handler = event_handler_;
  switch (msg) {
    case kFfpMsgPlaybackStateChanged: {
      // The cast turns a negative value into a huge one, so a single comparison rejects both ends.
      // A rejected value leaves the state as it was, yet the handler is still told the current
      // state.
      if (static_cast<uint32_t>(arg) <= kMediaPlayerStateError)
        state_ = arg;
      int32_t state = state_;
      RTC_LOG(LS_INFO) << "MediaPlayer::OnMsgNotify() state update cur state = " << state;
      if (handler)
        handler->OnStateChange(this, state);
      break;
    }
    case kFfpMsgSeekComplete:
      RTC_LOG(LS_INFO) << "MediaPlayer::OnMsgNotify() FFP_MSG_SEEK_COMPLETE";
      if (handler)
        handler->OnEventNotify(this, kMediaPlayerEventSeekComplete, 0);
      break;
    case kFfpMsgError:
      RTC_LOG(LS_INFO) << "MediaPlayer::OnMsgNotify() FFP_MSG_ERROR arg = " << arg;
      if (handler)
        handler->OnEventNotify(this, kMediaPlayerEventError, arg);
      break;
    default:
      break;  // completion arrives as the state change; buffering is not reported
  }
}

void FFMediaPlayer::OnCodecMsgNotify(const PlayerCodecParams* params) {
  RTC_LOG(LS_INFO) << "MediaPlayer::OnCodecMsgNotify, channels:" << params->channels
                   << ", sampleRate:" << params->sample_rate;
  // The copy lives until the handler returns, so a handler has to copy what it wants to keep.
  PlayerCodecParams copy = *params;
  if (MediaPlayerEventHandler* handler = event_handler_)
    handler->OnCodecParamtersNotify(this, &copy);
}

int FFMediaPlayer::OnVideoData(PlayerVideoFrame frame) {
  // Without a handler the result is -1, which tells the pipeline that nobody took the frame.
  MediaPlayerDataHandler* handler = data_handler_;
  return handler ? handler->OnMediaPlayerVideoData(this, frame) : -1;
}

int FFMediaPlayer::OnAudioData(PlayerAudioFrame frame) {
  MediaPlayerDataHandler* handler = data_handler_;
  return handler ? handler->OnMediaPlayerAudioData(this, frame) : -1;
}

int FFMediaPlayer::OnVideoInfoChange(int width, int height, int fps) {
  MediaPlayerDataHandler* handler = data_handler_;
  return handler ? handler->OnMediaPlayerVideoInfoChange(this, width, height, fps) : -1;
}
