/*
 * Carries out the player's control operations, which check the current state and then open, adjust
 * or close the one run held in video_state_. Prepare opens a run and returns before it is ready;
 * Start then launches the playback thread, or reopens the same path after an end, a stop or an
 * error. CloseRun is the common way down: it joins the playback thread before it closes the run
 * that thread works on. State changes go through ChangeState, which also tells the event handler.
 */
#include "ua/player/kivrtc_ff_player.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

extern "C" {
#include <libavutil/mathematics.h>
}

namespace {

// The longest a reopening Start blocks its caller while it waits for PREPARED.
constexpr auto kPrepareWait = std::chrono::seconds(10);

// Players initialised in this process: the first sets up FFmpeg's network
// layer, the last to un-initialise tears it down.
rtc::Mutex g_players_mutex;
int g_players RTC_GUARDED_BY(g_players_mutex) = 0;

bool StateIn(int32_t state, std::initializer_list<int32_t> states) {
  for (int32_t s : states)
    if (s == state)
      return true;
  return false;
}

}  // namespace

// The table is indexed by the state's value, so its order must follow the constants: 4 gives
// "STARTED", while -1 and 9 give "UNKNOWN".
const char* FFPlayerStateName(int32_t state) {
  static const char* const kNames[] = {"IDLE",    "INITED",    "PREPARING",
                                       "PREPARED", "STARTED",  "PAUSED",
                                       "COMPLETED", "STOPPED", "ERROR"};
  return state >= 0 && state <= 8 ? kNames[state] : "UNKNOWN";
}

FFPlayer::FFPlayer() {
  RTC_LOG(LS_INFO) << "FFPlayer::FFPlayer()";
  flush_packet_ = av_packet_alloc();
  RTC_CHECK(flush_packet_);
  // The packet's data points at the packet itself, an address that no demuxed payload has, so the
  // pointer alone can mark a flush.
  flush_packet_->data = reinterpret_cast<uint8_t*>(flush_packet_);
  ChangeState(kMediaPlayerStateIdle);
}

FFPlayer::~FFPlayer() {
  RTC_LOG(LS_INFO) << "FFPlayer::~FFPlayer()";
  // Callers stop the player first; one that did not still gets its threads
  // ended rather than a crash.
  PlaybackAbort();
  // The exchange takes the pointer out before the run is closed, so nothing finds a closed run in
  // video_state_.
  if (VideoState* is = video_state_.exchange(nullptr))
    StreamClose(is);
  if (initialised_)
    Uninit();
  av_dict_free(&format_opts_);
  av_dict_free(&codec_opts_);
  flush_packet_->data = nullptr;
  av_packet_free(&flush_packet_);
}

// The state is stored before the notice, so a handler that calls state() from the callback sees
// this state or a later one. The handler runs on the calling thread.
void FFPlayer::ChangeState(int32_t state) {
  state_ = state;
  RTC_LOG(LS_INFO) << "FFPlayer::state_change() to state  = " << state
                   << " name = " << FFPlayerStateName(state);
  RTC_LOG(LS_INFO) << "FFPlayer notify msg FFP_MSG_PLAYBACK_STATE_CHANGED to state = " << state;
  Notify(kFfpMsgPlaybackStateChanged, state);
}

void FFPlayer::Notify(int msg, int arg) {
  // One load serves both the test and the call, so a handler cleared in between cannot turn the
  // call into one through null.
  if (FFPlayerEventHandler* handler = event_handler_)
    handler->OnMsgNotify(msg, arg);
}

int FFPlayer::Init() {
  RTC_LOG(LS_INFO) << "FFPlayer::Init()";
  RTC_LOG(LS_INFO) << "FFPlayer KivRtc_ffp_global_init()";
  // The flag makes a player count once: a second Init leaves g_players as it is, so a single
  // Uninit still balances it.
  if (!initialised_) {
    initialised_ = true;
    rtc::MutexLock lock(&g_players_mutex);
    if (g_players++ == 0)
      avformat_network_init();
  }
  ChangeState(kMediaPlayerStateInited);
  return 0;
}

