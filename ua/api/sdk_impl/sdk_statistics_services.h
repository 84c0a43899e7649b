#ifndef UA_API_SDK_IMPL_SDK_STATISTICS_SERVICES_H_
#define UA_API_SDK_IMPL_SDK_STATISTICS_SERVICES_H_

// What the SDK core uses of the statistics stack: the converter of a call's
// raw reports, the cache of the latest per-track records, the report object
// (stats_report.h); and the audio device monitor's
// pending anomaly. The converter and the cache are not built yet: the default
// ones convert and cache nothing and log once that they are not available
// yet. Tests install scripted ones with SetSdkStatisticsFactory.

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ua/api/sdk_impl/listener/sdk_event_records.h"
#include "ua/api/stats_impl/stats_report.h"
#include "ua/provider/modules/audio_device_monitor.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

struct CollectedStatsReport;

// Turns one call's raw reports into key/value maps; "ReportStatsType" names
// each map's kind ("quorix_connection" or a track label).
class LegacyStatsCollector {
 public:
  virtual ~LegacyStatsCollector() = default;
  // Not available yet: an empty list.
  virtual CollectedStats Convert(const std::string& call_id, const std::string& id,
                                 const std::vector<CollectedStatsReport>& reports);
};

// The latest report map per track, keyed by call id, "_" and track label,
// and the listener records made from them.
class StatsCache {
 public:
  using Report = std::map<std::string, std::string>;
  virtual ~StatsCache() = default;
  // Not available yet: the reports are dropped, no key is listed.
  virtual void UpdateLocalVideo(const std::string& key, const Report& report);
  virtual void UpdateRemoteVideo(const std::string& key, const Report& report);
  virtual void UpdateRemoteAudio(const std::string& key, const Report& report);
  virtual std::vector<std::string> LocalVideoKeys();
  virtual std::vector<std::string> RemoteVideoKeys();
  virtual std::vector<std::string> RemoteAudioKeys();
  virtual LocalVideoState GetLocalVideo(const std::string& key);
  virtual RemoteVideoStats GetRemoteVideo(const std::string& key);
  virtual RemoteAudioStats GetRemoteAudio(const std::string& key);
  // Erase every remote video (audio) entry whose key contains the call id.
  virtual void RemoveRemoteVideo(const std::string& call_id);
  virtual void RemoveRemoteAudio(const std::string& call_id);
  virtual void Clear();
};

// The statistics objects of one SDK core.
struct SdkStatistics {
  std::shared_ptr<LegacyStatsCollector> collector;
  std::shared_ptr<StatsCache> cache;
  std::shared_ptr<StatsReport> report;
};

// Makes the statistics objects of every later SDK core; an empty function
// (the start value) gives the defaults above.
void SetSdkStatisticsFactory(std::function<SdkStatistics()> factory);
SdkStatistics MakeSdkStatistics();

#endif  // UA_API_SDK_IMPL_SDK_STATISTICS_SERVICES_H_
