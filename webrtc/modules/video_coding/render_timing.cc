/*
 * Turns RTP timestamps and measured delays into two answers for a frame: when to render it and how
 * long to wait before decoding it. Arrivals feed the extrapolator, decode times feed the filter,
 * and the caller supplies the jitter delay. EstimateRenderTime adds the current delay to the
 * extrapolated local time, and WaitTimeUntilDecode counts back from a render time. Decode times
 * and the jitter delay shift the target, which AdvanceCurrentDelay uses as its ceiling.
 */
#include "webrtc/modules/video_coding/render_timing.h"

#include <algorithm>

#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {
namespace {

constexpr int64_t kMinHistogramSeconds = 10;

}  // namespace

// A slave keeps a raw pointer into its master, so the master must outlive it. own_extrapolator_ is
// declared before extrapolator_, and the initializer that reads it depends on that order.
VCMRenderTiming::VCMRenderTiming(Clock* clock, VCMRenderTiming* master)
    : clock_(clock),
      own_extrapolator_(master ? nullptr
                               : new TimestampExtrapolator(clock->TimeInMilliseconds())),
      extrapolator_(master ? master->extrapolator_ : own_extrapolator_.get()),
      decode_time_filter_(new VCMDecodeTimeFilter()) {}

VCMRenderTiming::~VCMRenderTiming() {
  rtc::MutexLock lock(&mutex_);
  ReportHistograms();
}

void VCMRenderTiming::ReportHistograms() {
  if (decoded_frames_ == 0 || first_decoded_ms_ == -1) return;
  // Whole seconds, rounded down: 9999 ms counts as 9 and reports nothing. 300 frames in 10 s give
  // 30 + 0.5, cut to 30.
  const int64_t elapsed_seconds = (clock_->TimeInMilliseconds() - first_decoded_ms_) / 1000;
  if (elapsed_seconds < kMinHistogramSeconds) return;
  RTC_HISTOGRAM_COUNTS_100("WebRTC.Video.DecodedFramesPerSecond",
                           static_cast<int>(decoded_frames_ / static_cast<double>(elapsed_seconds) + 0.5));
  RTC_HISTOGRAM_PERCENTAGE("WebRTC.Video.DelayedFramesToRenderer",
                           static_cast<int>(delayed_frames_ * 100 / decoded_frames_));
  if (delayed_frames_ > 0) {
    RTC_HISTOGRAM_COUNTS_1000("WebRTC.Video.DelayedFramesToRenderer_AvgDelayInMs",
                              static_cast<int>(missed_deadline_sum_ms_ / delayed_frames_));
  }
}

void VCMRenderTiming::Reset() {
  rtc::MutexLock lock(&mutex_);
  // On a slave this restarts the master's extrapolator, since both use the same object.
  extrapolator_->Reset(clock_->TimeInMilliseconds());
  decode_time_filter_.reset(new VCMDecodeTimeFilter());
  render_delay_ms_ = kDefaultRenderDelayMs;
  min_playout_delay_ms_ = 0;
  jitter_delay_ms_ = 0;
  current_delay_ms_ = 0;
}

void VCMRenderTiming::SetRenderDelay(int render_delay_ms) {
  rtc::MutexLock lock(&mutex_);
  render_delay_ms_ = render_delay_ms;
}

void VCMRenderTiming::SetMinPlayoutDelay(int min_playout_delay_ms) {
  rtc::MutexLock lock(&mutex_);
  min_playout_delay_ms_ = min_playout_delay_ms;
}

void VCMRenderTiming::SetMaxPlayoutDelay(int max_playout_delay_ms) {
  rtc::MutexLock lock(&mutex_);
  max_playout_delay_ms_ = max_playout_delay_ms;
}

void VCMRenderTiming::SetJitterDelayMs(int jitter_delay_ms) {
  rtc::MutexLock lock(&mutex_);
  if (jitter_delay_ms == jitter_delay_ms_) return;
  jitter_delay_ms_ = jitter_delay_ms;
  // Later changes move only the target: 20 and then 40 leaves the current delay at 20 until frames
  // come late.
  if (current_delay_ms_ == 0) current_delay_ms_ = jitter_delay_ms;
}

