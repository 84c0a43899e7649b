#ifndef WEBRTC_RTC_BASE_TIMESTAMPALIGNER_H_
#define WEBRTC_RTC_BASE_TIMESTAMPALIGNER_H_

#include <cstdint>

namespace rtc {

// Maps capture-device timestamps onto the monotonic clock. It follows the
// average offset between the two clocks (resetting when they jump apart by
// more than 300 ms) and never yields a time later than the arrival time, nor
// less than 1 ms after the previous result (except for frames that arrive
// less than 1 ms apart). Used from one thread at a time.
class TimestampAligner {
 public:
  TimestampAligner();
  TimestampAligner(const TimestampAligner&) = delete;
  TimestampAligner& operator=(const TimestampAligner&) = delete;

  // `camera_time_us`: the device's timestamp of a frame; `system_time_us`:
  // rtc::TimeMicros() when it arrived. Returns the capture time to use (µs).
  int64_t TranslateTimestamp(int64_t camera_time_us, int64_t system_time_us);

 private:
  // Updates and returns the estimate of system time minus camera time.
  int64_t UpdateOffset(int64_t camera_time_us, int64_t system_time_us);
  int64_t ClipTimestamp(int64_t filtered_time_us, int64_t system_time_us);

  int frames_seen_ = 0;
  int64_t offset_us_ = 0;
  // Amount by which translated times were pulled back to not exceed the
  // system time; subtracted from later ones so the result stays smooth.
  int64_t clip_bias_us_ = 0;
  int64_t prev_translated_time_us_;
  int64_t last_clip_warning_ms_;
  uint64_t clip_count_ = 0;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_TIMESTAMPALIGNER_H_
