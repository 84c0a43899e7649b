/*
 * Runs a three-state machine that decides when to ask the pacer for probe clusters and at which
 * rates. Every probe passes through InitiateProbing, which caps the rates and chooses whether the
 * round waits for a result or is complete at once. SetEstimatedBitrate feeds measurements back and
 * may start the next, higher probe, while Process ends rounds that got no such result. The public
 * calls take lock_; the private helpers expect it to be held already.
 */
#include "webrtc/modules/congestion_controller/probe_controller.h"

#include <algorithm>
#include <optional>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {
namespace {

constexpr int64_t kDefaultMaxProbingBitrateBps = 5000000;
constexpr int64_t kMaxWaitingTimeForProbingResultMs = 1000;
constexpr int64_t kAlrDropProbeIntervalMs = 5000;
constexpr int64_t kAlrPeriodicProbingIntervalMs = 5000;

}  // namespace

// Reset reads the clock, so `clock` must be usable during construction.
ProbeController::ProbeController(ProbeClusterPacer* pacer, const Clock* clock) : pacer_(pacer), clock_(clock) {
  Reset();
}

void ProbeController::Reset() {
  rtc::CritScope cs(&lock_);
  network_state_ = NetworkState::kUp;
  state_ = State::kInit;
  min_bitrate_to_probe_further_bps_ = 0;
  time_last_probing_initiated_ms_ = 0;
  estimated_bitrate_bps_ = 0;
  start_bitrate_bps_ = 0;
  max_bitrate_bps_ = 0;
  // Starting from the current time rather than 0 holds back the first drop probe until more than
  // 5000 ms after the reset.
  last_alr_drop_probe_time_ms_ = clock_->TimeInMilliseconds();
  // Clearing the flag is enough: the mid-call rate and threshold are read only while it is set.
  mid_call_probing_waiting_for_result_ = false;
  start_probes_unmeasured_ = false;
}

void ProbeController::SetBitrates(int min_bitrate_bps, int start_bitrate_bps, int max_bitrate_bps) {
  rtc::CritScope cs(&lock_);
  // A positive start rate also replaces the estimate. Without one, an earlier start rate is kept,
  // and the minimum stands in only if there is none; the estimate is then left alone.
  if (start_bitrate_bps > 0) {
    start_bitrate_bps_ = start_bitrate_bps;
    estimated_bitrate_bps_ = start_bitrate_bps;
  } else if (start_bitrate_bps_ == 0) {
    start_bitrate_bps_ = min_bitrate_bps;
  }
  const int64_t old_max_bitrate_bps = max_bitrate_bps_;
  max_bitrate_bps_ = max_bitrate_bps;
  switch (state_) {
    case State::kInit:
      // With the network down the state stays kInit, and OnNetworkStateChanged starts the probing
      // later from the rates stored here.
      if (network_state_ == NetworkState::kUp) InitiateExponentialProbing();
      break;
    case State::kWaitingForProbingResult:
      // The new maximum sends no probe of its own during a round; it only caps the next one.
      break;
    case State::kProbingComplete:
      // A raised maximum above the estimate is probed at once.
      if (estimated_bitrate_bps_ != 0 && old_max_bitrate_bps < max_bitrate_bps_ &&
          estimated_bitrate_bps_ < max_bitrate_bps_) {
        // With an estimate of 800000 and a new maximum of 3000000, the threshold is min(2700000,
        // 960000) = 960000.
        mid_call_probing_success_threshold_ = std::min(0.9 * max_bitrate_bps_, 1.2 * estimated_bitrate_bps_);
        mid_call_probing_waiting_for_result_ = true;
        mid_call_probing_bitrate_bps_ = max_bitrate_bps_;
        RTC_HISTOGRAM_COUNTS_10000("WebRTC.BWE.MidCallProbing.Initiated", max_bitrate_bps_ / 1000);
        // The 0 leaves the state at kProbingComplete, so the wait for this result is tracked by
        // the mid-call flag alone.
        InitiateProbing(clock_->TimeInMilliseconds(), {max_bitrate_bps_}, 0);
      }
      break;
  }
}

