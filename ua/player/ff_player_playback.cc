// The playback thread "FFP_PT": clocks, pacing and output of PCM and pictures.
#include <algorithm>
#include <cmath>

#include "ua/player/ff_picture_output.h"
#include "ua/player/kivrtc_ff_player.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/platform_thread_types.h"

extern "C" {
#include <libavutil/time.h>
#include <libswresample/swresample.h>
}

namespace {

// Seconds the playback thread sleeps between two passes. Refresh can shorten the wait but not
// lengthen it, so a frame that falls due is noticed about 5 ms late at worst, plus the time of the
// pass itself.
constexpr double kRefreshRate = 0.005;
constexpr double kVisualRefreshStep = 0.02;
constexpr double kAudioBatchSeconds = 0.1;
// ComputeTargetDelay tolerates a drift between video and master clock of one frame delay, held
// between these two bounds: a 0.01 s delay still tolerates 0.04 s, a 2 s delay only 0.5 s.
constexpr double kSyncThresholdMin = 0.04;
constexpr double kSyncThresholdMax = 0.5;
constexpr double kFrameDupThreshold = 0.1;
// A frame timer further behind the clock than this is moved to the present, so that a stall is
// forgotten instead of being made up with a burst of frames.
constexpr double kTimerResetThreshold = 0.5;
constexpr double kAudioStartHoldMax = 1.0;
constexpr int kMaxDivergenceLogs = 50;
constexpr int64_t kFpsLogIntervalUs = 60000000;

// Milliseconds of a pts in seconds; a NaN or negative pts (whose conversion
// to an unsigned integer is undefined) takes `last`.
uint64_t TimestampMs(double pts, uint64_t last) {
  // The fraction of a millisecond is cut off: 1.2345 s gives 1234.
  return std::isnan(pts) || pts < 0 ? last : static_cast<uint64_t>(pts * 1000);
}

}  // namespace

// Reads the stream indices (atomic): the video decoder asks while the close
// of a run takes the audio stream away.
SyncType FFPlayer::MasterSyncType(VideoState* is) {
  // An index below 0 means that the stream is not open. A video master then falls back to audio,
  // and an audio master to the external clock.
  if (is->av_sync_type == static_cast<int>(SyncType::kVideo))
    return is->video_stream >= 0 ? SyncType::kVideo : SyncType::kAudio;
  if (is->av_sync_type == static_cast<int>(SyncType::kAudio))
    return is->audio_stream >= 0 ? SyncType::kAudio : SyncType::kExternal;
  return SyncType::kExternal;
}

// The result can be NaN, for instance from the external clock after a seek by bytes, so a caller
// has to test a difference made with it before using it.
double FFPlayer::MasterClock(VideoState* is) {
  switch (MasterSyncType(is)) {
    case SyncType::kVideo:
      return is->vidclk.Get();
    case SyncType::kAudio:
      return is->audclk.Get();
    default:
      return is->extclk.Get();
  }
}

// Runs until playback_stop_ is set. Nothing is delivered while show_mode is -1; ReadSetUp gives it
// 0 or 2 once it has tried to open the audio and video streams.
void FFPlayer::PlaybackThread(VideoState* is) {
  RTC_LOG(LS_INFO) << "FFPlayer playback_thread() start";
  rtc::SetCurrentThreadName("FFP_PT");
  while (!playback_stop_) {
    double remaining = kRefreshRate;
    if (is->show_mode != -1 && (!is->paused || is->force_refresh))
      Refresh(is, &remaining);
    // 0.005 becomes 5000 microseconds. The test also keeps a negative wait away from the
    // conversion to unsigned, which would be undefined.
    if (remaining > 0)
      av_usleep(static_cast<unsigned>(remaining * 1000000.0));
  }
  RTC_LOG(LS_INFO) << "FFPlayer playback_thread() end";
}

