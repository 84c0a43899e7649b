#ifndef UA_API_SERVER_PROBER_TURN_RTT_WINDOW_H_
#define UA_API_SERVER_PROBER_TURN_RTT_WINDOW_H_

#include <functional>
#include <utility>

#include "ua/api/server_prober/turn_prober_listener.h"

// The statistics' TURN round-trip-time window (the stats report): every 30
// samples it sends one report. The SDK core hands it each sample of a call's
// probe.
class TurnRttWindow {
 public:
  virtual ~TurnRttWindow() = default;
  virtual void AddTurnRttSample(const TurnRttSample& sample) = 0;
};

// What the SDK core does with the prober's reports: rtt samples to
// |on_rtt|, the last-mile quality to |on_quality|.
class TurnProbeReportForwarder : public TurnProberListener {
 public:
  TurnProbeReportForwarder(std::function<void(const TurnRttSample&)> on_rtt,
                           std::function<void(int)> on_quality)
      : on_rtt_(std::move(on_rtt)), on_quality_(std::move(on_quality)) {}
  void OnLastmileQuality(int quality) override {
    if (on_quality_) on_quality_(quality);
  }
  void OnProbeRtt(const TurnRttSample& sample) override {
    if (on_rtt_) on_rtt_(sample);
  }

 private:
  const std::function<void(const TurnRttSample&)> on_rtt_;
  const std::function<void(int)> on_quality_;
};

#endif  // UA_API_SERVER_PROBER_TURN_RTT_WINDOW_H_
