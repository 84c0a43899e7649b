/*
 * Turns packet arrival and capture times into playout delay targets that keep one audio and one
 * video stream together. ComputeRelativeDelay keeps no state and yields the lag that ComputeDelays
 * takes as input, smooths and answers in steps. The extra delays, the last targets and the running
 * average persist between calls, so each step builds on the one before. At most one of the two
 * streams holds extra delay at a time, because each step puts the other one back to the base.
 */
#include "webrtc/video/stream_synchronization.h"

#include <stdlib.h>

#include <algorithm>

#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

constexpr int kMaxChangeMs = 80;
constexpr int kMaxDeltaDelayMs = 10000;
constexpr int kFilterLength = 4;
// Differences below this are left alone.
constexpr int kMinDeltaMs = 30;
constexpr int kMaxAudioExtraDelayMs = 500;

}  // namespace

StreamSynchronization::StreamSynchronization(int video_stream_id, int audio_stream_id)
    : video_stream_id_(video_stream_id), audio_stream_id_(audio_stream_id) {}

// Example: video received at 1100 and captured at 1000, audio received at 1050 and captured at
// 1010, gives 1100 - 1050 - (1000 - 1010) = 60, so video lags by 60 ms.
bool StreamSynchronization::ComputeRelativeDelay(const Measurements& audio,
                                                 const Measurements& video,
                                                 int* relative_delay_ms) {
  int64_t audio_capture_ms = 0;
  if (!audio.rtp_to_ntp.Estimate(audio.latest_timestamp, &audio_capture_ms))
    return false;
  int64_t video_capture_ms = 0;
  if (!video.rtp_to_ntp.Estimate(video.latest_timestamp, &video_capture_ms))
    return false;
  if (video_capture_ms < 0)
    return false;
  // In 32-bit arithmetic, wrapping: the bound below rejects what wrapped.
  uint32_t delay = static_cast<uint32_t>(video.latest_receive_time_ms) -
                   static_cast<uint32_t>(audio.latest_receive_time_ms) -
                   (static_cast<uint32_t>(video_capture_ms) - static_cast<uint32_t>(audio_capture_ms));
  *relative_delay_ms = static_cast<int32_t>(delay);
  return *relative_delay_ms >= -kMaxDeltaDelayMs && *relative_delay_ms <= kMaxDeltaDelayMs;
}

bool StreamSynchronization::ComputeDelays(int relative_delay_ms, int current_audio_delay_ms,
                                          bool cap_audio_delay, int* target_audio_delay_ms,
                                          int* target_video_delay_ms) {
  const int current_video_delay_ms = *target_video_delay_ms;
  RTC_LOG(LS_VERBOSE) << "Audio delay: " << current_audio_delay_ms
                      << " current diff: " << relative_delay_ms << " for stream "
                      << audio_stream_id_;
  int current_diff_ms = current_video_delay_ms - current_audio_delay_ms + relative_delay_ms;
  // The new difference weighs a quarter, and the division truncates toward zero. From an average
  // of 0, a difference of 120 gives 30 and passes the check below; 119 gives 29 and leaves both
  // targets unwritten, with the average kept for the next call.
  average_difference_ms_ =
      ((kFilterLength - 1) * average_difference_ms_ + current_diff_ms) / kFilterLength;
  if (abs(average_difference_ms_) < kMinDeltaMs)
    return false;

  // The average is at least 30 in size here, so the step is at least 15 and never 0: 100 gives 50,
  // 400 is cut to 80.
  int step_ms = std::clamp(average_difference_ms_ / 2, -kMaxChangeMs, kMaxChangeMs);
  // Differences seen before this step must not count toward the next one.
  average_difference_ms_ = 0;
  if (step_ms > 0) {
    // Video is behind: take video's extra delay back first, else delay audio.
    if (extra_video_delay_ms_ > base_target_delay_ms_) {
      extra_video_delay_ms_ -= step_ms;
      extra_audio_delay_ms_ = base_target_delay_ms_;
    } else {
      extra_audio_delay_ms_ += step_ms;
      extra_video_delay_ms_ = base_target_delay_ms_;
    }
  } else {
    // Audio is behind: take audio's extra delay back first, else delay video.
    if (extra_audio_delay_ms_ > base_target_delay_ms_) {
      extra_audio_delay_ms_ += step_ms;
      extra_video_delay_ms_ = base_target_delay_ms_;
    } else {
      extra_video_delay_ms_ -= step_ms;
      extra_audio_delay_ms_ = base_target_delay_ms_;
    }
  }
  // Taking back more than video had, say 50 of 20, leaves -30, which is raised to the base here.
  extra_video_delay_ms_ = std::max(extra_video_delay_ms_, base_target_delay_ms_);

  int new_video_delay_ms =
      extra_video_delay_ms_ > base_target_delay_ms_ ? extra_video_delay_ms_ : last_video_delay_ms_;
  new_video_delay_ms = std::min(std::max(new_video_delay_ms, extra_video_delay_ms_),
                                base_target_delay_ms_ + kMaxDeltaDelayMs);
  int new_audio_delay_ms =
      extra_audio_delay_ms_ > base_target_delay_ms_ ? extra_audio_delay_ms_ : last_audio_delay_ms_;
  new_audio_delay_ms = std::min(std::max(new_audio_delay_ms, extra_audio_delay_ms_),
                                base_target_delay_ms_ + kMaxDeltaDelayMs);
  if (cap_audio_delay) {
    // The stored extra is capped too, so it can't pile up: 480 plus 80 is kept as 500, and a later
    // step of -80 gives 420.
    extra_audio_delay_ms_ =
        std::min(extra_audio_delay_ms_, base_target_delay_ms_ + kMaxAudioExtraDelayMs);
    new_audio_delay_ms = std::min(new_audio_delay_ms, base_target_delay_ms_ + kMaxAudioExtraDelayMs);
  }
  last_video_delay_ms_ = new_video_delay_ms;
  last_audio_delay_ms_ = new_audio_delay_ms;
  RTC_LOG(LS_VERBOSE) << "Sync video delay " << new_video_delay_ms << " for video stream "
                      << video_stream_id_ << " and audio delay " << extra_audio_delay_ms_
                      << " for audio stream " << audio_stream_id_;
  *target_video_delay_ms = new_video_delay_ms;
  *target_audio_delay_ms = new_audio_delay_ms;
  return true;
}

}  // namespace webrtc
