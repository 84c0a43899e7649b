#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_PROBE_CONTROLLER_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_PROBE_CONTROLLER_H_

#include <stdint.h>

#include <initializer_list>
#include <optional>

#include "webrtc/modules/congestion_controller/probe_cluster_pacer.h"
#include "webrtc/rtc_base/criticalsection.h"

namespace webrtc {

class Clock;

// Decides when the pacer sends probe clusters: exponential probing at start
// and while results keep rising, a probe when the maximum is raised
// mid-call, after a large drop while application-limited, and periodically
// while application-limited. Start probes that no transport-wide feedback
// measured (they went out before the first, as when a call's first seconds
// carry audio alone, whose packets get none) go out again with the first.
// Thread-safe; the pacer is called under the lock.
class ProbeController {
 public:
  enum class NetworkState { kUp = 0, kDown = 1 };

  ProbeController(ProbeClusterPacer* pacer, const Clock* clock);
  ProbeController(const ProbeController&) = delete;
  ProbeController& operator=(const ProbeController&) = delete;

  void SetBitrates(int min_bitrate_bps, int start_bitrate_bps, int max_bitrate_bps);
  void OnNetworkStateChanged(NetworkState state);
  void SetEstimatedBitrate(int bitrate_bps);
  void EnablePeriodicAlrProbing(bool enable);
  // Transport-wide feedback came, the estimate at `estimate_bps`: the first
  // after start probes whose round ended without any sends them again from
  // the estimate.
  void OnTransportFeedback(int estimate_bps);
  // Back to the start (a route change); the periodic setting is kept.
  void Reset();
  // Ends a probing round after 1000 ms and sends periodic application-limited probes.
  void Process();
  // When Process next has something to do (a round to end, a periodic
  // probe); none while it has nothing, until one of the calls above.
  std::optional<int64_t> NextProcessTimeMs();

 private:
  enum class State { kInit = 0, kWaitingForProbingResult = 1, kProbingComplete = 2 };

  void InitiateExponentialProbing() RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  // Probes at each rate (capped at the maximum); keeps probing further above
  // `min_to_probe_further_bps` unless a rate was capped or it is 0.
  void InitiateProbing(int64_t now_ms, std::initializer_list<int64_t> bitrates_bps,
                       int64_t min_to_probe_further_bps) RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);

  ProbeClusterPacer* const pacer_;
  const Clock* const clock_;
  rtc::CriticalSection lock_;
  NetworkState network_state_ RTC_GUARDED_BY(lock_) = NetworkState::kUp;
  State state_ RTC_GUARDED_BY(lock_) = State::kInit;
  int64_t min_bitrate_to_probe_further_bps_ RTC_GUARDED_BY(lock_) = 0;
  int64_t time_last_probing_initiated_ms_ RTC_GUARDED_BY(lock_) = 0;
  int64_t estimated_bitrate_bps_ RTC_GUARDED_BY(lock_) = 0;
  int64_t start_bitrate_bps_ RTC_GUARDED_BY(lock_) = 0;
  int64_t max_bitrate_bps_ RTC_GUARDED_BY(lock_) = 0;
  int64_t last_alr_drop_probe_time_ms_ RTC_GUARDED_BY(lock_) = 0;
  bool enable_periodic_alr_probing_ RTC_GUARDED_BY(lock_) = false;
  // Start probes went out and no transport-wide feedback came since.
  bool start_probes_unmeasured_ RTC_GUARDED_BY(lock_) = false;
  bool mid_call_probing_waiting_for_result_ RTC_GUARDED_BY(lock_) = false;
  int64_t mid_call_probing_bitrate_bps_ RTC_GUARDED_BY(lock_) = 0;
  double mid_call_probing_success_threshold_ RTC_GUARDED_BY(lock_) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_PROBE_CONTROLLER_H_