int FFPlayer::Uninit() {
  RTC_LOG(LS_INFO) << "FFPlayer::Uninit()";
  RTC_LOG(LS_INFO) << "FFPlayer KivRtc_ffp_global_uninit()";
  // av_dict_free also nulls the pointer, so the destructor may free the same options again.
  av_dict_free(&format_opts_);
  av_dict_free(&codec_opts_);
  if (initialised_) {
    initialised_ = false;
    rtc::MutexLock lock(&g_players_mutex);
    if (--g_players == 0)
      avformat_network_deinit();
  }
  ChangeState(kMediaPlayerStateIdle);
  return 0;
}

void FFPlayer::SetEventHandler(FFPlayerEventHandler* handler) {
  RTC_LOG(LS_INFO) << "FFPlayer::SetEventHandler() eventHandler = " << handler;
  event_handler_ = handler;
}

void FFPlayer::SetDataHandler(FFPlayerDataHandler* handler) {
  RTC_LOG(LS_INFO) << "FFPlayer::SetDataHandler() dataHandler = " << handler;
  data_handler_ = handler;
}

void FFPlayer::PlaybackStart() {
  RTC_LOG(LS_INFO) << "FFPlayer playback_thread()";
  // An earlier PlaybackAbort left the flag true, and a new thread would see it as its own order to
  // stop. No joinable thread may be left here either: assigning over one terminates the process.
  playback_stop_ = false;
  VideoState* is = video_state_;
  playback_thread_ = std::thread([this, is] { PlaybackThread(is); });
}

// Does nothing harmful when no thread runs. It must not be called on the playback thread, which
// cannot join itself, and the same holds for Stop when called from a callback on that thread.
void FFPlayer::PlaybackAbort() {
  RTC_LOG(LS_INFO) << "FFPlayer playback_abort()";
  playback_stop_ = true;
  if (playback_thread_.joinable())
    playback_thread_.join();
}

// The playback thread is joined first, since it uses both the run and the fields reset below
// without a lock.
void FFPlayer::CloseRun() {
  PlaybackAbort();
  if (VideoState* is = video_state_.exchange(nullptr))
    StreamClose(is);
  {
    rtc::MutexLock lock(&buffering_mutex_);
    buffering_ = false;
  }
  first_frame_ = first_video_frame_ = first_audio_frame_ = convert_logged_ = false;
  audio_start_held_since_ = 0;
  video_frames_ = 0;
  video_frames_start_us_ = 0;
  last_video_timestamp_ms_ = last_audio_timestamp_ms_ = 0;
  divergence_logs_ = 0;
}

int FFPlayer::Prepare(const char* path) {
  RTC_LOG(LS_INFO) << "FFPlayer::Prepare()";
  int32_t state = state_;
  if (!path || !StateIn(state, {kMediaPlayerStateInited, kMediaPlayerStateStopped,
                                kMediaPlayerStateError})) {
    RTC_LOG(LS_ERROR) << "FFPlayer::Prepare() error with path = " << (path ? path : "")
                      << " player_state = " << FFPlayerStateName(state);
    return -1;
  }
  // Options of an earlier Prepare are dropped, so a file opened after a URL gets none of the
  // network ones.
  av_dict_free(&format_opts_);
  av_dict_free(&codec_opts_);
  if (strncmp(path, "http", 4) == 0) {
    av_dict_set(&format_opts_, "timeout", "30000000", 0);
    av_dict_set(&format_opts_, "reconnect", "1", 0);
  }
  // A failed run stays in video_state_ until it is closed here; otherwise the new pointer would
  // overwrite it.
  if (state == kMediaPlayerStateError) {
    RTC_LOG(LS_INFO) << "FFPlayer::Prepare() calling at error state, should stop at first";
    CloseRun();
  }
  input_path_ = path;
  // Set before the open, because the read thread may report PREPARED at once and a later PREPARING
  // would overwrite that.
  ChangeState(kMediaPlayerStatePreparing);
  rtc::MutexLock lock(&mutex_);
  VideoState* is = StreamOpen(input_path_);
  if (!is) {
    RTC_LOG(LS_ERROR) << "FFPlayer::Prepare() stream_open failed";
    return -1;
  }
  video_state_ = is;
  return 0;
}

