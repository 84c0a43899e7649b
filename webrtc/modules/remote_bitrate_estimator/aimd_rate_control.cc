#include "webrtc/modules/remote_bitrate_estimator/aimd_rate_control.h"

#include <algorithm>
#include <cmath>

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace webrtc {
namespace {

constexpr int64_t kInitializationTimeMs = 5000;
constexpr uint32_t kMinDecreasedBitrateBps = 10000;
constexpr uint32_t kCapHeadroomBps = 10000;
constexpr uint32_t kFastCapThresholdBps = 200000;
constexpr double kMinIncreaseRateBps = 4500.0;

// The decrease keeps this share of the incoming rate; deeper when the queue is long.
float DecreaseFactor(int32_t queue_delay_ms) {
  if (queue_delay_ms <= 200) return 0.9f;
  if (queue_delay_ms <= 500) return 0.85f;
  return 0.75f;
}

// The truncated scaled rate plus the headroom; a cap beyond 32 bits (rates
// near 2^32 bps) is held at the largest value instead of overflowing.
uint32_t IncreaseCapBps(float scaled_bps) {
  constexpr uint64_t kMaxBps = 0xffffffffu;
  if (scaled_bps >= static_cast<float>(kMaxBps)) return kMaxBps;
  return static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(scaled_bps) + kCapHeadroomBps, kMaxBps));
}

// `candidate` held to `cap` when it would rise above both the cap and `current`.
uint32_t Capped(uint32_t candidate, uint32_t current, uint32_t cap) {
  if (candidate > current && candidate > cap) return std::max(current, cap);
  return candidate;
}

}  // namespace

uint32_t GetMinBitrateBps() {
  return field_trial::FindFullName("WebRTC-Audio-SendSideBwe").compare(0, 7, "Enabled") == 0 ? 5000 : 10000;
}

AimdRateControl::AimdRateControl(uint8_t new_gcc, const std::atomic<int>* audio_bw_adaptation)
    : audio_bw_adaptation_(audio_bw_adaptation),
      min_configured_bitrate_bps_(GetMinBitrateBps()),
      increase_cap_factor_(new_gcc == 1 ? 2.5f : 2.2f) {}

bool AimdRateControl::AudioBandwidthAdaptation() const {
  return audio_bw_adaptation_ && audio_bw_adaptation_->load(std::memory_order_relaxed) != 0;
}

void AimdRateControl::SetStartBitrate(int start_bitrate_bps) {
  current_bitrate_bps_ = static_cast<uint32_t>(start_bitrate_bps);
  bitrate_is_initialized_ = true;
}

void AimdRateControl::SetMinBitrate(int min_bitrate_bps) {
  min_configured_bitrate_bps_ = static_cast<uint32_t>(min_bitrate_bps);
  if (static_cast<int64_t>(current_bitrate_bps_) < min_bitrate_bps) {
    current_bitrate_bps_ = static_cast<uint32_t>(min_bitrate_bps);
  }
}

void AimdRateControl::SetEstimate(int bitrate_bps, int64_t now_ms) {
  bitrate_is_initialized_ = true;
  current_bitrate_bps_ = static_cast<int64_t>(bitrate_bps) > min_configured_bitrate_bps_
                             ? static_cast<uint32_t>(bitrate_bps)
                             : min_configured_bitrate_bps_;
  time_last_bitrate_change_ = now_ms;
}

int64_t AimdRateControl::ReportIntervalMs() const {
  const double interval_ms = 640000.0 / (0.05 * current_bitrate_bps_);
  // Also catches the infinity of a zero estimate before any rounding.
  if (!(interval_ms < 1000.0)) return 1000;
  return std::max<int64_t>(200, std::llround(interval_ms));
}

bool AimdRateControl::ReductionAllowed(int64_t now_ms, uint32_t incoming_bitrate_bps) const {
  const int64_t min_interval_ms = std::max<int64_t>(std::min<int64_t>(rtt_ms_, 200), 30);
  if (now_ms - time_last_bitrate_change_ >= min_interval_ms) return true;
  if (!bitrate_is_initialized_) return false;
  return static_cast<uint32_t>(0.5 * current_bitrate_bps_) > incoming_bitrate_bps;
}

int32_t AimdRateControl::ExpectedRecoveryPeriodMs() const {
  if (!last_decrease_) return 3000;
  const int64_t rate_bps = static_cast<int64_t>(
      std::max(PacketBitsPerFrame() * 1000.0 / (2 * rtt_ms_ + 200), kMinIncreaseRateBps));
  const int64_t period_ms = static_cast<int64_t>(*last_decrease_) * 1000 / rate_bps;
  return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(period_ms, 2000), 50000));
}

