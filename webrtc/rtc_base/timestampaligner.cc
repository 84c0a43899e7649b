/*
 * Translates camera timestamps to the system clock by adding a smoothed clock offset, then limits
 * the result so that it is never later than the system time passed in. The offset is updated
 * first, because a reset there also clears the bias that the clipping step subtracts.
 */
#include "webrtc/rtc_base/timestampaligner.h"

#include <cstdlib>
#include <limits>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace rtc {
namespace {
constexpr int64_t kResetThresholdUs = 300000;
constexpr int kWindowSize = 100;
constexpr int64_t kMinFrameIntervalUs = 1000;
constexpr int64_t kClipWarningIntervalMs = 60000;
}  // namespace

TimestampAligner::TimestampAligner()
    : prev_translated_time_us_(std::numeric_limits<int64_t>::min()),
      last_clip_warning_ms_(TimeMillis()) {}

int64_t TimestampAligner::TranslateTimestamp(int64_t camera_time_us,
                                             int64_t system_time_us) {
  return ClipTimestamp(
      camera_time_us + UpdateOffset(camera_time_us, system_time_us),
      system_time_us);
}

int64_t TimestampAligner::UpdateOffset(int64_t camera_time_us,
                                       int64_t system_time_us) {
  const int64_t diff_us = system_time_us - camera_time_us - offset_us_;
  // A jump restarts the average. With offset 1000 and a measured 501000, diff_us is 500000,
  // frames_seen_ becomes 1 and the offset moves to 501000 in one step.
  if (std::llabs(diff_us) > kResetThresholdUs) {
    RTC_LOG(LS_INFO) << "Resetting timestamp translation after averaging "
                     << frames_seen_ << " frames. Old offset: " << offset_us_
                     << ", new offset: " << system_time_us - camera_time_us;
    frames_seen_ = 0;
    clip_bias_us_ = 0;
  }
  // Capped at the window size, so later frames keep a weight of 1/100; it is at least 1 before the
  // division.
  if (frames_seen_ < kWindowSize)
    ++frames_seen_;
  offset_us_ += diff_us / frames_seen_;
  return offset_us_;
}

int64_t TimestampAligner::ClipTimestamp(int64_t filtered_time_us,
                                        int64_t system_time_us) {
  int64_t time_us = filtered_time_us - clip_bias_us_;
  if (time_us > system_time_us) {
    // Remembers the excess: a time of 1050 against system time 1000 adds 50, which is taken off
    // later frames too.
    clip_bias_us_ += time_us - system_time_us;
    time_us = system_time_us;
  } else if (time_us < prev_translated_time_us_ + kMinFrameIntervalUs) {
    // With a previous result of 10000 this asks for 11000; at system time 10400 it falls back to
    // 10400.
    time_us = prev_translated_time_us_ + kMinFrameIntervalUs;
    if (time_us > system_time_us) {
      // Frames less than 1 ms apart: the step cannot be kept.
      time_us = system_time_us;
      ++clip_count_;
      const int64_t now_ms = TimeMillis();
      if (now_ms - last_clip_warning_ms_ > kClipWarningIntervalMs) {
        last_clip_warning_ms_ = now_ms;
        RTC_LOG(LS_WARNING) << "too short translated timestamp interval: "
                            << "system time (us) = " << system_time_us
                            << ", interval (us) = "
                            << system_time_us - prev_translated_time_us_
                            << " last_print_clip_cnt_  " << clip_count_;
        clip_count_ = 0;
      }
    }
  }
  prev_translated_time_us_ = time_us;
  return time_us;
}

}  // namespace rtc
