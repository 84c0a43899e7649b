/*
 * Runs a delivery in three steps: sort the entries into samples, store those samples in the
 * stream's set and show the set to the observer, then build the returned text maps. The maps are
 * built from the samples of the current call and not from the stored set, so a track that fell
 * silent stays in the set but is missing from the maps. The field tables drive the last step, and
 * pair a map key with the sample field it is copied from. The sets are shared state changed on
 * each delivery without a lock, so calls must not overlap.
 */
#include "ua/api/stats_impl/legacy_stats_collector.h"

#include <memory>
#include <utility>

#include "ua/api/stats_impl/stats_numbers.h"
#include "ua/provider/modules/collected_stats_report.h"

namespace {

using StatsMap = std::map<std::string, std::string>;

// One map key and the value name of the sample field it copies.
struct MapField {
  const char* key;
  const char* name;
};

// Copied only for a delivery without a remote call id. In this and the tables below the second
// string has to be a field name of the sample kind it is used with, since the index found for it
// is used directly.
constexpr MapField kSendConnection[] = {{"AvailableSendBandwidth", "googAvailableSendBandwidth"},
                                        {"TwccLosstRate", "TwccLossRate"},
                                        {"TwccRtt", "TwccRtt"}};
constexpr MapField kPathFields[] = {{"SentBytesPerSecond", "bytesSentSecond"},
                                    {"RcvdBytesPerSecond", "bytesReceivedSecond"},
                                    {"SentBytes", "bytesSent"},
                                    {"RcvdBytes", "bytesReceived"}};
constexpr MapField kAudioSendFields[] = {{"AudioSendSSRC", "ssrc"},
                                         {"AudioSendBitrate", "googBitrateSent"},
                                         {"AudioInputLevel", "audioInputLevel"}};
constexpr MapField kVideoSendFields[] = {{"VideoSendSSRC", "ssrc"},
                                         {"VideoInputWidth", "googFrameWidthInput"},
                                         {"VideoInputHeight", "googFrameHeightInput"},
                                         {"VideoSendWidth", "googFrameWidthSent"},
                                         {"VideoSendHeight", "googFrameHeightSent"},
                                         {"VideoInputFps", "googFrameRateInput"},
                                         {"VideoSendFps", "googFrameRateSent"},
                                         {"VideoSendBitrate", "googBitrateSent"},
                                         {"AverageQP", "qpAverage"}};
// "googBaseRate" is copied here as it stands, so "98" stays "98"; only the video side turns it
// into a loss.
constexpr MapField kAudioReceiveFields[] = {{"AudioReceiveSSRC", "ssrc"},
                                            {"AudioReceiveBitrate", "googBitrateReceived"},
                                            {"AudioOutputLevel", "audioOutputLevel"},
                                            {"AudioPacketLossRate", "googBaseRate"},
                                            {"AudioReceiveQuality", "AudioReceiveQuality"}};
// "VideoPacketLossRate" is not listed because its value is computed, not copied; Convert adds it
// afterwards.
constexpr MapField kVideoReceiveFields[] = {{"VideoReceiveSSRC", "ssrc"},
                                            {"VideoReceiveWidth", "googFrameWidthReceived"},
                                            {"VideoReceiveHeight", "googFrameHeightReceived"},
                                            {"VideoReceiveFps", "googFrameRateReceived"},
                                            {"VideoDecodedFps", "googFrameRateDecoded"},
                                            {"VideoOutputFps", "googFrameRateOutput"},
                                            {"VideoRecvBitrate", "googBitrateReceived"}};

// N is deduced from the array, so a row added to a table is picked up without a count to update.
// The sample must have been made for the same kind, as field positions differ between kinds. A key
// is written even when its field is empty, which keeps the set of keys constant.
template <size_t N>
void CopyFields(const MapField (&fields)[N], SampleKind kind, const StatsSample& sample,
                StatsMap* map) {
  for (const MapField& field : fields) {
    (*map)[field.key] = sample.fields[SampleFieldIndex(kind, field.name)];
  }
}

// A media map: the track label as its kind, then the listed fields.
template <size_t N>
StatsMap MediaMap(const MapField (&fields)[N], SampleKind kind, const StatsSample& sample) {
  StatsMap map = {{"ReportStatsType", sample.track()}};
  CopyFields(fields, kind, sample, &map);
  return map;
}

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// Whether the entry has the value (an empty one counts).
bool Has(const CollectedStatsReport& entry, const char* name) {
  return entry.values.count(name) != 0;
}

// An SSRC entry whose track id is present but empty is no track's.
bool EmptyTrackId(const CollectedStatsReport& entry) {
  auto found = entry.values.find("googTrackId");
  // An absent id gives false here, so such an entry is still taken; only an id that is there and
  // empty rules it out.
  return found != entry.values.end() && found->second.empty();
}

// A sample replaces the one of its track in the set's list, or joins it.
void Merge(const std::vector<StatsSample>& arrived, std::vector<StatsSample>* kept) {
  // Nothing is removed from the kept list. If one delivery holds the same track twice, the second
  // sample finds the first one already kept and replaces it, while the returned maps still show
  // both.
  for (const StatsSample& sample : arrived) {
    bool replaced = false;
    for (StatsSample& old : *kept) {
      if (old.track() == sample.track()) {
        // Overwriting in place keeps the position: with large and small kept, a new large sample
        // lands at index 0 again.
        old = sample;
        replaced = true;
        break;
      }
    }
    if (!replaced) kept->push_back(sample);
  }
}

}  // namespace

LegacyStatsCollector::LegacyStatsCollector(StatsSampleObserver* report) : report_(report) {}

LegacyStatsCollector::~LegacyStatsCollector() = default;

