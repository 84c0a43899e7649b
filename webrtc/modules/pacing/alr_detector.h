#ifndef WEBRTC_MODULES_PACING_ALR_DETECTOR_H_
#define WEBRTC_MODULES_PACING_ALR_DETECTOR_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>

#include "webrtc/rtc_base/rate_statistics.h"

namespace webrtc {

// Watches how much of the estimated bitrate the sender really uses: marks
// application-limited regions (500 ms usage below the start percent until it
// rises above the end percent) and keeps the ratio of the bytes sent to the
// bytes the estimate allowed over the last 2000 ms. Not locked; the pacer's
// lock covers every call.
class AlrDetector {
 public:
  struct ScreenshareSettings {
    float pacing_factor = 2.5f;
    int64_t max_pacer_queue_length_ms = 2000;
    int alr_start_usage_percent = 60;
    int alr_end_usage_percent = 70;
  };

  // The screen-share experiment's settings, none unless all four numbers of
  // "WebRTC-ProbingScreenshareBwe" parse.
  static std::optional<ScreenshareSettings> ParseExperimentSettings();

  AlrDetector();
  AlrDetector(const AlrDetector&) = delete;
  AlrDetector& operator=(const AlrDetector&) = delete;

  static constexpr int64_t kSentWindowMs = 2000;

  void SetEstimatedBitrate(int bitrate_bps);
  void OnBytesSent(size_t bytes, int64_t now_ms);
  // Whether more calls with nothing sent would leave the region and the
  // ratio as they are: nothing was sent in the last 2000 ms, the ratio is
  // 0 and the region began (or there is no estimate to judge usage by).
  // Cleared by bytes sent and by an estimate that would start a region.
  bool SettledWithoutTraffic() const { return settled_; }
  // When the current region began; none outside one.
  std::optional<int64_t> GetApplicationLimitedRegionStartTime() const { return alr_start_ms_; }
  // Sent over expected bytes in the last 2000 ms; 0 while either has no rate.
  float exceed_sent_ratio() const { return exceed_sent_ratio_; }

 private:
  int start_usage_percent_ = 60;
  int end_usage_percent_ = 70;
  RateStatistics sent_500ms_;
  RateStatistics sent_2000ms_;
  RateStatistics expected_2000ms_;
  int estimated_bitrate_bps_ = 0;
  int64_t last_send_time_ms_ = -1;
  // The last call with bytes sent; -1 before one.
  int64_t last_bytes_sent_ms_ = -1;
  bool settled_ = false;
  float exceed_sent_ratio_ = 0;
  std::optional<int64_t> alr_start_ms_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_PACING_ALR_DETECTOR_H_