// One pass of the playback thread: takes over a timer restart left by TogglePause, trims the
// external clock, then offers audio and video whatever is due.
void FFPlayer::Refresh(VideoState* is, double* remaining) {
  // The exchange reads and clears the flag in one step, so each request moves the timers once.
  // Left alone after a pause, both timers would lag by its whole length and the waiting frames
  // would look late.
  if (is->timers_reset.exchange(false))
    is->frame_timer = is->audio_frame_timer = is->resume_time;
  if (!is->paused && MasterSyncType(is) == SyncType::kExternal && is->realtime)
    UpdateExternalClockSpeed(is);
  if (is->show_mode != 0 && is->audio_st) {
    double now = ClockNow();
    // Without pictures the next pass is timed to the 20 ms step: with last_vis_time 10.000 and now
    // 10.018, the wait shrinks from 5 ms to 2 ms.
    if (!is->force_refresh && now <= is->last_vis_time + kVisualRefreshStep)
      *remaining = std::min(*remaining, is->last_vis_time + kVisualRefreshStep - now);
    else
      is->last_vis_time = now;
  }
  // Audio goes first because it updates the audio clock and last_audio_timestamp_ms_, which
  // VideoDisplay measures against in the same pass.
  AudioDisplay(is);
  VideoDisplay(is);
}

// Steers the speed by how full the packet queues are, in steps of 0.001 per pass. One open stream
// with two packets or fewer is enough to slow the clock, while speeding up needs more than ten in
// every open one of the two. In between, the speed drifts back to 1.0.
void FFPlayer::UpdateExternalClockSpeed(VideoState* is) {
  double speed = is->extclk.speed();
  if ((is->video_stream >= 0 && is->videoq.packets() <= 2) ||
      (is->audio_stream >= 0 && is->audioq.packets() <= 2)) {
    is->extclk.SetSpeed(std::max(0.9, speed - 0.001));
  } else if ((is->video_stream < 0 || is->videoq.packets() > 10) &&
             (is->audio_stream < 0 || is->audioq.packets() > 10)) {
    is->extclk.SetSpeed(std::min(1.01, speed + 0.001));
  } else if (speed != 1.0) {
    // The quotient is just the sign of 1.0 - speed: 1.005 goes to 1.004, and 0.950 to 0.951. The
    // test for 1.0 above keeps the division from being 0 by 0.
    is->extclk.SetSpeed(speed + 0.001 * (1.0 - speed) / std::fabs(1.0 - speed));
  }
}

// Returns the handler's result, or -1 without a handler. AudioDisplay takes anything but 0 as a
// refusal and keeps the frame queued.
int FFPlayer::NotifyAudioData(const PlayerAudioFrame& frame) {
  RTC_LOG(LS_VERBOSE) << "FFPlayer::notify_audio_data() timestamp = " << frame.timestamp_ms;
  last_audio_timestamp_ms_ = frame.timestamp_ms;
  // The subtraction is done on the low 32 bits and then read as signed, so it gives the right sign
  // even across a wrap. Audio at 5400 and video at 5000 give 400, which is logged; the reverse
  // gives -400.
  int32_t diff = static_cast<int32_t>(static_cast<uint32_t>(frame.timestamp_ms) -
                                      static_cast<uint32_t>(last_video_timestamp_ms_));
  if (divergence_logs_ < kMaxDivergenceLogs && (diff > 300 || diff < -300)) {
    RTC_LOG(LS_INFO) << "FFPlayer::notify_audio_data() av sync video_timestamp = "
                     << last_video_timestamp_ms_ << ", audio_timestamp = " << frame.timestamp_ms;
    ++divergence_logs_;
  }
  // The member is read once, so that the null test and the call see the same handler.
  FFPlayerDataHandler* handler = data_handler_;
  return handler ? handler->OnAudioData(frame) : -1;
}

// On 0 the picture's buffer has gone to the handler. On any other result, including the -1 for no
// handler, it still belongs to VideoDisplay, which frees it.
int FFPlayer::NotifyVideoData(const PlayerVideoFrame& frame) {
  RTC_LOG(LS_VERBOSE) << "FFPlayer::notify_video_data() timestamp = " << frame.timestamp_ms;
  last_video_timestamp_ms_ = frame.timestamp_ms;
  FFPlayerDataHandler* handler = data_handler_;
  return handler ? handler->OnVideoData(frame) : -1;
}