int FFPlayer::Start() {
  RTC_LOG(LS_INFO) << "FFPlayer::Start()";
  int32_t state = state_;
  if (!StateIn(state, {kMediaPlayerStatePrepared, kMediaPlayerStateCompleted,
                       kMediaPlayerStateStopped, kMediaPlayerStateError})) {
    RTC_LOG(LS_ERROR) << "FFPlayer::Start() error with invalid state  = "
                      << FFPlayerStateName(state);
    return -1;
  }
  // STARTED is not set here. Until it arrives, a second Start finds the thread joinable and
  // returns 0 without another one.
  if (state == kMediaPlayerStatePrepared) {
    if (!playback_thread_.joinable())
      PlaybackStart();
    return 0;
  }
  if (state == kMediaPlayerStateCompleted)
    RTC_LOG(LS_INFO) << "FFPlayer::Start() calling at completed state, should stop at first";
  // Stop has already closed the run of a STOPPED player; after COMPLETED or ERROR it is still
  // there.
  if (state != kMediaPlayerStateStopped)
    CloseRun();
  RTC_LOG(LS_INFO) << "FFPlayer::Start() reopen file with state = " << FFPlayerStateName(state);
  return ReopenAndWait();
}

int FFPlayer::ReopenAndWait() {
  rtc::MutexLock lock(&mutex_);
  VideoState* is = StreamOpen(input_path_);
  if (!is) {
    RTC_LOG(LS_ERROR) << "FFPlayer::Start() error with stream_open failed";
    return -1;
  }
  video_state_ = is;
  auto deadline = std::chrono::steady_clock::now() + kPrepareWait;
  // The wait releases mutex_, which the read thread needs to mark its end. Wakeups can be
  // spurious, so the conditions are checked again each time round.
  while (state_ != kMediaPlayerStatePrepared && !is->read_thread_ended &&
         prepared_.wait_until(mutex_, deadline) != std::cv_status::timeout) {
  }
  // The state decides, not the result of the wait: a PREPARED that came just at the deadline still
  // counts.
  if (state_ != kMediaPlayerStatePrepared) {
    RTC_LOG(LS_ERROR) << "FFPlayer::Start() error with stream_open failed after waiting.";
    return -1;
  }
  PlaybackStart();
  return 0;
}

int FFPlayer::Stop() {
  RTC_LOG(LS_INFO) << "FFPlayer::Stop()";
  int32_t state = state_;
  // Relies on the numeric order of the states, PREPARING to COMPLETED. ERROR lies above it, and
  // the next Prepare or Start closes that run.
  if (state < kMediaPlayerStatePreparing || state > kMediaPlayerStateCompleted) {
    RTC_LOG(LS_ERROR) << "FFPlayer::Stop() error with invalid state  = "
                      << FFPlayerStateName(state);
    return -1;
  }
  CloseRun();
  ChangeState(kMediaPlayerStateStopped);
  return 0;
}

int FFPlayer::Pause() {
  RTC_LOG(LS_INFO) << "FFPlayer::Pause()";
  int32_t state = state_;
  VideoState* is = video_state_;
  // Pause and Resume share TogglePause, so this check is what keeps a second Pause from resuming.
  if (state != kMediaPlayerStateStarted || !is) {
    RTC_LOG(LS_ERROR) << "FFPlayer::Pause() error with invalid state  = "
                      << FFPlayerStateName(state);
    return -1;
  }
  RTC_LOG(LS_INFO) << "FFPlayer::toggle_pause()";
  TogglePause(is);
  is->step = false;
  ChangeState(kMediaPlayerStatePaused);
  return 0;
}

