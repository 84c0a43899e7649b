#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_RTT_STATS_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_RTT_STATS_H_

#include "webrtc/modules/congestion_controller/bbr/time_delta.h"
#include "webrtc/modules/congestion_controller/bbr/timestamp.h"

namespace webrtc {

// Smooths round-trip samples: the minimum, the latest, an exponentially
// smoothed RTT (gain 1/8) and its mean deviation (gain 1/4). Zero means none.
class RttStats {
 public:
  RttStats() = default;
  RttStats(const RttStats&) = delete;
  RttStats& operator=(const RttStats&) = delete;

  // Takes one sample; a send delta that is zero, negative or infinite is ignored.
  void UpdateRtt(TimeDelta send_delta, TimeDelta ack_delay, Timestamp now);
  // Forgets every sample (after a network change); the initial RTT is 100 ms again.
  void OnConnectionMigration();

  TimeDelta latest_rtt() const { return latest_rtt_; }
  TimeDelta min_rtt() const { return min_rtt_; }
  TimeDelta smoothed_rtt() const { return smoothed_rtt_; }
  TimeDelta previous_srtt() const { return previous_srtt_; }
  TimeDelta mean_deviation() const { return mean_deviation_; }
  TimeDelta initial_rtt() const { return initial_rtt_; }

 private:
  static constexpr TimeDelta kInitialRtt = TimeDelta::Millis(100);

  TimeDelta latest_rtt_;
  TimeDelta min_rtt_;
  TimeDelta smoothed_rtt_;
  TimeDelta previous_srtt_;
  TimeDelta mean_deviation_;
  TimeDelta initial_rtt_ = kInitialRtt;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_RTT_STATS_H_