void VCMRenderTiming::AdvanceCurrentDelay(int64_t render_time_ms, int64_t now_ms) {
  rtc::MutexLock lock(&mutex_);
  // Lateness is measured against the latest moment decoding could start. With no decode time and a
  // render delay of 10, a frame due at now - 2 is 12 ms late.
  const int64_t delayed_ms =
      now_ms - (render_time_ms - RequiredDecodeTimeLocked() - render_delay_ms_);
  if (delayed_ms < 0) return;
  // The sum is clamped in 64 bits, before the cast to int. With current 20 and target 50, 12 ms
  // late gives 32 and 1000 ms late gives 50. A target below the current delay pulls it down.
  current_delay_ms_ = static_cast<int>(
      std::min<int64_t>(current_delay_ms_ + delayed_ms, TargetDelayLocked()));
}

void VCMRenderTiming::RecordDecodeTime(uint32_t /*timestamp*/, int64_t decode_time_ms,
                                       int64_t now_ms, int64_t render_time_ms) {
  rtc::MutexLock lock(&mutex_);
  decode_time_filter_->AddTiming(decode_time_ms, now_ms);
  last_decode_ms_ = static_cast<int>(decode_time_ms);
  ++decoded_frames_;
  if (first_decoded_ms_ == -1) first_decoded_ms_ = now_ms;
  const int64_t until_render_ms = render_time_ms - render_delay_ms_ - now_ms;
  // Subtracting the negative value adds the lateness: a render time of now - 10 with render delay
  // 10 gives -20, so the sum grows by 20.
  if (until_render_ms < 0) {
    ++delayed_frames_;
    missed_deadline_sum_ms_ -= until_render_ms;
  }
}

void VCMRenderTiming::OnIncomingTimestamp(uint32_t timestamp, int64_t arrival_ms) {
  rtc::MutexLock lock(&mutex_);
  extrapolator_->Update(arrival_ms, timestamp);
}

int64_t VCMRenderTiming::EstimateRenderTime(uint32_t timestamp, int64_t now_ms) {
  rtc::MutexLock lock(&mutex_);
  if (min_playout_delay_ms_ == 0 && max_playout_delay_ms_ == 0) return now_ms;
  int64_t local_ms = extrapolator_->ExtrapolateLocalTime(timestamp);
  if (local_ms == -1) local_ms = now_ms;
  // The maximum is applied last, so it wins over a larger minimum: minimum 80 with maximum 30
  // gives 30.
  const int delay_ms =
      std::min(std::max(current_delay_ms_, min_playout_delay_ms_), max_playout_delay_ms_);
  return local_ms + delay_ms;
}

int64_t VCMRenderTiming::WaitTimeUntilDecode(int64_t render_time_ms, int64_t now_ms) {
  rtc::MutexLock lock(&mutex_);
  return std::max<int64_t>(
      render_time_ms - now_ms - RequiredDecodeTimeLocked() - render_delay_ms_, 0);
}

int VCMRenderTiming::TargetDelay() {
  rtc::MutexLock lock(&mutex_);
  return TargetDelayLocked();
}

// The figures are filled in even when the result is false.
bool VCMRenderTiming::GetTimingFigures(TimingFigures* figures) {
  rtc::MutexLock lock(&mutex_);
  figures->decode_ms = last_decode_ms_;
  figures->max_decode_ms = static_cast<int>(RequiredDecodeTimeLocked());
  figures->current_delay_ms = current_delay_ms_;
  figures->target_delay_ms = TargetDelayLocked();
  figures->jitter_buffer_ms = jitter_delay_ms_;
  figures->min_playout_delay_ms = min_playout_delay_ms_;
  figures->render_delay_ms = render_delay_ms_;
  return decoded_frames_ > 0;
}

// Needs mutex_ held. Methods that already hold the lock call this one, because TargetDelay would
// lock it a second time.
int VCMRenderTiming::TargetDelayLocked() const {
  return std::max(min_playout_delay_ms_,
                  jitter_delay_ms_ + static_cast<int>(RequiredDecodeTimeLocked()) + render_delay_ms_);
}

int64_t VCMRenderTiming::RequiredDecodeTimeLocked() const {
  return decode_time_filter_->RequiredDecodeTime();
}

}  // namespace webrtc
