/*
 * Turns readings of a congestion model, one per feedback batch, into figures a test can query.
 * OnFeedbackBatch lets the wrapped model work, then hands it to Record, which appends mode
 * changes, gain changes and samples in order of arrival. The windowed queries count time from the
 * first feedback. One mutex guards it all, so queries may come from another thread.
 */
#include "test/bbr_trace/tracing_bbr_model.h"

#include <algorithm>

namespace kiv_test {

using webrtc::BbrNetworkController;

void BbrTrace::Record(int64_t now_ms, int mode_before, const BbrNetworkController& model) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (first_feedback_ms_ < 0) first_feedback_ms_ = now_ms;
  // Seeded with the mode before the first feedback, so a change made by that feedback shows too.
  if (modes_.empty()) modes_.emplace_back(now_ms, mode_before);
  const int before = modes_.back().second;
  // One feedback can take the model through drain unseen. Startup to bandwidth probing at 900 ms
  // is stored as drain at 900, then probing at 900.
  if (before == BbrNetworkController::kStartup && model.mode() == BbrNetworkController::kProbeBandwidth) {
    modes_.emplace_back(now_ms, BbrNetworkController::kDrain);
  }
  if (modes_.back().second != model.mode()) modes_.emplace_back(now_ms, model.mode());
  if (gains_.empty() || gains_.back().second != model.pacing_gain()) gains_.emplace_back(now_ms, model.pacing_gain());
  samples_.push_back({now_ms, model.BestBandwidth().bps(), model.min_rtt().ms()});
}

int64_t BbrTrace::first_feedback_ms() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return first_feedback_ms_;
}

std::vector<std::pair<int64_t, int>> BbrTrace::modes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return modes_;
}

std::vector<int64_t> BbrTrace::EntriesTo(int mode) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<int64_t> times;
  for (const auto& change : modes_) {
    if (change.second == mode) times.push_back(change.first - first_feedback_ms_);
  }
  return times;
}

double BbrTrace::GainShare(double gain, int64_t from_ms, int64_t to_ms) const {
  std::lock_guard<std::mutex> lock(mutex_);
  int64_t at_gain_ms = 0;
  for (size_t i = 0; i < gains_.size(); ++i) {
    const int64_t start = std::max(gains_[i].first - first_feedback_ms_, from_ms);
    // A gain holds until the next change, the last one to the window's end. With 2.0 from 0 ms and
    // 1.0 from 300 ms, the window 100 to 500 holds 2.0 for 200 ms, a share of 0.5.
    const int64_t end = std::min(i + 1 < gains_.size() ? gains_[i + 1].first - first_feedback_ms_ : to_ms, to_ms);
    if (gains_[i].second == gain && end > start) at_gain_ms += end - start;
  }
  return static_cast<double>(at_gain_ms) / static_cast<double>(to_ms - from_ms);
}

double BbrTrace::MeanBestBandwidthBps(int64_t from_ms, int64_t to_ms) const {
  return Mean(&Sample::best_bandwidth_bps, from_ms, to_ms);
}

double BbrTrace::MeanMinRttMs(int64_t from_ms, int64_t to_ms) const { return Mean(&Sample::min_rtt_ms, from_ms, to_ms); }

// Takes the lock itself; std::mutex is not recursive, so callers must not hold it.
double BbrTrace::Mean(int64_t Sample::*field, int64_t from_ms, int64_t to_ms) const {
  std::lock_guard<std::mutex> lock(mutex_);
  double sum = 0;
  int count = 0;
  for (const Sample& sample : samples_) {
    const int64_t at = sample.at_ms - first_feedback_ms_;
    if (at < from_ms || at >= to_ms) continue;
    sum += static_cast<double>(sample.*field);
    ++count;
  }
  return count ? sum / count : 0;
}

webrtc::ControlDecision TracingBbrModel::OnFeedbackBatch(webrtc::FeedbackBatchMessage m) {
  // Time and mode are read first, since the call below moves the batch away and may change the
  // mode.
  const int64_t now_ms = m.feedback_time.ms();
  const int mode_before = model_.mode();
  webrtc::ControlDecision decision = model_.OnFeedbackBatch(std::move(m));
  trace_->Record(now_ms, mode_before, model_);
  return decision;
}

}  // namespace kiv_test
