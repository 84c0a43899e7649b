/*
 * Splits the packet losses in transport feedback into those that look caused by a filling queue
 * and those that look random, and from that decides whether the path is congested. Each feedback
 * is walked in record order: a run of losses is judged at the next received packet, by how that
 * packet's delay compares with the running mean and then by arrival spacing. The counts go into a
 * sliding window, whose smoothed shares give one vote per feedback, and a majority of recent votes
 * sets the result. Averages, window and votes carry over between feedbacks until a reset, so
 * feedbacks have to come in order.
 */
#include "webrtc/modules/congestion_controller/loss_differentiation.h"

#include <cmath>
#include <iomanip>

#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

// A run judged as congestion keeps the gap statistics running for the rest of its feedback and the
// next five, as the counter drops by one at the end of each.
constexpr int32_t kHoldFeedbacks = 6;
constexpr int64_t kWindowMs = 3000;
constexpr size_t kMaxDecisions = 15;
constexpr int32_t kCongestedDecisions = 7;

// Whether a run of `run` losses before a packet whose (arrival - send) lies
// `diff` from its mean looks random rather than queue-driven.
bool IsBackgroundRun(int run, float diff, float deviation) {
  if (deviation <= 5.0f) return true;
  switch (run) {
    case 1:
      return diff < -deviation;
    case 2:
      return diff < -0.5f * deviation;
    case 3:
      return diff < 0.0f;
    default:
      return diff < 0.5f * deviation;
  }
}

}  // namespace

void LossDifferentiation::Reset() {
  offset_mean_ = 0.0f;
  offset_deviation_ = 0.0f;
  last_arrival_ms_ = 0;
  gap_mean_ = 0.0f;
  gap_deviation_ = 0.0f;
  hold_counter_ = 0;
  congestion_ratio_ = 0.0f;
  background_ratio_ = 0.0f;
  window_.clear();
  decisions_.clear();
  congested_ = 0;
}

// The mean moves first and the deviation is measured from the new mean. From zero, a gap of 32
// gives a mean of 1 and a deviation of 31 / 16, about 1.94.
void LossDifferentiation::UpdateGap(float gap) {
  gap_mean_ = 0.96875f * gap_mean_ + 0.03125f * gap;
  gap_deviation_ = 0.9375f * gap_deviation_ + 0.0625f * std::fabs(gap - gap_mean_);
}

