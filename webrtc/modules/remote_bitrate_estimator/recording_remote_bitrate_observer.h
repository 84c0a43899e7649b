/*
 * Appends one entry per callback, stamped with the clock's time during the call, so a test can
 * check the gaps between reports as well as their rates and SSRCs. The list is public, read
 * directly, and grows in call order.
 */
#ifndef WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_RECORDING_REMOTE_BITRATE_OBSERVER_H_
#define WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_RECORDING_REMOTE_BITRATE_OBSERVER_H_

#include <stdint.h>

#include <vector>

#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_observer.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

// For tests: keeps every receive-side estimate reported, with the clock's
// time when it came.
class RecordingRemoteBitrateObserver : public RemoteBitrateObserver {
 public:
  struct Report {
    std::vector<uint32_t> ssrcs;
    uint32_t bitrate_bps;
    int64_t time_ms;
  };

  explicit RecordingRemoteBitrateObserver(const Clock* clock) : clock_(clock) {}

  void OnReceiveBitrateChanged(const std::vector<uint32_t>& ssrcs, uint32_t bitrate_bps) override {
    reports_.push_back({ssrcs, bitrate_bps, clock_->TimeInMilliseconds()});
  }

  // Borrowed, so it must outlive this observer: each report reads it.
  const Clock* const clock_;
  std::vector<Report> reports_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_RECORDING_REMOTE_BITRATE_OBSERVER_H_
