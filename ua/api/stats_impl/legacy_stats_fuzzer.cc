// Random legacy statistics deliveries (entry types, ids, value names and
// texts, call ids, hop counts, track flags) through the conversion into the
// report object's intake and folds and into the stats cache, with flushes
// between them. Value texts hold no ",", so every folded list shows its
// length: never more than 30 elements.

#include <fuzzer/FuzzedDataProvider.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ua/api/stats_impl/legacy_stats_collector.h"
#include "ua/api/stats_impl/stats_cache.h"
#include "ua/api/stats_impl/stats_report.h"
#include "ua/provider/modules/collected_stats_report.h"

namespace {

// Plays one fuzzer input as a series of steps on a report, a collector and a cache that live until
// the input is used up, so later steps meet the state earlier ones left. Each round draws a step:
// a new hop count, track and call id settings, a flush, or a delivery that is converted and fed to
// the cache. The collector works on the report, whose overridden sender aborts on a list that has
// grown too long. The small pools below make steps hit the same tracks and streams again.
const char* const kTypes[] = {"VideoBwe", "googCandidatePair", "ssrc", "googTrack", ""};
const char* const kIds[] = {"ssrc_1_send", "ssrc_2_recv", "ssrc_3", "send", "bweforvideo", ""};
const char* const kTracks[] = {"quorix_audio", "quorix_video_camera_large", "quorix_video_camera",
                               "quorix_video_camera_small", "quorix_video_screen_share", ""};

// A value name: mostly one a sample kind reads, sometimes any text.
std::string Name(FuzzedDataProvider* in) {
  static const SampleKind kKinds[] = {SampleKind::kBandwidth,   SampleKind::kConnection,
                                      SampleKind::kAudioSend,   SampleKind::kVideoSend,
                                      SampleKind::kAudioReceive, SampleKind::kVideoReceive};
  // One draw in eight gives free text of up to 16 bytes. Once the input is used up the draw is 0,
  // so the name is then empty.
  if (in->ConsumeIntegralInRange(0, 7) == 0) return in->ConsumeRandomLengthString(16);
  const std::vector<const char*>& names = SampleFieldNames(in->PickValueInArray(kKinds));
  // Needs a non-empty list: size() - 1 would wrap for an empty one.
  const char* name = names[in->ConsumeIntegralInRange<size_t>(0, names.size() - 1)];
  // A null entry cannot become a std::string, so a fixed name takes its place.
  return name ? name : "googActiveConnection";
}

std::string Text(FuzzedDataProvider* in) {
  std::string text = in->ConsumeRandomLengthString(24);
  std::replace(text.begin(), text.end(), ',', ';');
  return text;
}

// Checks every folded report's lists; no log manager, so nothing goes further.
class CheckedReport : public StatsReport {
 public:
  // The report keeps the pointer and reads the count at each call, so a later change of hop_count
  // takes effect; the variable must outlive the report.
  explicit CheckedReport(uint32_t* hop_count)
      : StatsReport([](const std::string&, const std::string&, const std::string&,
                       const std::string&) -> LogManagerImp* { return nullptr; },
                    ServerNtpTimeImpl::Instance(), [hop_count] { return *hop_count; }) {}
  void SendAvStatsReport(const StatsEventMap& record, int report_type) override {
    for (const auto& entry : record) {
      // A list of n elements holds n - 1 commas, so a count equal to the limit already means one
      // element too many: with a limit of 30, 29 commas pass and 30 abort.
      if (std::count(entry.second.begin(), entry.second.end(), ',') >= kSeriesLength) abort();
    }
    StatsReport::SendAvStatsReport(record, report_type);
  }
};

CollectedStatsReport Entry(FuzzedDataProvider* in) {
  CollectedStatsReport entry;
  entry.type = in->PickValueInArray(kTypes);
  entry.id = in->PickValueInArray(kIds);
  entry.timestamp = in->ConsumeFloatingPoint<double>();
  const int values = in->ConsumeIntegralInRange(0, 12);
  for (int i = 0; i < values; ++i) {
    const std::string name = Name(in);
    // A name drawn twice overwrites its value, so an entry may hold fewer values than drawn. Track
    // ids come from the label pool, since random text would hardly ever spell a label.
    entry.values[name] = name == "googTrackId" ? std::string(in->PickValueInArray(kTracks))
                                               : Text(in);
  }
  return entry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  uint32_t hop_count = 1;
  CheckedReport report(&hop_count);
  LegacyStatsCollector collector(&report);
  StatsCache cache;
  // Ends because the draw in the switch uses up input in each round.
  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange(0, 5)) {
      case 0:
        hop_count = in.ConsumeIntegralInRange<uint32_t>(0, 40);
        break;
      case 1:
        report.SetPublishedTrack(in.PickValueInArray(kTracks), in.ConsumeBool());
        report.SetRemoteTrack(in.ConsumeBool() ? "r1" : "", in.PickValueInArray(kTracks),
                              in.ConsumeBool());
        report.SetPublishCallId(in.ConsumeBool() ? "c1" : "c2");
        break;
      case 2:
        report.FlushSeries(in.ConsumeIntegralInRange(0, 2), in.ConsumeBool() ? "r1" : "");
        break;
      // Takes the draws 3, 4 and 5, so half of the range leads to a delivery.
      default: {
        std::vector<CollectedStatsReport> entries;
        const int count = in.ConsumeIntegralInRange(0, 8);
        for (int i = 0; i < count; ++i) entries.push_back(Entry(&in));
        const std::string call_id = in.ConsumeBool() ? "c1" : "c2";
        const std::string remote = in.ConsumeBool() ? "" : "r1";
        for (const auto& map : collector.Convert(call_id, remote, entries)) {
          // at() throws when a map has no "ReportStatsType", so every converted map must carry it.
          const std::string key = call_id + "_" + map.at("ReportStatsType");
          // All three updates get the same map whatever its track is, so each also reads maps that
          // lack its fields.
          cache.UpdateLocalVideo(key, map);
          cache.UpdateRemoteVideo(key, map);
          cache.UpdateRemoteAudio(key, map);
        }
        for (const std::string& key : cache.RemoteAudioKeys()) cache.GetRemoteAudio(key);
        for (const std::string& key : cache.RemoteVideoKeys()) cache.GetRemoteVideo(key);
        for (const std::string& key : cache.LocalVideoKeys()) cache.GetLocalVideo(key);
      }
    }
  }
  report.ClearSeries();
  return 0;
}
