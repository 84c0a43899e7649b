#ifndef WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_AIMD_RATE_CONTROL_H_
#define WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_AIMD_RATE_CONTROL_H_

#include <stdint.h>

#include <atomic>
#include <optional>

#include "webrtc/modules/remote_bitrate_estimator/rate_control_signal.h"

namespace webrtc {

// The process-wide floor of every estimate: 5000 bps with the trial
// "WebRTC-Audio-SendSideBwe" enabled, else 10000.
uint32_t GetMinBitrateBps();

// Turns delay verdicts and measured incoming rates into a target bitrate:
// additive or multiplicative increase, a decrease whose depth follows the
// queue delay, and a faster increase candidate under audio bandwidth
// adaptation. Not locked: the owner serialises calls.
class AimdRateControl {
 public:
  // `new_gcc` 1 raises the increase cap from 2.2 to 2.5 times the incoming
  // rate. `audio_bw_adaptation` is the process's `enable_audio_bw_adpt`
  // switch (read relaxed at every update); null means off.
  explicit AimdRateControl(uint8_t new_gcc = 0, const std::atomic<int>* audio_bw_adaptation = nullptr);
  AimdRateControl(const AimdRateControl&) = delete;
  AimdRateControl& operator=(const AimdRateControl&) = delete;

  void SetStartBitrate(int start_bitrate_bps);
  void SetMinBitrate(int min_bitrate_bps);
  void SetRtt(int64_t rtt_ms) { rtt_ms_ = rtt_ms; }
  void SetQueueDelay(int32_t queue_delay_ms) { queue_delay_ms_ = queue_delay_ms; }
  void SetThreshold(double detector_threshold) { detector_threshold_ = detector_threshold; }
  // Whether a valid estimate exists.
  bool ValidEstimate() const { return bitrate_is_initialized_; }
  uint32_t LatestEstimate() const { return current_bitrate_bps_; }
  // Applies one verdict; returns the new estimate. `input` must not be null.
  uint32_t Update(const RateControlSignal* input, int64_t now_ms);
  void SetEstimate(int bitrate_bps, int64_t now_ms);
  // How often the estimate should be reported: 200 to 1000 ms.
  int64_t ReportIntervalMs() const;
  // Whether a new decrease may be signalled now.
  bool ReductionAllowed(int64_t now_ms, uint32_t incoming_bitrate_bps) const;
  // The time to climb back after the last decrease, 2000 to 50000 ms (3000 before any).
  int32_t ExpectedRecoveryPeriodMs() const;
  // Whether the last update took the faster candidate above the plain one.
  bool IsNeedUpdateForce() const { return is_need_update_force_; }

 private:
  enum class State { kHold = 0, kIncrease = 1, kDecrease = 2 };
  enum class Region { kNearMax = 0, kMaxUnknown = 2 };

  bool AudioBandwidthAdaptation() const;
  uint32_t ChangeBitrate(uint32_t new_bitrate_bps, const RateControlSignal& input, int64_t now_ms);
  void ChangeState(BandwidthUsage usage, int64_t now_ms);
  void UpdateBwUpCoeff(bool audio_adaptation);
  double PacketBitsPerFrame() const;
  uint32_t AdditiveRateIncrease(int64_t now_ms, int64_t last_ms, bool fast) const;
  uint32_t MultiplicativeRateIncrease(int64_t now_ms, int64_t last_ms, uint32_t bitrate_bps, bool fast) const;
  void UpdateMaxBitRateEstimate(float incoming_kbps);

  const std::atomic<int>* const audio_bw_adaptation_;
  uint32_t min_configured_bitrate_bps_;
  uint32_t current_bitrate_bps_ = 30000000;
  float avg_max_bitrate_kbps_ = -1.0f;
  float var_max_bitrate_kbps_ = 0.4f;
  State rate_control_state_ = State::kHold;
  Region rate_control_region_ = Region::kMaxUnknown;
  int64_t time_last_bitrate_change_ = -1;
  int64_t time_first_incoming_estimate_ = -1;
  bool bitrate_is_initialized_ = false;
  int64_t rtt_ms_ = 200;
  std::optional<int32_t> last_decrease_;
  int32_t queue_delay_ms_ = 0;
  double detector_threshold_ = 6.0;
  double bw_up_coeff_ = 3.0;
  const float increase_cap_factor_;
  bool is_need_update_force_ = false;
  float exceed_sent_ratio_ = 0.0f;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_AIMD_RATE_CONTROL_H_
