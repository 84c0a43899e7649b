/*
 * Turns packet loss, round-trip time, a delay-based limit and configured bounds into one send
 * bitrate. The setters store their input or apply it as a limit, and UpdateEstimate decides
 * whether the bitrate rises, holds or falls. UpdateReceiverBlock gathers receiver reports and runs
 * that update itself once they cover enough packets; loss fed in through the other setters waits
 * for the next update. Each new bitrate passes through CapBitrateToThresholds, the one place that
 * writes the current bitrate, so no path gets round the limits. CurrentEstimate hands out a copy,
 * which a long round trip may lower further.
 */
#include "webrtc/modules/bitrate_controller/send_side_bandwidth_estimation.h"

#include <stdio.h>

#include <algorithm>
#include <limits>
#include <string>

#include "webrtc/modules/bitrate_controller_lib/loss_rate_source.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/field_trial.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {
namespace {

constexpr int64_t kLowBitrateLogPeriodMs = 10000;
constexpr int64_t kTimeoutIntervalMs = 1000;
// This minimum decides for small bases: 16 % of 100,000 is about 16,000, so the step becomes
// 20,000 and the new bitrate 121,000, with the extra 1000 that UpdateEstimate adds.
constexpr int kMinIncreaseBps = 20000;
constexpr float kIncreaseFactor = 0.16f;
constexpr float kDefaultLowLossThreshold = 0.096f;
constexpr float kDefaultHighLossThreshold = 0.16f;
constexpr float kNackRsLowLossThreshold = 0.35f;
constexpr float kNackRsHighLossThreshold = 0.38f;
constexpr float kNackRsDecreaseLossThreshold = 0.4f;
constexpr char kBweLossExperiment[] = "WebRTC-BweLossExperiment";

// Tests for a prefix, so a value that carries parameters, such as "Enabled-0.2,0.3,100", counts as
// enabled too.
bool TrialEnabled(const char* name) { return field_trial::FindFullName(name).find("Enabled") == 0; }

int CongestionControllerMinBitrateBps() { return TrialEnabled("WebRTC-Audio-SendSideBwe") ? 5000 : 10000; }

// The loss experiment's thresholds. Values that do not parse, or that break
// the thresholds' order or range, keep the defaults: a bad trial string must
// not take the process down.
bool ReadBweLossExperimentParameters(float* low_loss_threshold, float* high_loss_threshold,
                                     uint32_t* bitrate_threshold_kbps) {
  std::string trial = field_trial::FindFullName(kBweLossExperiment);
  // sscanf stores each value as it matches, so the outputs can be partly written when this returns
  // false. The constructor therefore passes locals and copies them only on success.
  if (sscanf(trial.c_str(), "Enabled-%f,%f,%u", low_loss_threshold, high_loss_threshold,
             bitrate_threshold_kbps) != 3)
    return false;
  // A NaN, which %f accepts, fails these comparisons and is rejected. The bitrate may be at most
  // 2,147,482 kbps, so that the later multiplication by 1000 still fits a signed int.
  return *low_loss_threshold > 0.0f && *high_loss_threshold > 0.0f && *low_loss_threshold <= 1.0f &&
         *high_loss_threshold <= 1.0f && *low_loss_threshold <= *high_loss_threshold &&
         *bitrate_threshold_kbps < static_cast<uint32_t>(std::numeric_limits<int>::max() / 1000);
}

}  // namespace