// The first audio of a run waits for the video's first picture, at most
// kAudioStartHoldMax: the audio clock, the master, starts with the first PCM
// delivered, and a frame-threaded decoder gives its first picture only after
// several packets (150-400 ms after the audio's first under a loaded
// ThreadSanitizer run, and the pictures until then were dropped).
bool FFPlayer::AudioStartHeld(VideoState* is) {
  // No hold once audio has played, when no video is shown, when a picture is already waiting, or
  // when the video decoder has finished the current serial and no first picture can be expected
  // from it.
  if (first_audio_frame_ || is->show_mode != 0 || is->pictq.Remaining() > 0 ||
      is->viddec.finished == is->videoq.serial())
    return false;
  const double now = ClockNow();
  // 0 stands for a hold that has not begun. Started at 20.0, the hold ends at 21.0 even if there
  // is still no picture.
  if (audio_start_held_since_ == 0)
    audio_start_held_since_ = now;
  return now - audio_start_held_since_ < kAudioStartHoldMax;
}

// Waits until the frame at the head of the queue is due, then converts and delivers up to about a
// tenth of a second of PCM in one go. A refusal by the handler ends the batch with the frame still
// queued.
void FFPlayer::AudioDisplay(VideoState* is) {
  // AudioStartHeld comes last because its first call starts the hold's time, which should run only
  // while decoded audio is really waiting.
  if (!is->audio_st || is->sampq.Remaining() == 0 || AudioStartHeld(is))
    return;
  QueuedFrame* af;
  while (true) {
    if (is->paused)
      return;
    af = is->sampq.Peek();
    // A frame whose serial differs from the packet queue's was decoded before the queue was
    // restarted, so it is dropped unheard.
    if (af->serial == is->audioq.serial())
      break;
    RTC_LOG(LS_VERBOSE) << "FFPlayer::audio_display() ap->serial != is->audioq.serial";
    is->sampq.Next();
    if (is->sampq.Remaining() == 0)
      return;
  }
  double delay = af->duration;
  double time = ClockNow();
  RTC_LOG(LS_VERBOSE) << "FFPlayer::audio_display() atime = " << time
                      << " audio_frame_timer = " << is->audio_frame_timer << " delay = " << delay
                      << " ap->pts = " << af->pts;
  // With the timer at 10.000 and a frame of 0.021 s, nothing happens before 10.021.
  if (time < is->audio_frame_timer + delay)
    return;
  if (delay > 0 && time - is->audio_frame_timer > kTimerResetThreshold)
    is->audio_frame_timer = time;
  // Seconds of PCM delivered in this call. Frames of 1024 samples at 48 kHz last 0.0213 s, so the
  // fifth brings it to 0.107 and ends the loop. The timer has advanced by the same sum, so the
  // next batch waits until the clock has caught up.
  double batch = 0;
  while (is->sampq.Remaining() > 0) {
    af = is->sampq.Peek();
    AVFrame* frame = af->frame;
    is->audio_frame_timer += af->duration;
    int in_channels = frame->ch_layout.nb_channels;
    // Mono stays mono, and anything with two or more channels is mixed to stereo.
    int out_channels = in_channels < 2 ? 1 : 2;
    // Zeroed: a copy first frees what its destination holds.
    AVChannelLayout out_layout{}, in_layout{};
    av_channel_layout_default(&out_layout, out_channels);
    // A layout of unspecified order only tells how many channels there are, so the default layout
    // for that count stands in for it, as it does when the copy fails.
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_copy(&in_layout, &frame->ch_layout) < 0)
      av_channel_layout_default(&in_layout, in_channels);
    // A fresh converter for each frame carries nothing over from the one before. The sample rate
    // is the same on both sides, so it changes only sample format and channel count.
    SwrContext* swr = nullptr;
    // S16 takes 2 bytes per sample and channel: 1024 stereo samples need 4096 bytes.
    size_t bytes = static_cast<size_t>(frame->nb_samples) * out_channels * 2;
    if (pcm_.size() < bytes)
      pcm_.resize(bytes);
    // The PCM handed out lies in pcm_, which the next frame overwrites, so a handler that keeps
    // the data needs a copy.
    uint8_t* out = pcm_.data();
    int converted = -1;
    if (swr_alloc_set_opts2(&swr, &out_layout, AV_SAMPLE_FMT_S16, frame->sample_rate, &in_layout,
                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                            nullptr) >= 0 &&
        swr_init(swr) >= 0) {
      converted = swr_convert(swr, &out, frame->nb_samples,
                              const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    }
    swr_free(&swr);
    av_channel_layout_uninit(&in_layout);
    av_channel_layout_uninit(&out_layout);
    PlayerAudioFrame pcm;
    pcm.data = out;
    // After a failed conversion the frame still goes out, with size 0, so that the timestamps and
    // clocks move on.
    pcm.size = converted > 0 ? converted * out_channels * 2 : 0;
    pcm.channels = out_channels;
    pcm.sample_rate = frame->sample_rate;
    pcm.timestamp_ms = TimestampMs(af->pts, last_audio_timestamp_ms_);
    // first_frame_ is shared with VideoDisplay: whichever of the two gets here first reports the
    // started state.
    if (!first_frame_) {
      RTC_LOG(LS_INFO) << "FFPlayer::audio_display() first frame playback";
      first_frame_ = true;
      ChangeState(kMediaPlayerStateStarted);
    }
    int ret = NotifyAudioData(pcm);
    if (ret != 0) {
      RTC_LOG(LS_VERBOSE) << "FFPlayer::audio_display() ERROR notify_audio_data ret = " << ret;
      return;
    }
    // The clocks move only after the handler has taken the PCM. A NaN pts leaves them as they
    // were.
    if (!std::isnan(af->pts)) {
      is->audclk.Set(af->pts, af->serial);
      is->extclk.SyncTo(&is->audclk);
    }
    if (!first_audio_frame_) {
      first_audio_frame_ = true;
      RTC_LOG(LS_INFO) << "FFPlayer::audio_display() first audio frame play";
      RTC_LOG(LS_INFO) << "FFPlayer::audio_display() first audio frame play channel = "
                       << out_channels << " sampleRate = " << pcm.sample_rate
                       << " pts = " << pcm.timestamp_ms;
    }
    batch += af->duration;
    is->sampq.Next();
    if (batch > kAudioBatchSeconds)
      break;
  }
}

