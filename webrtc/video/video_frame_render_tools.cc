/*
 * Measures how evenly pictures are rendered and logs it. Each picture after the first adds two
 * samples, the gap between RTP timestamps and the gap between render times, both in milliseconds
 * and against the previous picture. A rate line follows at most once a second and a summary every
 * 64 pictures. Both are driven by arriving pictures, so nothing is logged while rendering stands
 * still.
 */
#include "webrtc/video/video_frame_render_tools.h"

#include "webrtc/api/video/video_frame.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace webrtc {
namespace {

constexpr int64_t kRateLogIntervalMs = 1000;
// RTP video runs at 90 kHz, so a gap of 3000 ticks becomes 33 ms after integer division.
constexpr int64_t kRtpTicksPerMs = 90;
constexpr uint32_t kPicturesPerSummary = 64;
constexpr int64_t kShortRenderIntervalMs = 30;
constexpr int32_t kLongRenderIntervalMs = 100;
constexpr int64_t kRenderLevelsMs[] = {160, 200, 500, 1000};

}  // namespace

void VideoFrameRenderTools::SetTrackInfo(const std::string& track_id, uint32_t ssrc) {
  track_id_ = track_id;
  ssrc_ = ssrc;
}

void VideoFrameRenderTools::OnFrameRendered(const VideoFrame& frame) {
  OnFrameRenderedAt(frame.timestamp(), rtc::SystemTimeMillis());
}

void VideoFrameRenderTools::OnFrameRenderedAt(uint32_t rtp_timestamp, int64_t now_ms) {
  // The first picture has no predecessor, so it just sets the starting points and is left out of
  // frame_count_.
  if (!started_) {
    Start(rtp_timestamp, now_ms);
    return;
  }
  if (now_ms - last_rate_log_time_ms_ >= kRateLogIntervalMs) {
    // The current picture is counted further down and so falls into the next period. The count
    // isn't scaled: 45 pictures in 1500 ms log as 45 beside 1500.
    RTC_LOG(LS_INFO) << Prefix() << ",TIMEC fps:" << frame_count_ - frames_at_last_rate_log_
                     << " use time:" << now_ms - last_rate_log_time_ms_;
    last_rate_log_time_ms_ = now_ms;
    frames_at_last_rate_log_ = frame_count_;
  }
  // A timestamp that wrapped or went back gives a negative interval, which
  // the accumulator counts as 1.
  rtp_intervals_.AddSample((static_cast<int64_t>(rtp_timestamp) - last_rtp_timestamp_) /
                           kRtpTicksPerMs);
  render_intervals_.AddSample(now_ms - last_render_time_ms_);
  last_rtp_timestamp_ = rtp_timestamp;
  last_render_time_ms_ = now_ms;
  // Tested before the increment: a count of 64 makes the summary due, which then logs 65.
  bool summary_due = frame_count_ % kPicturesPerSummary == 0;
  ++frame_count_;
  if (summary_due)
    LogSummary();
}

void VideoFrameRenderTools::Start(uint32_t rtp_timestamp, int64_t now_ms) {
  started_ = true;
  last_render_time_ms_ = now_ms;
  // Thresholds and levels are in place before this class adds its first sample, and started_ keeps
  // the levels from being added twice.
  render_intervals_.SetThresholds(kShortRenderIntervalMs, kLongRenderIntervalMs);
  for (int64_t level : kRenderLevelsMs)
    render_intervals_.AddLevel(level);
  last_rtp_timestamp_ = rtp_timestamp;
  last_rate_log_time_ms_ = now_ms;
  frames_at_last_rate_log_ = 0;
}

void VideoFrameRenderTools::LogSummary() {
  const IntervalAccumulator& rtp = rtp_intervals_;
  const IntervalAccumulator& render = render_intervals_;
  RTC_LOG(LS_VERBOSE) << Prefix() << ",TIMEC count:" << frame_count_
                      << ",TIMEC[Avg:" << rtp.average() << " min:" << rtp.minimum()
                      << " max:" << rtp.maximum() << "],TIMEC[Avg:" << render.average()
                      << " Max:" << render.RecentMaximum() << " Min:" << render.RecentMinimum()
                      << " HMin:" << render.minimum() << " HMax:" << render.maximum()
                      << " Local_Max_Count:" << render.high_count() - saved_render_high_count_
                      << " His_Max_Count:" << render.high_count()
                      << " Local_Min_Count:" << render.low_count() - saved_render_low_count_
                      << " His_Min_Count:" << render.low_count() << "]";
  // Saved after the line above, so the next summary's local counts cover just the time between: a
  // total of 12 after a saved 9 logs 3.
  saved_render_high_count_ = render.high_count();
  saved_render_low_count_ = render.low_count();
  for (size_t i = 0; i < render.level_count(); ++i) {
    RTC_LOG(LS_INFO) << Prefix() << ",TIMEC [" << render.level(i) << ":" << render.level_hits(i)
                     << "]";
  }
}

std::string VideoFrameRenderTools::Prefix() const {
  return "ssrc::" + std::to_string(ssrc_) + ",track_id::" + track_id_;
}

}  // namespace webrtc