SendSideBandwidthEstimation::SendSideBandwidthEstimation(LossRateSource* loss_rate_source,
                                                         const Switches& switches)
    : loss_rate_source_(loss_rate_source),
      switches_(switches),
      min_bitrate_configured_(CongestionControllerMinBitrateBps()),
      in_timeout_experiment_(TrialEnabled("WebRTC-FeedbackTimeout")),
      low_loss_threshold_(kDefaultLowLossThreshold),
      high_loss_threshold_(kDefaultHighLossThreshold),
      bitrate_threshold_bps_(0) {
  if (TrialEnabled(kBweLossExperiment)) {
    float low = 0, high = 0;
    uint32_t bitrate_threshold_kbps = 0;
    if (ReadBweLossExperimentParameters(&low, &high, &bitrate_threshold_kbps)) {
      RTC_LOG(LS_INFO) << "Enabled BweLossExperiment with parameters " << low << ", " << high << ", "
                       << bitrate_threshold_kbps;
      low_loss_threshold_ = low;
      high_loss_threshold_ = high;
      bitrate_threshold_bps_ = bitrate_threshold_kbps * 1000;
    } else {
      RTC_LOG(LS_WARNING) << "Failed to parse parameters for BweLossExperiment experiment from field trial "
                             "string. Using default.";
    }
  }
  // Comes after the experiment so that its loss thresholds win, while a bitrate threshold from the
  // trial stays in force. This switch is read only at construction; the other two are read each
  // time they are needed, so changes to them reach a living object.
  if (SwitchValue(switches_.enable_video_adapt_nack_rs) == 1) {
    low_loss_threshold_ = kNackRsLowLossThreshold;
    high_loss_threshold_ = kNackRsHighLossThreshold;
    decrease_loss_threshold_ = kNackRsDecreaseLossThreshold;
  }
}

void SendSideBandwidthEstimation::SetBitrates(int send_bitrate_bps, int min_bitrate_bps, int max_bitrate_bps,
                                              int64_t now_ms) {
  // The limits go first so that the send bitrate is capped by the new ones. With a send bitrate of
  // zero or less the estimate stays as it is, and the new limits reach it at the next capping.
  SetMinMaxBitrate(min_bitrate_bps, max_bitrate_bps);
  if (send_bitrate_bps > 0) SetSendBitrate(send_bitrate_bps, now_ms);
}

void SendSideBandwidthEstimation::SetSendBitrate(int bitrate_bps, int64_t now_ms) {
  // A negative value becomes 0 before the cast, which would otherwise make it a huge unsigned
  // bitrate. The capping then lifts it to the configured minimum.
  CapBitrateToThresholds(now_ms, static_cast<uint32_t>(std::max(bitrate_bps, 0)));
  // The history would otherwise hold the increase back to the old bitrate.
  min_bitrate_history_.clear();
}

void SendSideBandwidthEstimation::SetMinMaxBitrate(int min_bitrate_bps, int max_bitrate_bps) {
  // Keeps 0 < minimum <= maximum, which CapBitrateToThresholds needs when it casts both to
  // unsigned. A positive maximum below the minimum is raised to it: 30,000 and 20,000 give 30,000
  // for both. A maximum of zero or less selects the default.
  min_bitrate_configured_ = std::max(min_bitrate_bps, CongestionControllerMinBitrateBps());
  max_bitrate_configured_ =
      max_bitrate_bps > 0 ? std::max(min_bitrate_configured_, max_bitrate_bps) : static_cast<int>(kDefaultMaxBitrateBps);
}

void SendSideBandwidthEstimation::UpdateReceiverEstimate(int64_t now_ms, uint32_t bandwidth_bps) {
  RTC_LOG(LS_VERBOSE) << "SendSideBandwidthEstimation::UpdateReceiverEstimate " << " now_ms " << now_ms
                      << " bandwidth " << bandwidth_bps;
  CapBitrateToThresholds(now_ms, current_bitrate_bps_);
}

void SendSideBandwidthEstimation::UpdateDelayBasedEstimate(int64_t now_ms, uint32_t bitrate_bps) {
  // Stored before the capping, so a lower value pulls the bitrate down at once. A higher one only
  // makes room, and the rise itself waits for UpdateEstimate. Zero means no delay-based limit.
  delay_based_bitrate_bps_ = bitrate_bps;
  RTC_LOG(LS_VERBOSE) << "SendSideBandwidthEstimation::UpdateDelayBasedEstimate " << " now_ms " << now_ms
                      << " bitrate_bps " << bitrate_bps;
  CapBitrateToThresholds(now_ms, current_bitrate_bps_);
}