void ProbeController::OnNetworkStateChanged(NetworkState state) {
  rtc::CritScope cs(&lock_);
  network_state_ = state;
  if (network_state_ == NetworkState::kUp && state_ == State::kInit) InitiateExponentialProbing();
}

void ProbeController::InitiateExponentialProbing() {
  start_probes_unmeasured_ = true;
  // A start rate of 300000 probes 900000 and 1800000, and goes further above 1260000, which is 70
  // % of the higher probe.
  InitiateProbing(clock_->TimeInMilliseconds(), {3 * start_bitrate_bps_, 6 * start_bitrate_bps_},
                  start_bitrate_bps_ * 420 / 100);
}

void ProbeController::OnTransportFeedback(int estimate_bps) {
  rtc::CritScope cs(&lock_);
  if (!start_probes_unmeasured_) return;
  // Cleared before the checks below, so the first feedback uses up the chance to resend even when
  // it sends nothing.
  start_probes_unmeasured_ = false;
  // Still waiting: this feedback measures them.
  if (state_ != State::kProbingComplete || network_state_ != NetworkState::kUp || estimate_bps <= 0) return;
  RTC_LOG(LS_INFO) << "Start probes went unmeasured, probing again from " << estimate_bps << " bps";
  start_bitrate_bps_ = estimate_bps;
  estimated_bitrate_bps_ = estimate_bps;
  InitiateExponentialProbing();
  // InitiateExponentialProbing has just set the flag again; without this line each unmeasured
  // round could trigger another resend.
  start_probes_unmeasured_ = false;
}

void ProbeController::SetEstimatedBitrate(int bitrate_bps) {
  rtc::CritScope cs(&lock_);
  const int64_t now_ms = clock_->TimeInMilliseconds();
  if (mid_call_probing_waiting_for_result_ && bitrate_bps >= mid_call_probing_success_threshold_) {
    RTC_HISTOGRAM_COUNTS_10000("WebRTC.BWE.MidCallProbing.Success", mid_call_probing_bitrate_bps_ / 1000);
    RTC_HISTOGRAM_COUNTS_10000("WebRTC.BWE.MidCallProbing.ProbedKbps", bitrate_bps / 1000);
    mid_call_probing_waiting_for_result_ = false;
  }
  if (state_ == State::kWaitingForProbingResult) {
    RTC_LOG(LS_INFO) << "Measured bitrate: " << bitrate_bps
                     << " Minimum to probe further: " << min_bitrate_to_probe_further_bps_;
    // The comparison is strict. Above a limit of 1260000, a measured 1300000 probes 2600000 and
    // raises the limit to 1820000.
    if (min_bitrate_to_probe_further_bps_ != 0 && bitrate_bps > min_bitrate_to_probe_further_bps_) {
      const int64_t measured_bps = bitrate_bps;
      InitiateProbing(now_ms, {2 * measured_bps}, measured_bps * 140 / 100);
    }
  }
  // The state is read afresh here, since a capped probe just above has already moved it to
  // kProbingComplete.
  if (state_ == State::kProbingComplete) {
    const std::optional<int64_t> alr_start_ms = pacer_->GetApplicationLimitedRegionStartTime();
    // estimated_bitrate_bps_ still holds the previous estimate, so it must not be updated before
    // the end of the method. After 900000, a new value below 600000 counts as a drop, and 900000
    // is what gets probed.
    if (alr_start_ms && bitrate_bps < estimated_bitrate_bps_ * 2 / 3 &&
        now_ms - last_alr_drop_probe_time_ms_ > kAlrDropProbeIntervalMs) {
      RTC_LOG(LS_INFO) << "Detected big BW drop in ALR, start probe.";
      RTC_HISTOGRAM_COUNTS_10000("WebRTC.BWE.AlrProbingIntervalInS",
                                 (now_ms - last_alr_drop_probe_time_ms_) / 1000);
      InitiateProbing(now_ms, {estimated_bitrate_bps_}, 0);
      last_alr_drop_probe_time_ms_ = now_ms;
    }
  }
  estimated_bitrate_bps_ = bitrate_bps;
}

