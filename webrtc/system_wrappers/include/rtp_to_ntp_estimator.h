#ifndef WEBRTC_SYSTEM_WRAPPERS_INCLUDE_RTP_TO_NTP_ESTIMATOR_H_
#define WEBRTC_SYSTEM_WRAPPERS_INCLUDE_RTP_TO_NTP_ESTIMATOR_H_

#include <stdint.h>

#include <list>

#include "webrtc/system_wrappers/include/ntp_time.h"

namespace webrtc {

// Maps the RTP timestamps of one remote stream onto the sender's NTP time in
// milliseconds, by a straight line through the (NTP, RTP) pairs of its two
// most recent valid sender reports. Not locked: one stream, one thread.
class RtpToNtpEstimator {
 public:
  struct RtcpMeasurement {
    RtcpMeasurement(uint32_t ntp_secs, uint32_t ntp_frac,
                    uint32_t timestamp);
    NtpTime ntp_time;
    uint32_t rtp_timestamp;
  };

  // The fitted line: rtp = frequency_khz * ntp_ms + offset_ticks.
  struct Parameters {
    double frequency_khz = 0.0;  // RTP ticks per millisecond.
    double offset_ticks = 0.0;
    bool calculated = false;
  };

  RtpToNtpEstimator();
  ~RtpToNtpEstimator();
  RtpToNtpEstimator(const RtpToNtpEstimator&) = delete;
  RtpToNtpEstimator& operator=(const RtpToNtpEstimator&) = delete;

  // Feeds one sender report. True when it was accepted or already known;
  // `new_rtcp_sr` is true only when it was added. Three invalid reports in a
  // row restart the fit from the third.
  bool UpdateMeasurements(uint32_t ntp_secs, uint32_t ntp_frac,
                          uint32_t rtp_timestamp, bool* new_rtcp_sr);

  // The sender's NTP time in milliseconds of `rtp_timestamp`; false before a
  // fit, for a timestamp before the oldest report, or before the NTP epoch.
  bool Estimate(uint32_t rtp_timestamp, int64_t* ntp_timestamp_ms) const;

  const Parameters& params() const { return params_; }

 private:
  void UpdateParameters();

  int consecutive_invalid_samples_ = 0;
  std::list<RtcpMeasurement> measurements_;  // Newest first, at most two.
  Parameters params_;
};

}  // namespace webrtc

#endif  // WEBRTC_SYSTEM_WRAPPERS_INCLUDE_RTP_TO_NTP_ESTIMATOR_H_
