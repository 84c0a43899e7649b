/*
 * Keeps a minimum, a latest and a smoothed round trip time plus a mean deviation, updated from one
 * sample at a time. A zero value marks a statistic as not yet measured.
 */
#include "webrtc/modules/congestion_controller/bbr/rtt_stats.h"

#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {
constexpr double kAlpha = 0.125;
constexpr double kOneMinusAlpha = 1 - kAlpha;
constexpr double kBeta = 0.25;
constexpr double kOneMinusBeta = 1 - kBeta;
}  // namespace

void RttStats::UpdateRtt(TimeDelta send_delta, TimeDelta ack_delay, Timestamp /*now*/) {
  if (send_delta.IsInfinite() || send_delta <= TimeDelta::Zero()) {
    RTC_LOG(LS_WARNING) << "Ignoring measured send_delta, because it's is "
                        << "either infinite, zero, or negative.  send_delta = " << send_delta.us();
    return;
  }
  // The minimum is taken before the ack delay comes off: a peer's delay
  // report cannot lower it.
  if (min_rtt_.IsZero() || min_rtt_ > send_delta) min_rtt_ = send_delta;

  previous_srtt_ = smoothed_rtt_;
  // The ack delay comes off only when the result stays positive: 50 ms with a 10 ms delay gives 40
  // ms, but with a 60 ms delay it stays 50 ms.
  const TimeDelta rtt_sample = send_delta > ack_delay ? send_delta - ack_delay : send_delta;
  latest_rtt_ = rtt_sample;

  if (smoothed_rtt_.IsZero()) {
    smoothed_rtt_ = rtt_sample;
    mean_deviation_ = TimeDelta::Micros(rtt_sample.us() / 2);
  } else {
    // Must run before smoothed_rtt_ changes, as it measures the distance to the old average. From
    // 100 ms smoothed and 50 ms deviation, a 60 ms sample gives 47.5 ms deviation, then 95 ms
    // smoothed.
    mean_deviation_ = mean_deviation_ * kOneMinusBeta + (smoothed_rtt_ - rtt_sample).Abs() * kBeta;
    smoothed_rtt_ = smoothed_rtt_ * kOneMinusAlpha + rtt_sample * kAlpha;
    RTC_LOG(LS_INFO) << " smoothed_rtt ms: " << smoothed_rtt_.ms() << " mean_deviation ms: " << mean_deviation_.ms()
                     << " rtt_sample ms : " << rtt_sample.ms() << " min_rtt ms " << min_rtt_.ms();
  }
}

void RttStats::OnConnectionMigration() {
  latest_rtt_ = TimeDelta::Zero();
  min_rtt_ = TimeDelta::Zero();
  // Zero makes the next valid sample seed the average directly.
  smoothed_rtt_ = TimeDelta::Zero();
  mean_deviation_ = TimeDelta::Zero();
  initial_rtt_ = kInitialRtt;
}

}  // namespace webrtc
