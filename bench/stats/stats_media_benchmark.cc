/*
 * Measures three steps of the media statistics: converting and taking in a delivery, folding a
 * full series into reports, and reading the notification cache. Each is paired with a benchmark
 * that merely copies comparable texts, which shows how much of the cost is more than moving
 * strings. FullEntry makes the raw entries for the first two steps, and CacheMaps makes the maps
 * for the third. Input is built before the timing loops, so they cover only the step itself.
 */
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "ua/api/stats_impl/legacy_stats_collector.h"
#include "ua/api/stats_impl/stats_cache.h"
#include "ua/api/stats_impl/stats_report.h"
#include "ua/api/stats_impl/stats_series.h"
#include "ua/provider/modules/collected_stats_report.h"

namespace {

// An entry carrying every value its kind reads, with number-like texts.
CollectedStatsReport FullEntry(const std::string& type, const std::string& id, SampleKind kind,
                               const std::string& track) {
  CollectedStatsReport entry;
  entry.type = type;
  entry.id = id;
  entry.timestamp = 1700000000123.0;
  int n = 0;
  for (const char* name : SampleFieldNames(kind)) {
    // The counter moves only for named fields, so the texts run 1000, 1037, 1074 without a gap
    // where a name is null.
    if (name) entry.values[name] = std::to_string(1000 + 37 * n++);
  }
  // Set after the loop, so the track replaces any number written under the same name.
  if (!track.empty()) entry.values["googTrackId"] = track;
  if (type == "googCandidatePair") entry.values["googActiveConnection"] = "true";
  return entry;
}

// A subscription's delivery: the estimate, the pair, audio and three videos.
std::vector<CollectedStatsReport> MeetingDelivery() {
  return {FullEntry("VideoBwe", "bweforvideo", SampleKind::kBandwidth, ""),
          FullEntry("googCandidatePair", "Conn-1", SampleKind::kConnection, ""),
          FullEntry("ssrc", "ssrc_1_recv", SampleKind::kAudioReceive, "quorix_audio"),
          FullEntry("ssrc", "ssrc_2_recv", SampleKind::kVideoReceive, "quorix_video_camera_large"),
          FullEntry("ssrc", "ssrc_3_recv", SampleKind::kVideoReceive, "quorix_video_camera_small"),
          FullEntry("ssrc", "ssrc_4_recv", SampleKind::kVideoReceive, "quorix_video_screen_share")};
}

// The same texts copied plainly, once per sample the intake stores.
void CopyTexts(const std::vector<CollectedStatsReport>& entries, int copies,
               std::vector<std::string>* out) {
  // clear() keeps the vector's capacity, so after the first round the copies no longer pay for its
  // growth.
  out->clear();
  for (int i = 0; i < copies; ++i) {
    for (const CollectedStatsReport& entry : entries) {
      for (const auto& value : entry.values) out->push_back(value.second);
    }
  }
}

void BM_MeetingDeliveryConvertAndIntake(benchmark::State& state) {
  const std::vector<CollectedStatsReport> entries = MeetingDelivery();
  // The callback supplies no log manager, so this report has none to send through.
  StatsReport report([](const std::string&, const std::string&, const std::string&,
                        const std::string&) -> LogManagerImp* { return nullptr; },
                     ServerNtpTimeImpl::Instance(), [] { return 15u; });
  // These names must match the googTrackId texts in MeetingDelivery, and "r1" the remote id passed
  // to Convert.
  for (const char* track : {"quorix_audio", "quorix_video_camera_large",
                            "quorix_video_camera_small", "quorix_video_screen_share"}) {
    report.SetRemoteTrack("r1", track, true);
  }
  // The collector and the report outlive the iterations, so what they keep from one delivery is
  // there when the next arrives.
  LegacyStatsCollector collector(&report);
  for (auto _ : state) benchmark::DoNotOptimize(collector.Convert("c1", "r1", entries));
}

void BM_MeetingDeliveryPlainCopy(benchmark::State& state) {
  const std::vector<CollectedStatsReport> entries = MeetingDelivery();
  std::vector<std::string> copied;
  for (auto _ : state) {
    // The same 15 that the report's last constructor argument returns in the benchmark above.
    CopyTexts(entries, 15, &copied);
    benchmark::DoNotOptimize(copied.data());
  }
}

MediaSeries FullVideoReceiveSeries() {
  MediaSeries series;
  series.call_id = "c1";
  series.remote_call_id = "r1";
  series.track = "quorix_video_camera_large";
  const CollectedStatsReport entry =
      FullEntry("ssrc", "ssrc_2_recv", SampleKind::kVideoReceive, series.track);
  // Every slot gets the same sample, converted from one entry. Writing the slots directly leaves
  // the count to be set by hand, which marks the series as full.
  for (StatsSample& sample : series.samples) sample = SampleFromEntry(SampleKind::kVideoReceive, entry);
  series.count = kSeriesLength;
  return series;
}

void BM_FoldVideoReceiveSeries(benchmark::State& state) {
  const MediaSeries series = FullVideoReceiveSeries();
  size_t entries = 0;
  // The callback adds up the report sizes, which gives the folded maps a use. It refers to a local
  // declared before it, which therefore outlives it.
  StatsSeries folds([&entries](const StatsEventMap& report, int, const std::string&,
                               const std::string&) { entries += report.size(); });
  // The series is const, so each pass folds the same full input.
  for (auto _ : state) folds.FoldMedia(SampleKind::kVideoReceive, series);
  benchmark::DoNotOptimize(entries);
}

void BM_FoldVideoReceivePlainCopy(benchmark::State& state) {
  const MediaSeries series = FullVideoReceiveSeries();
  std::vector<std::string> copied;
  for (auto _ : state) {
    copied.clear();
    for (const StatsSample& sample : series.samples) {
      copied.insert(copied.end(), sample.fields.begin(), sample.fields.end());
    }
    benchmark::DoNotOptimize(copied.data());
  }
}

// 32 streams' converted maps, as the notification finds them.
std::vector<std::pair<std::string, StatsCache::Report>> CacheMaps() {
  std::vector<std::pair<std::string, StatsCache::Report>> maps;
  for (int i = 0; i < 32; ++i) {
    // The index makes the keys distinct, from "call0_quorix_audio" to "call31_quorix_audio", so no
    // map overwrites another in the cache.
    maps.push_back({"call" + std::to_string(i) + "_quorix_audio",
                    {{"ReportStatsType", "quorix_audio"},
                     {"AudioReceiveBitrate", "31000"},
                     {"AudioPacketLossRate", "98"},
                     {"AudioReceiveQuality", "4"}}});
  }
  return maps;
}

void BM_NotificationCacheTakes(benchmark::State& state) {
  StatsCache cache;
  const auto maps = CacheMaps();
  for (const auto& map : maps) cache.UpdateRemoteAudio(map.first, map.second);
  for (auto _ : state) {
    // The keys are listed again on each pass, so the cost of listing them is in the figure along
    // with the 32 lookups.
    for (const std::string& key : cache.RemoteAudioKeys()) {
      benchmark::DoNotOptimize(cache.GetRemoteAudio(key));
    }
  }
}

void BM_NotificationPlainCopy(benchmark::State& state) {
  const auto maps = CacheMaps();
  for (auto _ : state) {
    // Copies 32 keys and 32 * 4 = 128 pairs, with allocation and release inside the timed loop.
    std::vector<std::pair<std::string, StatsCache::Report>> copied = maps;
    benchmark::DoNotOptimize(copied.data());
  }
}

BENCHMARK(BM_MeetingDeliveryConvertAndIntake);
BENCHMARK(BM_MeetingDeliveryPlainCopy);
BENCHMARK(BM_FoldVideoReceiveSeries);
BENCHMARK(BM_FoldVideoReceivePlainCopy);
BENCHMARK(BM_NotificationCacheTakes);
BENCHMARK(BM_NotificationPlainCopy);

}  // namespace
