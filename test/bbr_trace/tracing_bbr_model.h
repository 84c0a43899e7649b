#ifndef TEST_BBR_TRACE_TRACING_BBR_MODEL_H_
#define TEST_BBR_TRACE_TRACING_BBR_MODEL_H_

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "webrtc/modules/congestion_controller/bbr/bbr_network_controller.h"
#include "webrtc/modules/congestion_controller/bbr/congestion_model_factory.h"

namespace kiv_test {

// What the BBR model did, written at every feedback: its mode and pacing gain
// at each change, its best bandwidth and minimum RTT. Times are the
// feedback's, in ms.
class BbrTrace {
 public:
  // Writes one feedback's outcome (the model's thread).
  void Record(int64_t now_ms, int mode_before, const webrtc::BbrNetworkController& model);

  int64_t first_feedback_ms() const;
  // (ms, mode) at every change; startup's end always shows drain, which a
  // feedback may also end at once.
  std::vector<std::pair<int64_t, int>> modes() const;
  // Times (ms after the first feedback) the model entered `mode`.
  std::vector<int64_t> EntriesTo(int mode) const;
  // The share of [from_ms, to_ms) (ms after the first feedback) paced at `gain`.
  double GainShare(double gain, int64_t from_ms, int64_t to_ms) const;
  // Means over the feedbacks in [from_ms, to_ms) (ms after the first feedback).
  double MeanBestBandwidthBps(int64_t from_ms, int64_t to_ms) const;
  double MeanMinRttMs(int64_t from_ms, int64_t to_ms) const;

 private:
  struct Sample {
    int64_t at_ms;
    int64_t best_bandwidth_bps;
    int64_t min_rtt_ms;
  };
  double Mean(int64_t Sample::*field, int64_t from_ms, int64_t to_ms) const;

  mutable std::mutex mutex_;
  int64_t first_feedback_ms_ = -1;
  std::vector<std::pair<int64_t, int>> modes_;
  std::vector<std::pair<int64_t, double>> gains_;
  std::vector<Sample> samples_;
};

// The real BBR model, traced.
class TracingBbrModel : public webrtc::CongestionModel {
 public:
  TracingBbrModel(const webrtc::CongestionModelSettings& settings, BbrTrace* trace)
      : model_(settings), trace_(trace) {}

  webrtc::ControlDecision OnNetworkUpDown(webrtc::Timestamp at) override { return model_.OnNetworkUpDown(at); }
  webrtc::ControlDecision OnRouteChange(webrtc::RouteChangeMessage m) override { return model_.OnRouteChange(m); }
  webrtc::ControlDecision OnTick(webrtc::TickMessage m) override { return model_.OnTick(m); }
  webrtc::ControlDecision OnRembMessage(webrtc::RembMessage m) override { return model_.OnRembMessage(m); }
  webrtc::ControlDecision OnRttMessage(webrtc::RttMessage m) override { return model_.OnRttMessage(m); }
  webrtc::ControlDecision OnSentPacket(webrtc::SentPacket m) override { return model_.OnSentPacket(m); }
  webrtc::ControlDecision OnStreamSetup(webrtc::StreamSetupMessage m) override { return model_.OnStreamSetup(m); }
  webrtc::ControlDecision OnRateLimits(webrtc::RateLimitsMessage m) override { return model_.OnRateLimits(m); }
  webrtc::ControlDecision OnLossReport(webrtc::LossReportMessage m) override { return model_.OnLossReport(m); }
  webrtc::ControlDecision OnFeedbackBatch(webrtc::FeedbackBatchMessage m) override;

 private:
  webrtc::BbrNetworkController model_;
  BbrTrace* const trace_;
};

// Makes traced models, all writing to one trace.
class TracingBbrModelFactory : public webrtc::CongestionModelFactory {
 public:
  explicit TracingBbrModelFactory(BbrTrace* trace) : trace_(trace) {}
  std::unique_ptr<webrtc::CongestionModel> Create(const webrtc::CongestionModelSettings& settings) const override {
    return std::make_unique<TracingBbrModel>(settings, trace_);
  }

 private:
  BbrTrace* const trace_;
};

}  // namespace kiv_test

#endif  // TEST_BBR_TRACE_TRACING_BBR_MODEL_H_
