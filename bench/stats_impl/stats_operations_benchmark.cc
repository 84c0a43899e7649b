// The stream operation reports' cost beside their reference in one run: a
// full publish and subscribe of the five tracks (both requests, both
// results, five first packets sent, the audio's first packet received and
// four first frames, each releasing its record) into a counting sender,
// beside inserting the same keys into plain maps; the counter
// "operations_over_maps" is their ratio.

#include <chrono>
#include <map>
#include <string>

#include "benchmark/benchmark.h"
#include "ua/api/stats_impl/stats_report.h"

namespace {

const char* const kLabels[] = {"quorix_audio", "quorix_video_camera_large",
                               "quorix_video_camera_small", "quorix_video_screen_share",
                               "quorix_video_camera_super"};

// Counts the reports instead of composing and sending them.
class CountingReport : public StatsReport {
 public:
  void SendAvStatsReport(const StatsEventMap& record, int) override { keys += record.size(); }
  void FlushSeries(int, const std::string&) override {}
  size_t keys = 0;
};

void PublishAndSubscribe(CountingReport* report) {
  const StatsTrackSwitches all = {true, true, true, true, true};
  report->CollectPublishRequest(all, true, "publish");
  report->CollectPublishResult("pub-call", 0, "tid", "publish");
  for (const char* label : kLabels) report->CollectFirstPacketSent(12, label, "publish", "pub-call");
  report->CollectSubscribeRequest("remote", all, true, "subscribe");
  report->CollectSubscribeResult("remote", "sub-call", 0, "tid", "subscribe");
  report->CollectFirstPacketReceived("remote", "sub-call", 9, kLabels[0], "subscribe");
  for (int i = 1; i < 5; ++i)
    report->CollectFirstFrameReceived("remote", "sub-call", kLabels[i], "subscribe");
}

// The same reports' keys, inserted into fresh maps as the reports carry them.
size_t SameKeysIntoMaps() {
  size_t keys = 0;
  auto report = [&keys](std::initializer_list<std::pair<const int32_t, std::string>> pairs) {
    std::map<int32_t, std::string> map(pairs);
    keys += map.size();
    benchmark::DoNotOptimize(map);
  };
  report({{kIsaudio, "1"}, {kIsvl, "1"}, {kIsvs, "1"}, {kIsvss, "1"}, {kIsvp, "1"},
          {kRslt, "0"}, {kCalid, "pub-call"}, {kTid, "tid"}, {kIsarecording, "0"}, {kPubtm, "0"}});
  for (const char* label : kLabels) report({{kTckid, label}, {kCalid, "pub-call"}, {kFpst, "12"}});
  report({{kRmtid, "remote"}, {kIsaudio, "1"}, {kIsvl, "1"}, {kIsvs, "1"}, {kIsvss, "1"},
          {kIsvp, "1"}, {kRslt, "0"}, {kCalid, "sub-call"}, {kTid, "tid"}, {kIsaplaying, "0"},
          {kSubtm, "0"}});
  report({{kCalid, "sub-call"}, {kRmtid, "remote"}, {kTckid, kLabels[0]}, {kFprt, "9"}});
  for (int i = 1; i < 5; ++i)
    report({{kRmtid, "remote"}, {kCalid, "sub-call"}, {kTckid, kLabels[i]}, {kFvfrt, "0"}});
  return keys;
}

void BM_PublishAndSubscribeFiveTracks(benchmark::State& state) {
  CountingReport report;
  for (auto _ : state) PublishAndSubscribe(&report);
  state.counters["keys_per_round"] = static_cast<double>(report.keys) / state.iterations();
}
BENCHMARK(BM_PublishAndSubscribeFiveTracks);

void BM_SameKeysIntoPlainMaps(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(SameKeysIntoMaps());
}
BENCHMARK(BM_SameKeysIntoPlainMaps);

// Both in one run, alternating, so the ratio sees the same machine state.
void BM_OperationsOverPlainMaps(benchmark::State& state) {
  CountingReport report;
  using Clock = std::chrono::steady_clock;
  Clock::duration operations{}, maps{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    PublishAndSubscribe(&report);
    const Clock::time_point middle = Clock::now();
    benchmark::DoNotOptimize(SameKeysIntoMaps());
    operations += middle - start;
    maps += Clock::now() - middle;
  }
  state.counters["operations_over_maps"] =
      static_cast<double>(operations.count()) / static_cast<double>(maps.count());
}
BENCHMARK(BM_OperationsOverPlainMaps);

}  // namespace