void SendSideBandwidthEstimation::SetLossFraction(uint8_t fraction_loss, int64_t now_ms) {
  last_fraction_loss_ = fraction_loss;
  last_transport_loss_ms_ = now_ms;
  // Allows one more cut, which still has to wait out the time since the last one.
  has_decreased_since_last_fraction_loss_ = false;
}

void SendSideBandwidthEstimation::SetLossRate(float loss_rate, int64_t now_ms) {
  // Converts to 1/256 units, rounding down: 0.05 gives 12. The clamps come before the cast because
  // a float outside 0..255 has no defined uint8_t value. With this argument order std::max also
  // turns a NaN into 0.
  float q8 = std::max(0.0f, loss_rate) * 256.0f;
  last_fraction_loss_ = static_cast<uint8_t>(std::min(255.0f, q8));
  last_packet_report_ms_ = now_ms;
  last_transport_loss_ms_ = now_ms;
  has_decreased_since_last_fraction_loss_ = false;
}

void SendSideBandwidthEstimation::UpdateReceiverBlock(uint8_t fraction_loss, int64_t rtt_ms, int64_t number_of_packets,
                                                      int64_t now_ms) {
  // Taken even from a report of zero packets, so such a call can supply a round-trip time and
  // start the start-phase clock without touching the loss.
  last_feedback_ms_ = now_ms;
  if (first_report_time_ms_ == -1) first_report_time_ms_ = now_ms;
  last_round_trip_time_ms_ = rtt_ms;

  if (number_of_packets > 0) {
    // Weighting by packets makes the later quotient an average over packets, not over reports: 10
    // packets at 26 and 30 at 78 give 2600 / 40 = 65.
    lost_packets_since_last_loss_update_q8_ += fraction_loss * number_of_packets;
    expected_packets_since_last_loss_update_ += number_of_packets;
    // Too few packets for a meaningful loss figure: wait for more.
    if (expected_packets_since_last_loss_update_ < kLimitNumPackets) return;
    has_decreased_since_last_fraction_loss_ = false;
    reported_fraction_loss_ = static_cast<uint8_t>(
        std::min<int64_t>(255, lost_packets_since_last_loss_update_q8_ / expected_packets_since_last_loss_update_));
    lost_packets_since_last_loss_update_q8_ = 0;
    expected_packets_since_last_loss_update_ = 0;
    // Must be set before the update below, which does nothing but re-apply the limits while no
    // loss has ever been reported.
    last_packet_report_ms_ = now_ms;
    UpdateEstimate(now_ms);
  }
  UpdateUmaStats(now_ms, rtt_ms, (fraction_loss * number_of_packets) >> 8);
}

bool SendSideBandwidthEstimation::IsInStartPhase(int64_t now_ms) const {
  // The clock starts with the first report, so the phase stays open until 2 s after it, however
  // late that report comes.
  return first_report_time_ms_ == -1 || now_ms - first_report_time_ms_ < kStartPhaseMs;
}

bool SendSideBandwidthEstimation::TransportLossIsFresh(int64_t now_ms) const {
  return last_transport_loss_ms_ != -1 && now_ms - last_transport_loss_ms_ < kLossReportTimeoutMs;
}