// Seconds from `a` to `b`, or 0 across a change of serial, so that the first picture after it need
// not wait. Pictures at 2.00 and 2.04 give 0.04. A gap that is NaN, not positive or longer than
// max_frame_duration is no usable duration, and `a`'s own is returned.
double FFPlayer::FrameDuration(VideoState* is, const QueuedFrame* a, const QueuedFrame* b) {
  if (a->serial != b->serial)
    return 0.0;
  double duration = b->pts - a->pts;
  if (std::isnan(duration) || duration <= 0 || duration > is->max_frame_duration)
    return a->duration;
  return duration;
}

// Stretches or shortens the time the last picture stays up so that video follows the master clock.
// With video as the master there is nothing to follow and the delay is returned as it came.
double FFPlayer::ComputeTargetDelay(VideoState* is, double delay) {
  if (MasterSyncType(is) != SyncType::kVideo) {
    double diff = is->vidclk.Get() - MasterClock(is);
    double threshold = std::max(kSyncThresholdMin, std::min(kSyncThresholdMax, delay));
    // A NaN or a difference beyond max_frame_duration says more about broken timestamps than about
    // drift, so it corrects nothing.
    if (!std::isnan(diff) && std::fabs(diff) < is->max_frame_duration) {
      // Negative means that video is behind: a delay of 0.04 with diff -0.1 becomes 0. When video
      // is ahead by 0.1, the same delay doubles to 0.08, while a long delay of 0.2 with diff 0.3
      // takes the whole correction at once and becomes 0.5.
      if (diff <= -threshold)
        delay = std::max(0.0, delay + diff);
      else if (diff >= threshold && delay > kFrameDupThreshold)
        delay = delay + diff;
      else if (diff >= threshold)
        delay = 2 * delay;
    }
    av_log(nullptr, AV_LOG_TRACE, "video: delay=%0.3f A-V=%f\n", delay, -diff);
  }
  return delay;
}