uint32_t AimdRateControl::Update(const RateControlSignal* input, int64_t now_ms) {
  RTC_CHECK(input);
  exceed_sent_ratio_ = input->exceed_sent_ratio;
  if (!bitrate_is_initialized_) {
    if (time_first_incoming_estimate_ < 0) {
      if (input->incoming_bitrate) time_first_incoming_estimate_ = now_ms;
    } else if (now_ms - time_first_incoming_estimate_ > kInitializationTimeMs && input->incoming_bitrate) {
      current_bitrate_bps_ = *input->incoming_bitrate;
      bitrate_is_initialized_ = true;
    }
  }
  current_bitrate_bps_ = ChangeBitrate(current_bitrate_bps_, *input, now_ms);
  return current_bitrate_bps_;
}

void AimdRateControl::ChangeState(BandwidthUsage usage, int64_t now_ms) {
  switch (usage) {
    case BandwidthUsage::kBwNormal:
      if (rate_control_state_ == State::kHold) {
        time_last_bitrate_change_ = now_ms;
        rate_control_state_ = State::kIncrease;
      }
      break;
    case BandwidthUsage::kBwOverusing:
      rate_control_state_ = State::kDecrease;
      break;
    case BandwidthUsage::kBwUnderusing:
      rate_control_state_ = State::kHold;
      break;
  }
}

uint32_t AimdRateControl::ChangeBitrate(uint32_t new_bitrate_bps, const RateControlSignal& input, int64_t now_ms) {
  const uint32_t current_bps = current_bitrate_bps_;
  const uint32_t incoming_bps = input.incoming_bitrate.value_or(current_bps);
  const uint32_t incoming_max_bps = std::max(incoming_bps, input.incoming_max_bitrate.value_or(current_bps));
  if (!bitrate_is_initialized_ && input.bw_state != BandwidthUsage::kBwOverusing) return current_bps;

  ChangeState(input.bw_state, now_ms);
  const State state = rate_control_state_;
  const bool audio_adaptation = AudioBandwidthAdaptation();
  // Not a number while no average exists: every comparison with it fails.
  const float std_max_bit_rate = std::sqrt(var_max_bitrate_kbps_ * avg_max_bitrate_kbps_);
  const float incoming_kbps = incoming_bps / 1000.0f;
  uint32_t plain_bps = new_bitrate_bps;
  uint32_t fast_bps = new_bitrate_bps;
  float beta = 0.0f;
  switch (state) {
    case State::kHold:
      break;
    case State::kIncrease:
      UpdateBwUpCoeff(audio_adaptation);
      if (avg_max_bitrate_kbps_ >= 0 && incoming_kbps > avg_max_bitrate_kbps_ + 3 * std_max_bit_rate) {
        rate_control_region_ = Region::kMaxUnknown;
        avg_max_bitrate_kbps_ = -1.0f;
      }
      if (rate_control_region_ == Region::kNearMax) {
        plain_bps = new_bitrate_bps + AdditiveRateIncrease(now_ms, time_last_bitrate_change_, false);
        fast_bps = new_bitrate_bps + AdditiveRateIncrease(now_ms, time_last_bitrate_change_, true);
      } else {
        plain_bps = new_bitrate_bps +
                    MultiplicativeRateIncrease(now_ms, time_last_bitrate_change_, new_bitrate_bps, false);
        fast_bps = new_bitrate_bps + MultiplicativeRateIncrease(now_ms, time_last_bitrate_change_, plain_bps, true);
      }
      time_last_bitrate_change_ = now_ms;
      break;
    case State::kDecrease: {
      beta = DecreaseFactor(queue_delay_ms_);
      const uint32_t reduction_bps = static_cast<uint32_t>((1.0f - beta) * incoming_bps);
      plain_bps = incoming_bps > reduction_bps + kMinDecreasedBitrateBps ? incoming_bps - reduction_bps
                                                                         : kMinDecreasedBitrateBps;
      if (plain_bps > current_bps) {
        if (rate_control_region_ != Region::kMaxUnknown) {
          plain_bps = static_cast<uint32_t>(avg_max_bitrate_kbps_ * beta * 1000 + 0.5f);
        }
        plain_bps = std::min(plain_bps, current_bps);
      }
      rate_control_region_ = Region::kNearMax;
      if (bitrate_is_initialized_ && incoming_bps < current_bps) {
        last_decrease_ = static_cast<int32_t>(current_bps - plain_bps);
      }
      if (incoming_kbps < avg_max_bitrate_kbps_ - 3 * std_max_bit_rate) avg_max_bitrate_kbps_ = -1.0f;
      bitrate_is_initialized_ = true;
      UpdateMaxBitRateEstimate(incoming_kbps);
      rate_control_state_ = State::kHold;
      time_last_bitrate_change_ = now_ms;
      fast_bps = plain_bps;
      break;
    }
  }

  const uint32_t plain_cap_bps = IncreaseCapBps(incoming_bps * increase_cap_factor_);
  const float fast_cap_factor = current_bps < kFastCapThresholdBps ? 1.5f : 1.24f;
  const uint32_t fast_cap_bps = IncreaseCapBps(incoming_max_bps * fast_cap_factor);
  const uint32_t capped_plain_bps = Capped(plain_bps, current_bps, plain_cap_bps);
  const uint32_t capped_fast_bps = Capped(fast_bps, current_bps, fast_cap_bps);
  uint32_t result_bps = audio_adaptation ? std::max(capped_plain_bps, capped_fast_bps) : capped_plain_bps;
  result_bps = std::max(result_bps, min_configured_bitrate_bps_);
  is_need_update_force_ = state == State::kIncrease && audio_adaptation && result_bps > plain_bps;

  if (state == State::kDecrease) {
    RTC_LOG(LS_INFO) << "#BWE AIMD, action:" << 3 << ", incom:" << incoming_bps << ", incom_max:" << incoming_max_bps
                     << ", new:" << plain_bps << ", delay:" << result_bps << ", std_max_bit_rate:" << std_max_bit_rate
                     << ", avg_max_bitrate_kbps_:" << avg_max_bitrate_kbps_
                     << ", overusing:" << static_cast<int>(input.bw_state) << ", beta:" << beta
                     << ", now_ms:" << now_ms << ", exceed_sent_ratio: " << exceed_sent_ratio_
                     << "  is_need_update_force:" << is_need_update_force_;
  }
  return result_bps;
}