void SendSideBandwidthEstimation::UpdateEstimate(int64_t now_ms) {
  uint32_t new_bitrate = current_bitrate_bps_;
  // No loss known yet in the first 2 s: follow a higher delay-based estimate.
  if (last_fraction_loss_ == 0 && IsInStartPhase(now_ms)) {
    new_bitrate = std::max(current_bitrate_bps_, delay_based_bitrate_bps_);
    if (new_bitrate != current_bitrate_bps_) {
      min_bitrate_history_.clear();
      min_bitrate_history_.push_back(std::make_pair(now_ms, current_bitrate_bps_));
      CapBitrateToThresholds(now_ms, new_bitrate);
    }
    return;
  }
  // Has to run before an increase is computed: it always leaves the current bitrate in the
  // history, so front() is valid further down.
  UpdateMinHistory(now_ms);
  if (last_packet_report_ms_ == -1) {
    CapBitrateToThresholds(now_ms, current_bitrate_bps_);
    return;
  }
  RTC_LOG(LS_VERBOSE) << "kivtwcc SendSideBandwidthEstimation::UpdateEstimate " << " current_bitrate_bps "
                      << current_bitrate_bps_ << " bitrate_threshold_bps " << bitrate_threshold_bps_;

  float measured_rate = 0;
  const bool fresh_rate = loss_rate_source_ && loss_rate_source_->GetRate(&measured_rate) == 0;
  if (fresh_rate) {
    // The smaller value is stored back, so later updates compare against the lowered loss until
    // new loss is fed in. Fed 77 and measured 0.5, which is 128, the loss stays 77.
    last_fraction_loss_ = std::min<uint8_t>(
        last_fraction_loss_, static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, measured_rate) * 256.0f)));
  } else if (TransportLossIsFresh(now_ms)) {
    // No fresh measurement yet of the feedback that comes: a loss between
    // the low and the decrease threshold, so the estimate holds.
    last_fraction_loss_ = static_cast<uint8_t>((low_loss_threshold_ + 0.01f) * 256.0f);
  } else {
    // No transport-wide feedback: the receivers' reports are the loss.
    last_fraction_loss_ = reported_fraction_loss_;
  }
  const float loss = last_fraction_loss_ / 256.0f;

  if (now_ms - last_packet_report_ms_ < kLossReportTimeoutMs) {
    // With the default threshold of 0 the first test is never true and the loss alone decides. A
    // trial threshold of 100,000 lets a bitrate below it rise whatever the loss.
    if (current_bitrate_bps_ < bitrate_threshold_bps_ || loss <= low_loss_threshold_) {
      // Up from the lowest bitrate of the last second, so that a bitrate
      // that was never reached in that time is not built upon.
      const uint32_t base = min_bitrate_history_.front().second;
      // The factor is the single-precision 0.16, the product is not rounded
      // back to single precision: 16 % of 400,000 is 63,999.
      const int step = std::max(static_cast<int>(static_cast<double>(base) * kIncreaseFactor), kMinIncreaseBps);
      new_bitrate = static_cast<uint32_t>(static_cast<double>(base) + step + 0.5) + 1000;
    } else if (current_bitrate_bps_ > bitrate_threshold_bps_ && loss > decrease_loss_threshold_ &&
               !has_decreased_since_last_fraction_loss_ &&
               now_ms - time_last_decrease_ms_ >= last_round_trip_time_ms_ + 200) {
      time_last_decrease_ms_ = now_ms;
      // Dividing by 512 instead of 256 takes off half the loss: at 77, about 30 %, 1,000,000 x 435
      // / 512 gives 849,609.
      new_bitrate = static_cast<uint32_t>(static_cast<double>(current_bitrate_bps_) *
                                          static_cast<double>(512 - last_fraction_loss_) / 512.0);
      // Stays set until new loss information arrives, so the same information cannot cut twice,
      // even after the waiting time is over.
      has_decreased_since_last_fraction_loss_ = true;
      RTC_LOG(LS_INFO) << "kivtwcc final bitrate " << new_bitrate << ", loss rate " << loss;
    }
  } else if (last_feedback_ms_ != -1 && now_ms - last_feedback_ms_ > kFeedbackTimeoutMs && in_timeout_experiment_ &&
             (last_timeout_ms_ == -1 || now_ms - last_timeout_ms_ > kTimeoutIntervalMs)) {
    RTC_LOG(LS_WARNING) << "Feedback timed out (" << now_ms - last_feedback_ms_ << " ms), reducing bitrate.";
    // Each timeout takes off a fifth, with more than a second between two of them: 1,000,000,
    // 800,000, 640,000. The packet counts are dropped so that a partial count from before the
    // silence does not mix with later reports.
    new_bitrate = static_cast<uint32_t>(current_bitrate_bps_ * 0.8);
    lost_packets_since_last_loss_update_q8_ = 0;
    expected_packets_since_last_loss_update_ = 0;
    last_timeout_ms_ = now_ms;
  }

  if (fresh_rate)
    RTC_LOG(LS_VERBOSE) << " #BWE new_bitrate " << new_bitrate << " delay_based_bitrate_bps_ "
                        << delay_based_bitrate_bps_ << " current_bitrate_bps_ " << current_bitrate_bps_ << " rc " << 0
                        << "lossRate " << measured_rate;

  const int audio_level = SwitchValue(switches_.enable_audio_bw_adpt);
  const uint32_t floor_bps = (audio_level >= 1 && audio_level <= 3) ? 200000 : audio_level == 4 ? 100000 : 50000;
  // The floor is applied before the limits, so a lower delay-based estimate or maximum still wins:
  // a floor of 100,000 with a delay-based 90,000 ends at 90,000.
  CapBitrateToThresholds(now_ms, std::max(new_bitrate, floor_bps));
}