void LossDifferentiation::OnFeedback(const std::vector<SentPacketFeedback>& records, int64_t now_ms,
                                     float loss_rate) {
  // Starts at zero for each feedback. Losses after its last received packet have no packet to be
  // judged by and enter neither count, though the window still counts them as packets.
  int run = 0;
  int32_t congestion = 0;
  int32_t background = 0;
  for (const SentPacketFeedback& record : records) {
    if (record.arrival_time_ms == SentPacketFeedback::kNotReceived) {
      ++run;
      RTC_LOG(LS_VERBOSE) << "LDA, seq:" << record.sequence_number << ", send:" << record.send_time_ms << " loss";
      continue;
    }
    const float offset = static_cast<float>(record.arrival_time_ms - record.send_time_ms);
    offset_mean_ = 0.96875f * offset_mean_ + 0.03125f * offset;
    const float diff = offset - offset_mean_;
    offset_deviation_ = 0.9375f * offset_deviation_ + 0.0625f * std::fabs(diff);
    // Zero stands for no arrival seen since the reset, so the first packet gets a gap of 0 instead
    // of its whole arrival time.
    float gap = last_arrival_ms_ != 0 ? static_cast<float>(record.arrival_time_ms - last_arrival_ms_) : 0.0f;
    last_arrival_ms_ = record.arrival_time_ms;
    if (run == 0) {
      if (hold_counter_ > 0) UpdateGap(gap);
      RTC_LOG(LS_VERBOSE) << "LDA, seq:" << record.sequence_number << ", send:" << record.send_time_ms
                          << ", arrival:" << record.arrival_time_ms << ", rott:" << offset << ", diff:" << diff
                          << ", mean:" << offset_mean_ << ", dev:" << offset_deviation_;
      continue;
    }
    const bool is_background = IsBackgroundRun(run, diff, offset_deviation_);
    if (is_background) {
      background += run;
    } else {
      congestion += run;
      hold_counter_ = kHoldFeedbacks;
    }
    // Spreads the gap over the lost packets' places: 30 ms across two losses is three steps of 10
    // ms, comparable with the gaps between neighbours.
    gap /= static_cast<float>(run + 1);
    if (!is_background || hold_counter_ > 0) {
      UpdateGap(gap);
      // The spacing can overrule part of the delay's verdict. A regular gap moves one loss of a
      // run of 1 to 3, or half of a longer run, from congestion to background. An irregular gap
      // moves half as many the other way, and integer division makes that 0 for runs below 4: a
      // run of 4 moves 1.
      const int moved = run < 2 ? run : run / 2;
      const bool regular_gap = std::fabs(gap - gap_mean_) <= 0.75f * gap_deviation_;
      if (!is_background && regular_gap) {
        congestion -= moved;
        background += moved;
      } else if (is_background && !regular_gap) {
        background -= moved / 2;
        congestion += moved / 2;
      }
    }
    RTC_LOG(LS_VERBOSE) << "LDA, seq:" << record.sequence_number << ", send:" << record.send_time_ms
                        << ", arrival:" << record.arrival_time_ms << ", rott:" << offset << ", diff:" << diff
                        << ", mean:" << offset_mean_ << ", dev:" << offset_deviation_ << ", iat:" << gap
                        << ", iat mean:" << gap_mean_ << ", iat dev:" << gap_deviation_ << ", loss:" << run
                        << ", type:" << (is_background ? "bg" : "con");
    run = 0;
  }
  if (hold_counter_ > 0) --hold_counter_;
  window_.push_back({static_cast<int32_t>(records.size()), congestion, background, now_ms});
  // Takes out at most one entry per feedback. The entry just added cannot be too old, so the
  // window is not emptied here.
  if (window_.front().time_ms + kWindowMs < now_ms) window_.pop_front();
  UpdateRatios(loss_rate);
}

// `loss_rate` is only logged; the decision rests on the window's own counts.
void LossDifferentiation::UpdateRatios(float loss_rate) {
  int64_t packets = 0;
  int64_t congestion = 0;
  int64_t background = 0;
  for (const WindowEntry& entry : window_) {
    packets += entry.packets;
    congestion += entry.congestion_losses;
    background += entry.background_losses;
  }
  const float con_ratio =
      congestion + background == 0 ? 0.0f : static_cast<float>(congestion) / (congestion + background);
  // An empty window (every feedback filtered out) has no shares: dividing by
  // its zero packets would leave both ratios NaN for good.
  if (packets > 0) {
    // Moves 15% of the way to the window's share on each feedback. From zero, a steady 10%
    // congestion share gives 0.015 at first and passes the 0.05 needed below on the fifth
    // feedback.
    congestion_ratio_ += (static_cast<float>(congestion) / packets - congestion_ratio_) * 0.15f;
    background_ratio_ += (static_cast<float>(background) / packets - background_ratio_) * 0.15f;
  }
  // Below 5% congestion loss the vote is no, from 18% it is yes. Between them background loss may
  // be at most 1.2 times as large: with 0.06 congestion, 0.07 background votes yes (limit 0.072)
  // and 0.08 votes no.
  const int32_t decision =
      congestion_ratio_ >= 0.05f && (congestion_ratio_ >= 0.18f || background_ratio_ <= 1.2f * congestion_ratio_);
  decisions_.push_back(decision);
  if (decisions_.size() > kMaxDecisions) decisions_.pop_front();
  int32_t sum = 0;
  for (int32_t d : decisions_) sum += d;
  // Needs at least 8 yes votes among the last 15, so the first seven feedbacks after a reset can
  // never report congestion, and a single odd vote seldom flips the result.
  congested_ = sum > kCongestedDecisions ? 1 : 0;
  RTC_LOG(LS_VERBOSE) << std::fixed << std::setprecision(2) << "LDA" << ", loss_rate:" << loss_rate
                      << ", con ratio:" << con_ratio << ", con loss:" << congestion_ratio_
                      << ", bg loss:" << background_ratio_;
}

}  // namespace webrtc