// Delivers at most one picture per call. The loop repeats only to pass over pictures that are
// stale, late or impossible to convert; a picture that is early or refused stays at the head for a
// later pass.
void FFPlayer::VideoDisplay(VideoState* is) {
  if (!is->video_st || is->pictq.Remaining() == 0)
    return;
  // One unit of the stream's time base, the smallest step that can put a repeated pts in order.
  const double tick = av_q2d(is->video_st->time_base);
  bool audio_playing_known = false, audio_playing = false;
  while (true) {
    if (is->paused)
      return;
    QueuedFrame* vp = is->pictq.Peek();
    if (vp->serial != is->videoq.serial()) {
      is->pictq.Next();
      if (is->pictq.Remaining() == 0)
        return;
      continue;
    }
    QueuedFrame* lastvp = is->pictq.PeekLast();
    // A new serial starts a new timeline, so the timer restarts here. FrameDuration gives 0 for
    // such a pair.
    if (lastvp->serial != vp->serial) {
      is->frame_timer = ClockNow();
      RTC_LOG(LS_VERBOSE) << "FFPlayer::video_display() reset is->frame_timer = " << is->frame_timer;
    }
    // Keeps the pts strictly rising: 3.000 after 3.000 with a tick of 0.001 becomes 3.001. When
    // lastvp and vp are the same entry there is nothing to compare.
    if (lastvp != vp && vp->pts <= lastvp->pts) {
      RTC_LOG(LS_VERBOSE) << "FFPlayer::video_display() vp->pts <= lastvp->pts, " << vp->pts
                          << " " << lastvp->pts;
      vp->pts = lastvp->pts + tick;
    }
    double last_duration = FrameDuration(is, lastvp, vp);
    double delay = ComputeTargetDelay(is, last_duration);
    double time = ClockNow();
    if (is->frame_timer + delay > time)
      return;
    // Adding the delay, rather than taking the present time, keeps the few milliseconds of polling
    // lateness from adding up over many pictures.
    is->frame_timer += delay;
    if (delay > 0 && time - is->frame_timer > kTimerResetThreshold) {
      is->frame_timer = time;
      RTC_LOG(LS_VERBOSE) << "FFPlayer::video_display() SYNC_THRESHOLD reset is->frame_timer = "
                          << time;
    }
    // With one picture left, the hold-back uses the picture's own duration.
    double duration = vp->duration;
    if (is->pictq.Remaining() > 1) {
      QueuedFrame* next = is->pictq.PeekNext();
      if (next->pts <= vp->pts) {
        RTC_LOG(LS_VERBOSE) << "FFPlayer::video_display() vp->pts >= next->pts, " << vp->pts
                            << " " << next->pts;
        next->pts = vp->pts + tick;
      }
      duration = FrameDuration(is, vp, next);
      // A picture is skipped only if another is queued behind it and its own time is already over:
      // shown from 10.00 for 0.04 s, it is dropped at 10.05. A single step must show its picture,
      // and with video as the master nothing sets a pace to be late against.
      if (!is->step && MasterSyncType(is) != SyncType::kVideo &&
          time > is->frame_timer + duration) {
        ++is->frame_drops_late;
        // The dropped picture's time has passed: the video clock takes it,
        // so that the next picture's target delay measures from there. Left
        // at the last one shown, a stretch of late pictures kept the delay
        // at 0 and the frame timer still, and the pictures after it were
        // dropped as late too, those ahead of the master clock as well.
        if (!std::isnan(vp->pts))
          is->vidclk.Set(vp->pts, vp->serial);
        is->pictq.Next();
        RTC_LOG(LS_VERBOSE) << "FFPlayer::video_display() drop frame";
        continue;
      }
    }
    if (!audio_playing_known) {
      audio_playing_known = true;
      // Once the audio has been decoded and played to its end, last_audio_timestamp_ms_ stands
      // still. Holding pictures back against it would then stop the video for good.
      audio_playing = is->audio_st && (is->auddec.finished != is->audioq.serial() ||
                                       is->sampq.Remaining() > 0);
    }
    // A picture may lead the last PCM by two durations. With 0.04 s pictures and audio at 1000 ms,
    // one at 1.050 s goes out and one at 1.100 s waits.
    if (audio_playing && !std::isnan(vp->pts) &&
        vp->pts * 1000 > duration * 2 * 1000 + last_audio_timestamp_ms_) {
      RTC_LOG(LS_VERBOSE) << "FFPlayer::video_display() video too fast, wait , video_pts = "
                          << static_cast<int64_t>(vp->pts * 1000)
                          << ", audio_pts = " << last_audio_timestamp_ms_;
      return;
    }
    PictureOutput out = BuildPictureOutput(vp->frame, vp->sar);
    if (!out.frame.data) {
      RTC_LOG(LS_ERROR) << "FFPlayer::video_display() error sample size linesize[0] = "
                        << vp->frame->linesize[0] << " linesize[1] = " << vp->frame->linesize[1]
                        << " linesize[2] = " << vp->frame->linesize[2]
                        << " width = " << vp->width << " height = " << vp->height;
      // The picture is removed, because offering it again would fail the same way and block those
      // behind it.
      is->pictq.Next();
      if (is->pictq.Remaining() == 0)
        return;
      continue;
    }
    if (out.corrected && !convert_logged_) {
      convert_logged_ = true;
      RTC_LOG(LS_INFO) << "FFPlayer::video_display() video frame need convert with par = "
                       << out.par << " dar = " << out.dar << " dest_width = " << out.frame.width
                       << " dest_height = " << out.frame.height;
    }
    if (!first_frame_) {
      RTC_LOG(LS_INFO) << "FFPlayer::video_display() first frame playback";
      first_frame_ = true;
      ChangeState(kMediaPlayerStateStarted);
    }
    out.frame.timestamp_ms = TimestampMs(vp->pts, last_video_timestamp_ms_);
    int ret = NotifyVideoData(out.frame);
    // The picture stays in the queue and its output is built again at the next attempt, so this
    // buffer has to go.
    if (ret != 0) {
      free(out.frame.data);
      RTC_LOG(LS_VERBOSE) << "FFPlayer::video_display() ERROR notify_video_data ret = " << ret;
      return;
    }
    // The video clock follows the delivered pictures, as the audio clock
    // follows the delivered PCM: without it video-only sources would report
    // the seek target forever and the target delay would never correct.
    if (!std::isnan(vp->pts))
      is->vidclk.Set(vp->pts, vp->serial);
    if (!first_video_frame_) {
      first_video_frame_ = true;
      video_frames_ = 0;
      video_frames_start_us_ = av_gettime_relative();
      RTC_LOG(LS_INFO) << "FFPlayer::video_display() first video frame play width = "
                       << out.frame.width << " height = " << out.frame.height
                       << " pts = " << out.frame.timestamp_ms << " sar.num = " << vp->sar.num
                       << " sar.den = " << vp->sar.den;
      FFPlayerDataHandler* handler = data_handler_;
      // ReadSetUp announced the size from the codec parameters. If the built picture has another
      // one, the handler is told once, after the first picture it took.
      if (handler && (out.frame.width != vp->width || out.frame.height != vp->height))
        handler->OnVideoInfoChange(out.frame.width, out.frame.height, frame_rate_);
    }
    ++video_frames_;
    if (av_gettime_relative() - video_frames_start_us_ >= kFpsLogIntervalUs) {
      // The count covers about 60 s: 1500 pictures are logged as 25.
      RTC_LOG(LS_INFO) << "FFPlayer::video_display() video fps = " << video_frames_ / 60;
      video_frames_ = 0;
      video_frames_start_us_ = av_gettime_relative();
    }
    is->pictq.Next();
    is->force_refresh = true;
    // A step ends with its one delivered picture, by going back to pause.
    if (is->step && !is->paused)
      TogglePause(is);
    return;
  }
}

