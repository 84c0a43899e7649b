/*
 * Turns a controller's decision into pacer calls and observer reports. PostUpdates passes on the
 * parts that are present, stores a new target rate and then runs OnNetworkUpdate, which compares
 * the stored target with the values kept from the previous run. OnOutstandingData ends in the same
 * comparison, so both paths share the stored target and the last reported values.
 */
#include "webrtc/modules/congestion_controller/rtp/control_handler_rtp.h"

#include <cmath>
#include <limits>

#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

// Rates leave here as 32-bit values: an infinite or out-of-range rate
// saturates instead of wrapping to a small one.
uint32_t ToUnsigned32(DataRate rate) {
  if (rate.bps() <= 0) return 0;
  if (rate.bps() >= std::numeric_limits<uint32_t>::max()) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(rate.bps());
}

// The signed counterpart, for probe rates: the top is 2147483647, so an infinite probe rate
// arrives as that.
int ToInt(DataRate rate) {
  if (rate.bps() <= 0) return 0;
  if (rate.bps() >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(rate.bps());
}

uint8_t FractionLoss(float loss) {
  if (!(loss > 0)) return 0;  // NaN too.
  // Clamped before the cast, because converting a float outside the range of uint8_t is undefined.
  // In range the fraction is cut off: 3.7 gives 3.
  if (loss >= 255) return 255;
  return static_cast<uint8_t>(loss);
}

}  // namespace

ControlHandler::ControlHandler(SendSideCongestionController::Observer* observer, PacerControls* pacer)
    : observer_(observer), pacer_(pacer) {}

void ControlHandler::PostUpdates(const ControlDecision& update) {
  if (update.congestion_window) {
    const DataSize window = *update.congestion_window;
    // Infinite and -1 both reach the pacer as -1, its value for no window.
    pacer_->SetCongestionWindow(window.IsInfinite() || window.bytes() == -1 ? -1 : window.bytes());
  }
  if (update.pacer_config) {
    pacer_->SetPacingRates(ToUnsigned32(update.pacer_config->data_rate()),
                           ToUnsigned32(update.pacer_config->pad_rate()));
  }
  for (const ProbeRequestMessage& probe : update.probe_cluster_configs) {
    pacer_->CreateProbeCluster(ToInt(probe.target_data_rate));
  }
  if (update.target_rate) {
    // Stored first, since OnNetworkUpdate reads the target from here.
    last_target_rate_ = *update.target_rate;
    OnNetworkUpdate();
    RTC_LOG(LS_INFO) << " BBRBW target_bitrate_bps " << last_target_rate_->target_rate.bps();
  }
}

void ControlHandler::OnOutstandingData(DataSize in_flight) {
  pacer_->UpdateOutstandingData(in_flight.bytes());
  OnNetworkUpdate();
}

void ControlHandler::OnNetworkUpdate() {
  if (!last_target_rate_) return;
  const int64_t rtt_ms = last_target_rate_->network_estimate.round_trip_time.ms();
  const int64_t probing_interval_ms = last_target_rate_->network_estimate.bwe_period.ms();
  const uint32_t target_bitrate_bps = ToUnsigned32(last_target_rate_->target_rate);
  const uint8_t fraction_loss = FractionLoss(last_target_rate_->network_estimate.loss_rate_ratio);
  RTC_LOG(LS_VERBOSE) << " BBRBW target_bitrate_bps " << target_bitrate_bps << " rtt_ms " << rtt_ms;

  // At a target of 0, a new loss or RTT alone does not count. The probing interval is not
  // compared, so a change in it goes out only with the next report. A first target of 0 equals the
  // initial value and is not reported.
  const bool changed = target_bitrate_bps != last_reported_target_bitrate_bps_ ||
                       (target_bitrate_bps != 0 &&
                        (fraction_loss != last_reported_fraction_loss_ || rtt_ms != last_reported_rtt_ms_));
  // Remembered even when nothing is reported, so the next comparison is with the latest values.
  last_reported_target_bitrate_bps_ = target_bitrate_bps;
  last_reported_fraction_loss_ = fraction_loss;
  last_reported_rtt_ms_ = rtt_ms;
  if (!changed) return;
  RTC_LOG(LS_INFO) << "BBRBW target_bitrate_bps " << target_bitrate_bps;
  // One fraction goes out as both congestion and background loss, always
  // flagged congested: the call adds the two (0 under BBR).
  if (observer_) {
    observer_->OnNetworkChanged(target_bitrate_bps, fraction_loss, fraction_loss, true, rtt_ms, probing_interval_ms);
  }
}

}  // namespace webrtc
