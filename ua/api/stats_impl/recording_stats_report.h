#ifndef UA_API_STATS_IMPL_RECORDING_STATS_REPORT_H_
#define UA_API_STATS_IMPL_RECORDING_STATS_REPORT_H_

// A stats report for the report tests: what its operations hand to the two
// senders and to the series flush, in one timeline, keys as their texts.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ua/api/stats_impl/recording_log_manager.h"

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
    if (on_flush) on_flush();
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
  // Runs inside every flush (what the folds would see).
  std::function<void()> on_flush;
};

// One delivery of a stream: a connection sample and one "quorix_audio"
// sample (sending side when the remote call id is empty).
inline StatsSampleSet AudioDelivery(const std::string& call_id,
                                    const std::string& remote_call_id) {
  StatsSampleSet set;
  set.call_id = call_id;
  set.remote_call_id = remote_call_id;
  set.bandwidth = std::make_shared<StatsSample>(EmptySample(SampleKind::kBandwidth));
  set.connection = std::make_shared<StatsSample>(EmptySample(SampleKind::kConnection));
  set.video = std::make_shared<std::vector<StatsSample>>();
  StatsSample audio = EmptySample(remote_call_id.empty() ? SampleKind::kAudioSend
                                                         : SampleKind::kAudioReceive);
  audio.fields[0] = "quorix_audio";
  set.audio = std::make_shared<std::vector<StatsSample>>(1, audio);
  return set;
}

// A real stats report whose transport logs into a recording log manager,
// with the shared information set; Credentials() starts the transport.
struct TransportedStatsReport {
  // The statistics routine runs `hop_count` times between two deliveries.
  explicit TransportedStatsReport(uint32_t hop_count = 1)
      : report(
            [this](const std::string&, const std::string&, const std::string&, const std::string&)
                -> LogManagerImp* { return &manager; },
            &ntp, [hop_count] { return hop_count; }) {
    report.SetSharedInfo("ses", "ch", "app", "u", "v", "g");
  }
  void Credentials() { report.SetLogCredentials("k", "s", "t", "log.example", "p", "l"); }
  // The "evetid" of every recorded log, in order.
  std::vector<std::string> EventIds() const {
    std::vector<std::string> ids;
    for (size_t i = 0; i < manager.logs.size(); ++i) ids.push_back(Log(i)["evetid"]);
    return ids;
  }
  // The pairs of one recorded log.
  std::map<std::string, std::string> Log(size_t index) const {
    const auto& pairs = manager.logs.at(index).pairs;
    return std::map<std::string, std::string>(pairs.begin(), pairs.end());
  }
  RecordingLogManager manager;
  ScriptedServerTime ntp;
  StatsReport report;
};

}  // namespace kiv_test

#endif  // UA_API_STATS_IMPL_RECORDING_STATS_REPORT_H_