void ProbeController::EnablePeriodicAlrProbing(bool enable) {
  rtc::CritScope cs(&lock_);
  enable_periodic_alr_probing_ = enable;
}

void ProbeController::Process() {
  rtc::CritScope cs(&lock_);
  const int64_t now_ms = clock_->TimeInMilliseconds();
  // This also expires a mid-call probe, whose state is already kProbingComplete.
  if (now_ms - time_last_probing_initiated_ms_ > kMaxWaitingTimeForProbingResultMs) {
    mid_call_probing_waiting_for_result_ = false;
    if (state_ == State::kWaitingForProbingResult) {
      RTC_LOG(LS_INFO) << "kWaitingForProbingResult: timeout";
      state_ = State::kProbingComplete;
      min_bitrate_to_probe_further_bps_ = 0;
    }
  }
  if (state_ != State::kProbingComplete || !enable_periodic_alr_probing_) return;
  const std::optional<int64_t> alr_start_ms = pacer_->GetApplicationLimitedRegionStartTime();
  if (alr_start_ms && estimated_bitrate_bps_ > 0) {
    // Counting from the later of the two times keeps periodic probes 5000 ms away from a probe of
    // any kind, not just from the last periodic one.
    const int64_t next_probe_ms =
        std::max(*alr_start_ms, time_last_probing_initiated_ms_) + kAlrPeriodicProbingIntervalMs;
    if (now_ms >= next_probe_ms) {
      InitiateProbing(now_ms, {2 * estimated_bitrate_bps_}, estimated_bitrate_bps_ * 140 / 100);
    }
  }
}

std::optional<int64_t> ProbeController::NextProcessTimeMs() {
  rtc::CritScope cs(&lock_);
  std::optional<int64_t> next_ms;
  // The extra millisecond matches the strict comparison in Process; a caller waking after exactly
  // 1000 ms would find the round still open.
  if (state_ == State::kWaitingForProbingResult || mid_call_probing_waiting_for_result_)
    next_ms = time_last_probing_initiated_ms_ + kMaxWaitingTimeForProbingResultMs + 1;
  if (state_ == State::kProbingComplete && enable_periodic_alr_probing_ && estimated_bitrate_bps_ > 0) {
    const std::optional<int64_t> alr_start_ms = pacer_->GetApplicationLimitedRegionStartTime();
    if (alr_start_ms) {
      // Process compares with >= here, so this time needs no extra millisecond.
      const int64_t probe_ms =
          std::max(*alr_start_ms, time_last_probing_initiated_ms_) + kAlrPeriodicProbingIntervalMs;
      next_ms = next_ms ? std::min(*next_ms, probe_ms) : probe_ms;
    }
  }
  return next_ms;
}

void ProbeController::InitiateProbing(int64_t now_ms, std::initializer_list<int64_t> bitrates_bps,
                                      int64_t min_to_probe_further_bps) {
  // A maximum of 0 means that none is set, and the default limit applies.
  const int64_t max_probe_bps = max_bitrate_bps_ > 0 ? max_bitrate_bps_ : kDefaultMaxProbingBitrateBps;
  bool probe_further = min_to_probe_further_bps != 0;
  for (int64_t bitrate_bps : bitrates_bps) {
    // With a maximum of 1000000, a probe at 1800000 is cut to 1000000 and the round completes at
    // once, as there is no higher rate left to try. A rate equal to the maximum does not count as
    // capped.
    if (bitrate_bps > max_probe_bps) {
      bitrate_bps = max_probe_bps;
      probe_further = false;
    }
    pacer_->CreateProbeCluster(static_cast<int>(bitrate_bps));
  }
  // Set for capped rounds too, because the periodic interval is counted from it.
  time_last_probing_initiated_ms_ = now_ms;
  if (probe_further) {
    state_ = State::kWaitingForProbingResult;
    min_bitrate_to_probe_further_bps_ = min_to_probe_further_bps;
  } else {
    state_ = State::kProbingComplete;
    min_bitrate_to_probe_further_bps_ = 0;
  }
}

}  // namespace webrtc
