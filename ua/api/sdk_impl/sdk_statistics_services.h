#ifndef UA_API_SDK_IMPL_SDK_STATISTICS_SERVICES_H_
#define UA_API_SDK_IMPL_SDK_STATISTICS_SERVICES_H_

// What the SDK core uses of the statistics stack: the converter of a call's
// legacy statistics, the cache of the latest per-track records, the report
// object (stats_report.h); and the audio device
// monitor's pending anomaly. Tests install scripted ones with
// SetSdkStatisticsFactory.

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ua/api/sdk_impl/listener/sdk_event_records.h"
#include "ua/api/stats_impl/legacy_stats_collector.h"
#include "ua/api/stats_impl/stats_cache.h"
#include "ua/api/stats_impl/stats_report.h"
#include "ua/provider/modules/audio_device_monitor.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// The statistics objects of one SDK core.
struct SdkStatistics {
  std::shared_ptr<LegacyStatsCollector> collector;
  std::shared_ptr<StatsCache> cache;
  std::shared_ptr<StatsReport> report;
};

// Makes the statistics objects of every later SDK core; what the factory
// leaves empty (all of it without one, the start value) gets the real one,
// the converter handing its samples to the report object.
void SetSdkStatisticsFactory(std::function<SdkStatistics()> factory);
SdkStatistics MakeSdkStatistics();

#endif  // UA_API_SDK_IMPL_SDK_STATISTICS_SERVICES_H_