// Flips between paused and running, and keeps the three clocks in the same state as is->paused.
void FFPlayer::TogglePause(VideoState* is) {
  RTC_LOG(LS_INFO) << "FFPlayer::stream_toggle_pause() current is->paused = " << is->paused;
  if (is->paused) {
    // The timers belong to the playback thread: it takes the new start at
    // its next refresh, before it delivers anything.
    double now = ClockNow();
    // Has to be stored before timers_reset, because Refresh reads it as soon as it sees the flag.
    is->resume_time = now;
    is->timers_reset = true;
    RTC_LOG(LS_INFO) << "FFPlayer::stream_toggle_pause() reset is->frame_timer = " << now;
    RTC_LOG(LS_INFO) << "FFPlayer::stream_toggle_pause() reset is->audio_frame_timer = " << now;
    // This is what ReadLoop got from av_read_pause. ENOSYS means the source has no pause of its
    // own; the audio and video clocks are then still paused when they are set to the current time
    // below.
    if (is->read_pause_return != AVERROR(ENOSYS)) {
      is->vidclk.SetPaused(false);
      is->audclk.SetPaused(false);
    }
    is->audclk.SetAtCurrentTime();
    is->vidclk.SetAtCurrentTime();
  }
  is->extclk.SetAtCurrentTime();
  bool paused = !is->paused;
  is->paused = paused;
  is->audclk.SetPaused(paused);
  is->vidclk.SetPaused(paused);
  is->extclk.SetPaused(paused);
}