int FFPlayer::Resume() {
  RTC_LOG(LS_INFO) << "FFPlayer::Resume()";
  int32_t state = state_;
  VideoState* is = video_state_;
  if (state != kMediaPlayerStatePaused || !is) {
    RTC_LOG(LS_ERROR) << "FFPlayer::Resume() error with invalid state  = "
                      << FFPlayerStateName(state);
    return -1;
  }
  RTC_LOG(LS_INFO) << "FFPlayer::toggle_pause()";
  TogglePause(is);
  is->step = false;
  ChangeState(kMediaPlayerStateStarted);
  return 0;
}

int FFPlayer::SeekTo(uint64_t position_ms) {
  RTC_LOG(LS_INFO) << "FFPlayer::SeekTo()";
  int32_t state = state_;
  if (state < kMediaPlayerStatePrepared || state > kMediaPlayerStateCompleted) {
    RTC_LOG(LS_ERROR) << "FFPlayer::SeekTo() error with invalid state  = "
                      << FFPlayerStateName(state);
    return -1;
  }
  VideoState* is = video_state_;
  if (!is || !is->ic) {
    RTC_LOG(LS_ERROR) << "FFPlayer::SeekTo() error with invalid video_state  = NULL";
    return -1;
  }
  int64_t target = av_rescale(static_cast<int64_t>(position_ms), 1000, 1);
  int64_t duration = is->ic->duration;
  // Compared before start_time is added, since the duration is a length: with 1000000
  // microseconds, 1000 ms passes and 1001 ms is refused. An unknown duration is negative and skips
  // the check.
  if (duration > 0 && target > duration) {
    RTC_LOG(LS_ERROR) << "FFPlayer::SeekTo() error with seek_pos larger than duration = "
                      << duration / 1000;
    return -1;
  }
  if (is->ic->start_time != AV_NOPTS_VALUE && is->ic->start_time >= 0)
    target += is->ic->start_time;
  StreamSeek(is, target, 0, false);
  // The run is still open after COMPLETED, so the seek plays on without a reopen. PREPARED and
  // PAUSED stay as they are.
  if (state == kMediaPlayerStateCompleted)
    ChangeState(kMediaPlayerStateStarted);
  return 0;
}

int64_t FFPlayer::GetCurrentPosition() {
  RTC_LOG(LS_VERBOSE) << "FFPlayer::GetCurrentPosition()";
  int32_t state = state_;
  if (state < kMediaPlayerStatePrepared || state > kMediaPlayerStatePaused) {
    RTC_LOG(LS_ERROR) << "FFPlayer::GetCurrentPosition() error with invalid state  = "
                      << FFPlayerStateName(state);
    return -1;
  }
  VideoState* is = video_state_;
  if (!is)
    return 0;
  // A seek not yet served reports its target: the clocks still run on the
  // old position until the read thread flushes the queues.
  double seconds = is->seek_req ? NAN : MasterClock(is);
  // Also taken when the master clock has no time yet.
  if (std::isnan(seconds))
    return is->seek_pos / 1000;
  return static_cast<int64_t>(seconds * 1000);
}

int64_t FFPlayer::GetDuration() {
  RTC_LOG(LS_INFO) << "FFPlayer::GetDuration()";
  int32_t state = state_;
  if (state < kMediaPlayerStatePrepared || state > kMediaPlayerStateCompleted) {
    RTC_LOG(LS_ERROR) << "FFPlayer::GetDuration() error with invalid state  = "
                      << FFPlayerStateName(state);
    return -1;
  }
  VideoState* is = video_state_;
  if (!is || !is->ic)
    return 0;
  // An unknown duration is reported as 0, not as FFmpeg's marker rescaled.
  int64_t duration = is->ic->duration == AV_NOPTS_VALUE ? 0 : av_rescale(is->ic->duration, 1, 1000);
  RTC_LOG(LS_INFO) << "FFPlayer::GetDuration() duration = " << duration << "ms";
  return duration;
}