void SendSideBandwidthEstimation::UpdateMinHistory(int64_t now_ms) {
  // Keeps a sliding-window minimum. Entries a second old leave at the front, and entries not below
  // the current bitrate leave at the back, since they can no longer be the minimum. Bitrates thus
  // increase from front to back, and the front is the lowest.
  while (!min_bitrate_history_.empty() && now_ms - min_bitrate_history_.front().first >= kBweIncreaseIntervalMs)
    min_bitrate_history_.pop_front();
  while (!min_bitrate_history_.empty() && current_bitrate_bps_ <= min_bitrate_history_.back().second)
    min_bitrate_history_.pop_back();
  min_bitrate_history_.push_back(std::make_pair(now_ms, current_bitrate_bps_));
}

void SendSideBandwidthEstimation::CapBitrateToThresholds(int64_t now_ms, uint32_t bitrate_bps) {
  // The upper limits come first and the minimum last, so the configured minimum wins over a
  // delay-based estimate below it.
  if (delay_based_bitrate_bps_ > 0 && bitrate_bps > delay_based_bitrate_bps_) bitrate_bps = delay_based_bitrate_bps_;
  if (bitrate_bps > static_cast<uint32_t>(max_bitrate_configured_)) bitrate_bps = max_bitrate_configured_;
  if (bitrate_bps < static_cast<uint32_t>(min_bitrate_configured_)) {
    if (last_low_bitrate_log_ms_ == -1 || now_ms - last_low_bitrate_log_ms_ > kLowBitrateLogPeriodMs) {
      RTC_LOG(LS_WARNING) << "Estimated available bandwidth " << bitrate_bps / 1000
                          << " kbps is below configured min bitrate " << min_bitrate_configured_ / 1000 << " kbps.";
      last_low_bitrate_log_ms_ = now_ms;
    }
    bitrate_bps = min_bitrate_configured_;
  }
  current_bitrate_bps_ = bitrate_bps;
}

