#ifndef UA_API_SDK_IMPL_SDK_STATISTICS_SERVICES_H_
#define UA_API_SDK_IMPL_SDK_STATISTICS_SERVICES_H_

// What the SDK core uses of the statistics stack: the converter of a call's
// raw reports, the cache of the latest per-track records, the report object
// and the transport switch; and the audio device monitor's pending anomaly.
// The statistics stack is not built yet: the default objects convert and
// cache nothing and log once that they are not available yet. Tests install
// scripted ones with SetSdkStatisticsFactory.

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ua/api/sdk_impl/listener/sdk_event_records.h"
#include "ua/provider/modules/audio_device_monitor.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "ua/base/video_device_event.h"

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

// The statistics report object: the events it sends to the log service.
class StatsReport {
 public:
  virtual ~StatsReport() = default;
  // Reports an audio device error when the device error state changes.
  virtual void CollectAudioDeviceError(bool taken, const AudioDeviceAnomaly& anomaly);
  // Records an ICE state change of a call (states 2 to 6 only).
  virtual void CollectIceState(const std::string& call_id, int state,
                               const std::string& remote_call_id);
  // ---- Stream results, participants and media events ----
  // Completes the publish (republish 0) or republish (1) report of the invoke id.
  virtual void CollectPublishResult(const std::string& call_id, int result,
                                    const std::string& transaction_id, int republish,
                                    const std::string& invoke_id);
  virtual void CollectUnpublishResult(const std::string& call_id, int result,
                                      const std::string& transaction_id,
                                      const std::string& invoke_id);
  // Completes the subscribe or resubscribe report of the invoke id.
  virtual void CollectSubscribeResult(const std::string& remote_call_id,
                                      const std::string& call_id, int result,
                                      const std::string& transaction_id,
                                      const std::string& invoke_id);
  virtual void CollectUnsubscribeResult(const std::string& call_id,
                                        const std::string& remote_call_id, int result,
                                        const std::string& transaction_id,
                                        const std::string& invoke_id);
  virtual void CollectFirstPacketReceived(const std::string& remote_call_id,
                                          const std::string& call_id, int value,
                                          const std::string& track_label,
                                          const std::string& invoke_id);
  virtual void CollectFirstPacketSent(int value, const std::string& track_label,
                                      const std::string& invoke_id, const std::string& call_id);
  virtual void CollectFirstFrameReceived(const std::string& remote_call_id,
                                         const std::string& call_id,
                                         const std::string& track_label,
                                         const std::string& invoke_id);
  // Appends the publishers' tracks to the pending track list.
  virtual void AddPendingTracks(const PublishFeedInfo* publishers, int count);
  // Error, log-file, video device and live pull reports: shared report keys 8
  // (trace id) and 9 (network access type), events 70030 and 70017, the
  // device event by its kind, the live pull subscribe report.
  virtual void SetTraceId(const std::string& trace_id);
  virtual void SetNetworkAccessType(const std::string& access_type);
  virtual void ReportErrorInfo(const std::string& app_id, const std::string& session_id,
                               const std::string& user_id, const std::string& channel_id,
                               const std::string& error, int error_type, int64_t time);
  virtual void ReportLogFileError(const std::string& session_id, int error_type,
                                  const std::string& message);
  virtual void CollectVideoDeviceMsg(const VideoDeviceEvent& event);
  // Every audio device event, as the monitor reported it.
  virtual void CollectAudioDeviceMsg(const AudioDeviceEventInfo& event);
  virtual void CollectLiveSubscribeResult(int result, int64_t cost_ms);
  // A local or remote media switched on or off.
  virtual void CollectMediaEnable(const std::string& call_id, const std::string& remote_id,
                                  const std::string& media_type, int is_remote, bool enable);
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

// Whether reports go to the statistics transport; logs "EnableStatsTransport: ".
void EnableStatsTransport(bool enable);
bool StatsTransportEnabled();

#endif  // UA_API_SDK_IMPL_SDK_STATISTICS_SERVICES_H_
