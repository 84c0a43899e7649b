#ifndef UA_API_SDK_IMPL_SDK_STATISTICS_CYCLE_H_
#define UA_API_SDK_IMPL_SDK_STATISTICS_CYCLE_H_

#include <stdint.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ua/api/sdk_impl/listener/sdk_event_records.h"
#include "ua/signal/quorix/quorix_signal_records.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/rtc_base/thread_checker.h"

class LegacyStatsCollector;
class NetworkQuality;
class SDKEventListener;
class SdkStreamManager;
class StatsCache;
class StatsReport;
struct CollectedStatsReport;
struct LooperHandle;

// The statistics cycle of a participation: each call's collected reports
// become the listener's OnCollectStats, running byte counters per connection
// and values per video track, network quality samples, and every 2000 ms
// (from the join on) the call and per-track statistics events. Its tasks run
// on "KivRTCSDKLooper"; GetStreamStats on any thread.
class SdkStatisticsCycle {
 public:
  // Every pointer is borrowed and outlives the cycle; `network_quality` may
  // be null.
  SdkStatisticsCycle(const LooperHandle* looper, SDKEventListener* events,
                     SdkStreamManager* streams, NetworkQuality* network_quality,
                     StatsReport* report, std::shared_ptr<StatsCache> cache,
                     std::shared_ptr<LegacyStatsCollector> collector);
  SdkStatisticsCycle(const SdkStatisticsCycle&) = delete;
  SdkStatisticsCycle& operator=(const SdkStatisticsCycle&) = delete;

  // Join success: the call time starts and the first event is due in 2000 ms.
  void Start();
  // Channel reset: the cycle stops and the cached track records go.
  void Stop();
  // Whether the join asked for simulcast (its track labels then fold into
  // the camera track's).
  void set_join_simulcast(bool simulcast) { join_simulcast_ = simulcast; }

  // Provider reports (provider's threads): each copies and posts its task.
  void OnCollectStats(const std::string& call_id,
                      const std::vector<CollectedStatsReport>& reports);
  void OnMediaStatusNotification(const std::vector<std::shared_ptr<MediaStatusInfo>>& statuses);
  void UpdateStats(bool is_publish, const std::string& key, const CollectedStats& stats);
  // The recorded values of one track as one line of JSON; empty for an
  // unknown call, track or unrecorded track.
  std::string GetStreamStats(const std::string& call_id, const std::string& track_label,
                             const char* const* keys, int count);
  // A remote publisher that is gone: its cached records and every recorded
  // track whose key contains its call id.
  void RemoveStreamStats(const std::string& remote_call_id);

 private:
  void CollectStatsTask(const std::string& call_id,
                        const std::vector<CollectedStatsReport>& reports);
  void UpdateStatsTask(bool is_publish, const std::string& key, const CollectedStats& stats);
  void UpdateNetworkQualityStats(const std::string& id, const CollectedStats& stats);
  void MediaStatusTask(const std::vector<std::shared_ptr<MediaStatusInfo>>& statuses);
  void NotifyStats();

  const LooperHandle* const looper_;
  SDKEventListener* const events_;
  SdkStreamManager* const streams_;
  NetworkQuality* const network_quality_;
  StatsReport* const report_;
  const std::shared_ptr<StatsCache> stats_cache_;
  const std::shared_ptr<LegacyStatsCollector> legacy_stats_collector_;
  std::atomic<bool> join_simulcast_{false};

  rtc::ThreadChecker looper_checker_;
  bool running_ RTC_GUARDED_BY(looper_checker_) = false;
  // The start of the call duration: construction, then each join success.
  int64_t created_time_ms_ RTC_GUARDED_BY(looper_checker_);

  rtc::Mutex stats_lock_;
  // Call id + "quorix_connection": SentBytes, RcvdBytes, SentBytesPerSecond,
  // RcvdBytesPerSecond.
  std::map<std::string, std::array<std::string, 4>> network_stats_ RTC_GUARDED_BY(stats_lock_);
  // Call id + "_" + track label: the eight values of a track.
  std::map<std::string, std::array<std::string, 8>> video_stats_ RTC_GUARDED_BY(stats_lock_);
};

#endif  // UA_API_SDK_IMPL_SDK_STATISTICS_CYCLE_H_
