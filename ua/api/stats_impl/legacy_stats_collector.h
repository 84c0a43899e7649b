#ifndef UA_API_STATS_IMPL_LEGACY_STATS_COLLECTOR_H_
#define UA_API_STATS_IMPL_LEGACY_STATS_COLLECTOR_H_

#include <map>
#include <string>
#include <vector>

#include "ua/api/sdk_impl/listener/sdk_event_records.h"
#include "ua/api/stats_impl/stats_samples.h"

struct CollectedStatsReport;

// Turns one call's legacy statistics into samples and text maps. It picks
// the bandwidth estimate, the active candidate pair and the SSRC entries of
// the delivery's side (receiving when a remote call id is given), keeps the
// latest sample of each kind and track per stream and hands that set to the
// report object; it returns the maps of this delivery only: the connection
// ("ReportStatsType" "quorix_connection"), then one per audio and one per
// video track (the track label as "ReportStatsType"). Used on the SDK looper
// only; the sets live as long as the collector.
class LegacyStatsCollector {
 public:
  // `report` (may be null) is not owned and outlives the collector.
  explicit LegacyStatsCollector(StatsSampleObserver* report = nullptr);
  virtual ~LegacyStatsCollector();
  LegacyStatsCollector(const LegacyStatsCollector&) = delete;
  LegacyStatsCollector& operator=(const LegacyStatsCollector&) = delete;

  // Empty call id or entry list: an empty result, nothing touched.
  virtual CollectedStats Convert(const std::string& call_id, const std::string& remote_call_id,
                                 const std::vector<CollectedStatsReport>& entries);

  // The loss percentage "VideoPacketLossRate" gives for a "googBaseRate" text.
  static std::string VideoLossText(const std::string& base_rate);

 private:
  // The set of the stream, made on its first delivery.
  StatsSampleSet* FindOrAddSet(const std::string& call_id, const std::string& remote_call_id);

  StatsSampleObserver* const report_;
  std::vector<StatsSampleSet> local_sets_;
  std::vector<StatsSampleSet> remote_sets_;
};

#endif  // UA_API_STATS_IMPL_LEGACY_STATS_COLLECTOR_H_
