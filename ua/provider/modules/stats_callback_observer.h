#ifndef UA_PROVIDER_MODULES_STATS_CALLBACK_OBSERVER_H_
#define UA_PROVIDER_MODULES_STATS_CALLBACK_OBSERVER_H_

#include <functional>
#include <vector>

#include "ua/provider/modules/collected_stats_report.h"
#include "webrtc/api/statstypes.h"

// The observer of one legacy statistics request: turns the peer
// connection's reports into plain records and hands them, once, to the
// callback it was made with. A later completion does nothing.
class StatsCallbackObserver {
 public:
  using Callback = std::function<void(std::vector<CollectedStatsReport>)>;

  explicit StatsCallbackObserver(Callback callback);

  void OnComplete(const std::vector<const webrtc::StatsReport*>& reports);

 private:
  Callback callback_;
};

// The records of |reports| in their order; a value name that occurs twice
// in one report keeps its first value.
std::vector<CollectedStatsReport> ToCollectedStatsReports(
    const std::vector<const webrtc::StatsReport*>& reports);

#endif  // UA_PROVIDER_MODULES_STATS_CALLBACK_OBSERVER_H_