void AimdRateControl::UpdateBwUpCoeff(bool audio_adaptation) {
  if (rtt_ms_ <= 249 && detector_threshold_ < 10.0 && audio_adaptation) {
    const float coefficient = static_cast<float>(150.0 / (queue_delay_ms_ + 50));
    bw_up_coeff_ = std::min(std::max(coefficient, 1.0f), 3.0f);
    RTC_LOG(LS_VERBOSE) << "#BWE UpdateBwUpCoeff " << bw_up_coeff_ << "  q_delay_ " << queue_delay_ms_;
  } else {
    bw_up_coeff_ = 1.0;
    RTC_LOG(LS_VERBOSE) << "#BWE UpdateBwUpCoeff " << bw_up_coeff_;
  }
}

double AimdRateControl::PacketBitsPerFrame() const {
  const double bits_per_frame = current_bitrate_bps_ / 30.0;
  // At least one packet: a zero estimate would otherwise divide zero by zero.
  const double packets_per_frame = std::max(std::ceil(bits_per_frame / 9600.0), 1.0);
  return bits_per_frame / packets_per_frame;
}

uint32_t AimdRateControl::AdditiveRateIncrease(int64_t now_ms, int64_t last_ms, bool fast) const {
  const double coefficient = fast ? bw_up_coeff_ : 1.0;
  const int64_t rate_bps = static_cast<int64_t>(
      std::max(PacketBitsPerFrame() * 1000.0 * coefficient / (2 * rtt_ms_ + 200), kMinIncreaseRateBps));
  const int64_t increase_bps = rate_bps * (now_ms - last_ms) / 1000;
  RTC_LOG(LS_VERBOSE) << "#BWE AdditiveRateIncrease time_diff" << (now_ms - last_ms) << " increase_rate_bps "
                      << increase_bps << " rtt_ " << rtt_ms_;
  return static_cast<uint32_t>(increase_bps);
}

uint32_t AimdRateControl::MultiplicativeRateIncrease(int64_t now_ms, int64_t last_ms, uint32_t bitrate_bps,
                                                     bool fast) const {
  const double base = fast ? 1.0 + 0.08 * static_cast<float>(bw_up_coeff_) : 1.08;
  double alpha = base;
  if (last_ms >= 0) alpha = std::pow(base, std::min<int64_t>(now_ms - last_ms, 1000) / 1000.0);
  const uint32_t increase_bps = static_cast<uint32_t>(std::max((alpha - 1.0) * bitrate_bps, 1000.0));
  RTC_LOG(LS_VERBOSE) << "#BWE MultiplicativeRateIncrease_bps " << increase_bps;
  return increase_bps;
}

void AimdRateControl::UpdateMaxBitRateEstimate(float incoming_kbps) {
  const float alpha = 0.05f;
  if (avg_max_bitrate_kbps_ == -1.0f) {
    avg_max_bitrate_kbps_ = incoming_kbps;
  } else {
    avg_max_bitrate_kbps_ = (1 - alpha) * avg_max_bitrate_kbps_ + alpha * incoming_kbps;
  }
  const float norm = std::max(avg_max_bitrate_kbps_, 1.0f);
  var_max_bitrate_kbps_ = (1 - alpha) * var_max_bitrate_kbps_ +
                          alpha * (avg_max_bitrate_kbps_ - incoming_kbps) * (avg_max_bitrate_kbps_ - incoming_kbps) / norm;
  var_max_bitrate_kbps_ = std::min(std::max(var_max_bitrate_kbps_, 0.4f), 2.5f);
}

}  // namespace webrtc