SendSideBandwidthEstimation::Estimate SendSideBandwidthEstimation::CurrentEstimate() const {
  Estimate estimate{current_bitrate_bps_, last_fraction_loss_, reported_fraction_loss_, last_round_trip_time_ms_};
  const int alloc_adjust = SwitchValue(switches_.enable_bw_alloc_adjust);
  // Only the returned copy is capped. The stored estimate keeps its value, so the full bitrate is
  // back as soon as the round trip shortens.
  if ((alloc_adjust & 0xC) && last_round_trip_time_ms_ > 0 && SwitchValue(switches_.enable_audio_bw_adpt) != 0) {
    // Bit 0x8 halves the round-trip limits and wins over 0x4 when both are set. At 2500 ms, 0x4
    // gives 200,000, while 0x8 gives 50,000 because 2500 is past its last limit of 2000.
    const double scale = (alloc_adjust & 0x8) ? 0.5 : 1.0;
    const double rtt = static_cast<double>(last_round_trip_time_ms_);
    uint32_t cap = 0;
    if (rtt >= 4000 * scale) {
      cap = 50000;
    } else if (rtt >= 3000 * scale) {
      cap = 100000;
    } else if (rtt >= 2000 * scale) {
      cap = 200000;
    } else if (rtt >= 1000 * scale) {
      cap = 300000;
    }
    if (cap > 0) estimate.bitrate_bps = std::min(estimate.bitrate_bps, cap);
  }
  return estimate;
}

void SendSideBandwidthEstimation::UpdateUmaStats(int64_t now_ms, int64_t rtt_ms, int64_t lost_packets) {
  // Rounds to the nearest kbps, so 499,500 bps already counts as 500. Each ramp-up time is
  // recorded once, measured from the first report, which the caller has stamped before it gets
  // here.
  const int bitrate_kbps = static_cast<int>((current_bitrate_bps_ + 500) / 1000);
  if (!rampup_uma_stats_updated_[0] && bitrate_kbps >= 500) {
    rampup_uma_stats_updated_[0] = true;
    RTC_HISTOGRAM_COUNTS_100000("WebRTC.BWE.RampUpTimeTo500kbpsInMs", static_cast<int>(now_ms - first_report_time_ms_));
  }
  if (!rampup_uma_stats_updated_[1] && bitrate_kbps >= 1000) {
    rampup_uma_stats_updated_[1] = true;
    RTC_HISTOGRAM_COUNTS_100000("WebRTC.BWE.RampUpTimeTo1000kbpsInMs", static_cast<int>(now_ms - first_report_time_ms_));
  }
  if (!rampup_uma_stats_updated_[2] && bitrate_kbps >= 2000) {
    rampup_uma_stats_updated_[2] = true;
    RTC_HISTOGRAM_COUNTS_100000("WebRTC.BWE.RampUpTimeTo2000kbpsInMs", static_cast<int>(now_ms - first_report_time_ms_));
  }
  // The state moves one way: 0 while losses are summed in the start phase, 1 once the initial
  // figures are recorded, 2 after the comparison at 20 s. This keeps each histogram to one sample
  // per object.
  if (IsInStartPhase(now_ms)) {
    initially_lost_packets_ += lost_packets;
  } else if (uma_update_state_ == 0) {
    uma_update_state_ = 1;
    bitrate_at_2_seconds_kbps_ = bitrate_kbps;
    RTC_HISTOGRAM_COUNTS("WebRTC.BWE.InitiallyLostPackets",
                         static_cast<int>(std::min<int64_t>(initially_lost_packets_, 1000000)), 0, 100, 50);
    RTC_HISTOGRAM_COUNTS("WebRTC.BWE.InitialRtt", static_cast<int>(std::min<int64_t>(rtt_ms, 1000000)), 0, 2000, 50);
    RTC_HISTOGRAM_COUNTS("WebRTC.BWE.InitialBandwidthEstimate", bitrate_at_2_seconds_kbps_, 0, 2000, 50);
  } else if (uma_update_state_ == 1 && now_ms - first_report_time_ms_ >= 20000) {
    uma_update_state_ = 2;
    // A bitrate that has grown since the 2 s mark gives a negative difference and is recorded as
    // 0.
    RTC_HISTOGRAM_COUNTS("WebRTC.BWE.InitialVsConvergedDiff", std::max(0, bitrate_at_2_seconds_kbps_ - bitrate_kbps),
                         0, 2000, 50);
  }
}

}  // namespace webrtc