std::string LegacyStatsCollector::VideoLossText(const std::string& base_rate) {
  // An empty text counts as everything received.
  const int64_t received = base_rate.empty() ? 100 : stats_numbers::ParseLeadingInteger(base_rate);
  // The base rate is read as a percentage received, so "97" gives 3. A number outside 0 to 100,
  // such as 120 or -3, gives a loss of 0 rather than a negative or oversized one.
  const int64_t loss = received >= 0 && received <= 100 ? 100 - received : 0;
  return std::to_string(loss);
}

// The result points into a vector that grows with new streams, so it is good only until the next
// call that may add a set.
StatsSampleSet* LegacyStatsCollector::FindOrAddSet(const std::string& call_id,
                                                  const std::string& remote_call_id) {
  std::vector<StatsSampleSet>& sets = remote_call_id.empty() ? local_sets_ : remote_sets_;
  for (StatsSampleSet& set : sets) {
    if (set.call_id == call_id && set.remote_call_id == remote_call_id) return &set;
  }
  StatsSampleSet set;
  set.call_id = call_id;
  set.remote_call_id = remote_call_id;
  // The four pointers are filled at once because Convert dereferences them without a null test.
  // Later deliveries write into these same objects, so a plain copy of the set shares them and
  // sees the new values.
  set.bandwidth = std::make_shared<StatsSample>(EmptySample(SampleKind::kBandwidth));
  set.connection = std::make_shared<StatsSample>(EmptySample(SampleKind::kConnection));
  set.video = std::make_shared<std::vector<StatsSample>>();
  set.audio = std::make_shared<std::vector<StatsSample>>();
  sets.push_back(std::move(set));
  // The address is taken after the push, which may have moved the vector's elements.
  return &sets.back();
}

CollectedStats LegacyStatsCollector::Convert(const std::string& call_id,
                                             const std::string& remote_call_id,
                                             const std::vector<CollectedStatsReport>& entries) {
  if (call_id.empty() || entries.empty()) return CollectedStats();
  const bool receiving = !remote_call_id.empty();
  const SampleKind audio_kind = receiving ? SampleKind::kAudioReceive : SampleKind::kAudioSend;
  const SampleKind video_kind = receiving ? SampleKind::kVideoReceive : SampleKind::kVideoSend;
  const char* const direction = receiving ? "recv" : "send";
  // Which value tells the SSRC entry of a video track, and of an audio one.
  const char* const video_mark = receiving ? "googFrameWidthReceived" : "googFrameRateSent";
  const char* const audio_mark = receiving ? "audioOutputLevel" : "audioInputLevel";

  // Both start out empty and are stored even if no entry fills them. A delivery without an active
  // pair therefore clears the stored connection, whereas tracks keep their earlier sample.
  StatsSample bandwidth = EmptySample(SampleKind::kBandwidth);
  StatsSample connection = EmptySample(SampleKind::kConnection);
  std::vector<StatsSample> audio, video;
  for (const CollectedStatsReport& entry : entries) {
    if (entry.type == "VideoBwe") {
      // With several such entries the last one wins, as it does for active pairs.
      bandwidth = SampleFromEntry(SampleKind::kBandwidth, entry);
    } else if (entry.type == "googCandidatePair") {
      auto active = entry.values.find("googActiveConnection");
      if (active != entry.values.end() && active->second == "true") {
        connection = SampleFromEntry(SampleKind::kConnection, entry);
      }
    } else if (entry.type == "ssrc" && Contains(entry.id, "ssrc") &&
               Contains(entry.id, direction) && !EmptyTrackId(entry)) {
      // Video is tested first, so an entry with both marks counts as video; one with neither is
      // dropped.
      if (Has(entry, video_mark)) {
        video.push_back(SampleFromEntry(video_kind, entry));
      } else if (Has(entry, audio_mark)) {
        audio.push_back(SampleFromEntry(audio_kind, entry));
      }
    }
  }

  StatsSampleSet* set = FindOrAddSet(call_id, remote_call_id);
  *set->bandwidth = bandwidth;
  *set->connection = connection;
  Merge(audio, set->audio.get());
  Merge(video, set->video.get());
  // The observer runs inside this call, after the merge, and gets a reference to the live set. To
  // keep values beyond the callback it has to copy the samples themselves.
  if (report_) {
    if (receiving) {
      report_->OnRemoteStats(*set);
    } else {
      report_->OnLocalStats(*set);
    }
  }

  CollectedStats result;
  StatsMap connection_map = {{"ReportStatsType", "quorix_connection"}};
  // On the receiving side these three keys are absent, not empty, though the bandwidth sample is
  // still stored in the set.
  if (!receiving) CopyFields(kSendConnection, SampleKind::kBandwidth, bandwidth, &connection_map);
  CopyFields(kPathFields, SampleKind::kConnection, connection, &connection_map);
  // The connection map is added even when no pair was active, so past the first check the result
  // has at least one map and it is at index 0.
  result.push_back(std::move(connection_map));
  for (const StatsSample& sample : audio) {
    result.push_back(receiving ? MediaMap(kAudioReceiveFields, audio_kind, sample)
                               : MediaMap(kAudioSendFields, audio_kind, sample));
  }
  for (const StatsSample& sample : video) {
    if (!receiving) {
      result.push_back(MediaMap(kVideoSendFields, video_kind, sample));
      continue;
    }
    StatsMap map = MediaMap(kVideoReceiveFields, video_kind, sample);
    map["VideoPacketLossRate"] =
        VideoLossText(sample.fields[SampleFieldIndex(video_kind, "googBaseRate")]);
    result.push_back(std::move(map));
  }
  return result;
}
