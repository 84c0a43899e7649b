#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_REMOTE_NTP_TIME_ESTIMATOR_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_REMOTE_NTP_TIME_ESTIMATOR_H_

#include <stdint.h>

#include <memory>

#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/rtp_to_ntp_estimator.h"
#include "webrtc/system_wrappers/include/timestamp_extrapolator.h"

namespace webrtc {

// Turns the RTP timestamp of a received frame into the time, on this
// receiver's NTP clock, at which the sender captured it: the sender
// reports map RTP time to the sender's NTP time, and an extrapolator maps
// the sender's time (at each report's arrival) onto local time. Not
// locked: one stream, one thread.
class RemoteNtpTimeEstimator {
 public:
  static constexpr int64_t kTimingLogIntervalMs = 10000;

  explicit RemoteNtpTimeEstimator(Clock* clock);
  ~RemoteNtpTimeEstimator();
  RemoteNtpTimeEstimator(const RemoteNtpTimeEstimator&) = delete;
  RemoteNtpTimeEstimator& operator=(const RemoteNtpTimeEstimator&) = delete;

  // Takes one sender report; false when the report is refused.
  bool UpdateRtcpTimestamp(int64_t rtt_ms, uint32_t ntp_secs, uint32_t ntp_frac,
                           uint32_t rtp_timestamp);
  // The capture time in ms of the receiver's NTP clock, or -1 while the
  // reports allow no estimate.
  int64_t Estimate(uint32_t rtp_timestamp);

 private:
  Clock* const clock_;
  const std::unique_ptr<TimestampExtrapolator> ts_extrapolator_;
  RtpToNtpEstimator rtp_to_ntp_;
  int64_t last_timing_log_ms_ = -1;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_REMOTE_NTP_TIME_ESTIMATOR_H_
