#ifndef WEBRTC_SYSTEM_WRAPPERS_INCLUDE_TIMESTAMP_EXTRAPOLATOR_H_
#define WEBRTC_SYSTEM_WRAPPERS_INCLUDE_TIMESTAMP_EXTRAPOLATOR_H_

#include <stdint.h>

#include <memory>

#include "webrtc/system_wrappers/include/rw_lock_wrapper.h"

namespace webrtc {

// Estimates the local time in milliseconds of a 90 kHz RTP timestamp of a
// remote stream. A recursive least-squares filter fits timestamp = w0 * t +
// w1 to the (arrival time, timestamp) pairs of complete frames, and a
// two-sided cumulative-sum test re-opens the offset when the network delay
// changes suddenly. Thread safe.
class TimestampExtrapolator {
 public:
  explicit TimestampExtrapolator(int64_t start_ms);
  ~TimestampExtrapolator();
  TimestampExtrapolator(const TimestampExtrapolator&) = delete;
  TimestampExtrapolator& operator=(const TimestampExtrapolator&) = delete;

  // Feeds a complete frame's arrival time and timestamp. More than 10 s
  // after the previous update the filter starts again.
  void Update(int64_t local_time_ms, uint32_t ts90khz);
  // The local time of `timestamp90khz`, or -1 before any update (or when
  // the estimate is beyond the range of int64).
  int64_t ExtrapolateLocalTime(uint32_t timestamp90khz);
  void Reset(int64_t start_ms);

 private:
  // Follows 32-bit wraps of the timestamps; locked by the caller.
  void CheckForWrapArounds(uint32_t ts90khz);
  int64_t Unwrap(uint32_t ts90khz) const;
  // True when the residuals show a delay change; resets the detector then.
  bool DelayChangeDetection(double error);

  const std::unique_ptr<RWLockWrapper> lock_;
  double w_[2];
  double p_[2][2];
  int64_t start_ms_;
  int64_t prev_ms_;
  uint32_t first_timestamp_;
  int32_t wrap_arounds_since_start_;
  int64_t prev_unwrapped_timestamp_;  // -1 for none.
  int64_t prev_ts90khz_;              // -1 for none.
  const double lambda_;
  bool first_after_reset_;
  uint32_t packet_count_;
  const uint32_t start_up_filter_delay_in_packets_;
  double detector_accumulator_pos_;
  double detector_accumulator_neg_;
  const double alarm_threshold_;
  const double acc_drift_;
  const double acc_max_error_;
  const double p11_;
};

}  // namespace webrtc

#endif  // WEBRTC_SYSTEM_WRAPPERS_INCLUDE_TIMESTAMP_EXTRAPOLATOR_H_
