#ifndef UA_API_STATS_IMPL_RECORDING_STATS_REPORT_H_
#define UA_API_STATS_IMPL_RECORDING_STATS_REPORT_H_

// A stats report for the report tests: what its operations hand to the two
// senders and to the series flush, in one timeline, keys as their texts.

#include <string>
#include <vector>

#include "ua/api/stats_impl/stats_msg.h"
#include "ua/api/stats_impl/stats_report.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace kiv_test {

// A fake clock already past zero, so that "not later than" never hides a time.
struct StartedFakeClock : rtc::ScopedFakeClock {
  StartedFakeClock() { SetTimeNanos(1000000000); }
};

class RecordingStatsReport : public StatsReport {
 public:
  struct Sent {
    int type;
    StatsEvent keys;  // short key text to value
    bool log_event;
  };
  void SendAvStatsReport(const StatsEventMap& record, int report_type) override {
    sent.push_back({report_type, ConvertKeyMap(record), false});
    timeline.push_back("send " + std::to_string(report_type));
  }
  void SendLogEvent(const StatsEventMap& record, int report_type) override {
    sent.push_back({report_type, ConvertKeyMap(record), true});
    timeline.push_back("event " + std::to_string(report_type));
  }
  void FlushSeries(int side, const std::string& remote_call_id) override {
    timeline.push_back("flush " + std::to_string(side) + ":" + remote_call_id);
  }
  // The report types sent so far, in order.
  std::vector<int> Types() const {
    std::vector<int> types;
    for (const Sent& s : sent) types.push_back(s.type);
    return types;
  }
  // The value of a key of the last report ("<absent>" when it has none).
  std::string Last(const std::string& key) const {
    if (sent.empty()) return "<none sent>";
    const auto found = sent.back().keys.find(key);
    return found == sent.back().keys.end() ? "<absent>" : found->second;
  }
  void Reset() {
    sent.clear();
    timeline.clear();
  }

  std::vector<Sent> sent;
  std::vector<std::string> timeline;
};

}  // namespace kiv_test

#endif  // UA_API_STATS_IMPL_RECORDING_STATS_REPORT_H_
