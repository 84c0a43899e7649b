#ifndef UA_API_STATS_IMPL_STATS_REPORT_H_
#define UA_API_STATS_IMPL_STATS_REPORT_H_

#include <stdint.h>

#include <atomic>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ua/api/sdk_impl/listener/sdk_event_records.h"
#include "ua/api/server_prober/turn_rtt_window.h"
#include "ua/api/stats_impl/stats_data.h"
#include "ua/api/stats_impl/stats_key.h"
#include "ua/api/stats_impl/stats_load_sampler.h"
#include "ua/api/stats_impl/stats_msg.h"
#include "ua/api/stats_impl/stats_samples.h"
#include "ua/api/stats_impl/stats_series.h"
#include "ua/api/stats_impl/stats_transport.h"
#include "ua/api/stats_impl/stats_web_tracking_sender.h"
#include "ua/base/video_device_event.h"
#include "ua/provider/modules/audio_device_monitor.h"
#include "ua/provider/modules/relay_allocation_info.h"
#include "ua/signal/quorix/quorix_signal_records.h"
#include "webrtc/rtc_base/criticalsection.h"

// The identities of a join as the join report carries them.
struct StatsJoinInfo {
  std::string channel_id;
  std::string user_id;
  std::string app_id;
  std::string nonce;
  uint64_t timestamp = 0;
  std::string token;
  std::string session_id;
};


// The five track switches of a publish or subscribe request, in flag order.
struct StatsTrackSwitches {
  bool audio = false;
  bool camera_large = false;
  bool camera_small = false;
  bool screen_share = false;
  bool camera_super = false;
};

// The one statistics object of an SDK core: operation reports, log events,
// device and connection events and the shared report information, sent to
// the log service. Every operation is virtual so that tests can script it.
// Audio/video reports wait in a bounded queue until the first log
// credentials arrive; log events go at once.
class StatsReport : public StatsSampleObserver, public TurnRttWindow {
 public:
  // At most this many audio/video reports wait for the credentials; the
  // oldest go first.
  static constexpr size_t kMaxPendingReports = 1000;

  // The transport's log managers come from create, its time offset from ntp;
  // the statistics routine's hop count from hop_count (null: the routine's).
  explicit StatsReport(StatsTransport::CreateLogManager create = &StatsTransport::ComponentLogManager,
                       ServerNtpTimeImpl* ntp = ServerNtpTimeImpl::Instance(),
                       std::function<uint32_t()> hop_count = nullptr);
  // Hands the log manager back; queued reports are freed unsent.
  virtual ~StatsReport();
  StatsReport(const StatsReport&) = delete;
  StatsReport& operator=(const StatsReport&) = delete;

  // ---- Dispatch ----
  // Sends one audio/video report of the report type, or queues it until
  // the first log credentials arrive.
  virtual void SendAvStatsReport(const StatsEventMap& record, int report_type);
  // Sends one log event of the report type at once.
  virtual void SendLogEvent(const StatsEventMap& record, int report_type);
  // The log service credentials and target after a credential refresh.
  virtual void SetLogCredentials(const std::string& key_id, const std::string& key_secret,
                                 const std::string& security_token, const std::string& endpoint,
                                 const std::string& project, const std::string& logstore);

  // ---- Sample intake and series ----
  // One delivery of a stream's samples: hop-count samples (one per
  // statistics routine run it stands for) join every series it feeds.
  void OnLocalStats(const StatsSampleSet& samples) override;
  void OnRemoteStats(const StatsSampleSet& samples) override;
  // Folds the partial series of one side (0 sending, 1 receiving) at once.
  virtual void FlushSeries(int side, const std::string& remote_call_id);
  // What the stream operation reports record for the series: the published
  // and subscribed tracks and the publication's call id.
  void SetPublishedTrack(const std::string& track, bool published);
  void SetRemoteTrack(const std::string& remote_call_id, const std::string& track, bool subscribed);
  void SetPublishCallId(const std::string& call_id);
  // Drops every series unfolded (the report's clear operation).
  void ClearSeries();

  // ---- Log events and small collectors ----
  virtual void SetInstanceId(const std::string& instance_id);
  virtual void ReportCreate(int64_t creation_ms);
  virtual void ReportJoinInfo(const StatsJoinInfo& join, const std::string& sdk_version);
  virtual void ReportGslbResult(int32_t result);
  virtual void ReportStsResult(int32_t result, int32_t credential_type);
  virtual void ReportLeave();
  virtual void ReportLogFileError(const std::string& session_id, int error_type,
                                  const std::string& message);
  virtual void ReportErrorInfo(const std::string& app_id, const std::string& session_id,
                               const std::string& user_id, const std::string& channel_id,
                               const std::string& error, int error_type, int64_t time);
  virtual void CollectAllocation(const std::string& call_id, const RelayAllocationInfo& info);
  // A local (is_remote 0) or remote (1) media switched on or off.
  virtual void CollectMediaEnable(const std::string& call_id, const std::string& remote_id,
                                  const std::string& media_type, int is_remote, bool enable);
  // Reports an audio device error when the device error state changes.
  virtual void CollectAudioDeviceError(bool taken, const AudioDeviceAnomaly& anomaly);
  virtual void SetAudioRecording(bool recording);
  virtual void SetAudioPlaying(bool playing);

  // ---- Join, server allocation and leave ----
  virtual void EnableStatsTransport(bool on);
  virtual void MarkGslbStart();
  virtual void RecordDnsResult(int32_t result, int64_t duration_ms);
  virtual void RecordAvConfResult(int32_t result, int64_t duration_ms);
  virtual void CollectGslbResult(int32_t result);
  virtual void CollectGslbRetryInfo(const QuorixConnectInfo& connection);
  // The join request of the invoke id is handed on (user_name may be null).
  virtual void CollectJoinStart(const char* user_name, const std::string& invoke_id);
  virtual void CollectJoinResult(int32_t result, const std::string& transaction_id,
                                 const std::string& invoke_id);
  virtual void MarkLeaveStart();
  virtual void CollectLeaveResult(int32_t result, const std::string& transaction_id);
  virtual void ClearSamples();

  // ---- Device and connection events ----
  // Every audio device event, as the monitor reported it.
  virtual void CollectAudioDeviceMsg(const AudioDeviceEventInfo& event);
  virtual void CollectVideoDeviceMsg(const VideoDeviceEvent& event);
  // Records an ICE state change of a call (states 2 to 6 only).
  virtual void CollectIceState(const std::string& call_id, int state,
                               const std::string& remote_call_id);
  // TurnRttWindow: every 30th sample sends the window of 30.
  void AddTurnRttSample(const TurnRttSample& sample) override;
  virtual void CollectLiveSubscribeResult(int result, uint64_t cost_ms);

  // ---- Shared report information ----
  virtual void SetSharedInfo(const std::string& session_id, const std::string& channel_id,
                             const std::string& app_id, const std::string& user_id,
                             const std::string& sdk_version, const std::string& group_id);
  virtual void SetEnvironment(const std::string& environment);
  // Fills the device keys from the JSON device description the fetch gives.
  virtual void CollectDeviceInfo(const std::function<std::string()>& fetch);
  // The callable that gives the process load text of the series reports.
  virtual void SetReportCallback(const std::function<std::string()>& load_report);
  virtual void SetBrixTarget(const std::string& bucket, const std::string& endpoint);
  virtual void SetTraceId(const std::string& trace_id);
  virtual void SetNetworkAccessType(const std::string& access_type);
  // The next audio/video event asks the producer to send at once.
  virtual void FlushNextEvent();
  // The local time changed: the server time offset is handed over again.
  virtual void ClearStateFlag();

  // ---- Stream operations ----
  virtual void CollectPublishRequest(const StatsTrackSwitches& tracks, bool first,
                                     const std::string& invoke_id);
  // Completes the publish or republish report of the invoke id.
  virtual void CollectPublishResult(const std::string& call_id, int result,
                                    const std::string& transaction_id,
                                    const std::string& invoke_id);
  virtual void CollectFirstPacketSent(int value, const std::string& track_label,
                                      const std::string& invoke_id, const std::string& call_id);
  virtual void CollectUnpublishRequest(const std::string& invoke_id);
  virtual void CollectUnpublishResult(const std::string& call_id, int result,
                                      const std::string& transaction_id,
                                      const std::string& invoke_id);
  virtual void CollectSubscribeRequest(const std::string& remote_call_id,
                                       const StatsTrackSwitches& tracks, bool first,
                                       const std::string& invoke_id);
  // Completes the subscribe or resubscribe report of the invoke id.
  virtual void CollectSubscribeResult(const std::string& remote_call_id, const std::string& call_id,
                                      int result, const std::string& transaction_id,
                                      const std::string& invoke_id);
  virtual void CollectFirstPacketReceived(const std::string& remote_call_id,
                                          const std::string& call_id, int value,
                                          const std::string& track_label,
                                          const std::string& invoke_id);
  virtual void CollectFirstFrameReceived(const std::string& remote_call_id,
                                         const std::string& call_id, const std::string& track_label,
                                         const std::string& invoke_id);
  virtual void CollectUnsubscribeRequest(const std::string& invoke_id);
  virtual void CollectUnsubscribeResult(const std::string& call_id,
                                        const std::string& remote_call_id, int result,
                                        const std::string& transaction_id,
                                        const std::string& invoke_id);
  // Kept as a no-op: the pending track list is not reported.
  virtual void AddPendingTracks(const PublishFeedInfo* publishers, int count);

  // Tests: the pending operation records and the track flags.
  size_t PendingRecordCountForTesting() const;
  StatsTrackFlags PublishedTrackFlagsForTesting() const;
  std::vector<StatsRemoteTracks> RemoteTrackFlagsForTesting() const;

 private:
  // ---- Operation state of the join, leave and stream reports ----
  // The first pending record of the invoke id (of the report type unless
  // it is negative); end() when there is none.
  std::list<StatsData>::iterator FindRecord(const std::string& invoke_id, int report_type = -1)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(operation_lock_);
  // Logs "release report, ..." and removes the record.
  void ReleaseRecord(std::list<StatsData>::iterator record)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(operation_lock_);
  // Creates or refreshes the request's record (Collect*Request).
  void RecordRequest(const std::string& invoke_id, int report_type, const StatsEventMap& keys,
                     const StatsTrackSwitches& tracks)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(operation_lock_);
  // Sends an operation report while the report switch is on.
  void SendWhenSwitchedOn(const StatsEventMap& record, int report_type);
  // The keys the two join reports share, from the join timing record.
  StatsEventMap JoinTimingKeys() RTC_EXCLUSIVE_LOCKS_REQUIRED(operation_lock_);

  // The operation lock (declared with the series below) guards these too.
  std::list<StatsData> pending_records_ RTC_GUARDED_BY(operation_lock_);
  // The join timing record (monotonic nanoseconds); the fetch thread writes
  // its configuration part, so it is guarded as the rest.
  int64_t gslb_start_ns_ RTC_GUARDED_BY(operation_lock_);
  int64_t join_result_ns_ RTC_GUARDED_BY(operation_lock_);
  int64_t leave_start_ns_ RTC_GUARDED_BY(operation_lock_);
  std::string gslb_time_text_ RTC_GUARDED_BY(operation_lock_);
  std::string dns_time_text_ RTC_GUARDED_BY(operation_lock_);
  std::string avconf_time_text_ RTC_GUARDED_BY(operation_lock_);
  int32_t gslb_result_ RTC_GUARDED_BY(operation_lock_) = 0;
  int32_t dns_result_ RTC_GUARDED_BY(operation_lock_) = 0;
  int32_t avconf_result_ RTC_GUARDED_BY(operation_lock_) = 0;
  // "onjointofirstsub" goes once on the subscribe road and once on the frame road.
  bool first_subscribe_timing_ RTC_GUARDED_BY(operation_lock_) = true;
  bool first_frame_timing_ RTC_GUARDED_BY(operation_lock_) = true;
  std::atomic<bool> audio_recording_{false};
  std::atomic<bool> audio_playing_{false};
  // Read and written on the SDK looper only.
  int32_t last_audio_device_error_ = 0;
  // Whether join, allocation and stream operation reports may go out.
  std::atomic<bool> report_switch_{true};
  // The TURN round-trip window: 30 samples, the first one's server and time.
  static constexpr int kTurnWindow = 30;
  int32_t turn_rtt_[kTurnWindow] RTC_GUARDED_BY(operation_lock_) = {};
  int turn_count_ RTC_GUARDED_BY(operation_lock_) = 0;
  std::string turn_server_ RTC_GUARDED_BY(operation_lock_);
  int64_t turn_window_ms_ RTC_GUARDED_BY(operation_lock_) = 0;

  // ---- Dispatch ----
  using PendingReport = std::pair<StatsEventMap, int>;
  // Composes the report and hands it to the transport; false (nothing sent)
  // while the transport is not initialised.
  bool ComposeAndSend(const StatsEventMap& record, int report_type);
  // Appends a report for the next credentials, dropping the oldest when full.
  void QueuePendingReport(const StatsEventMap& record, int report_type)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(queue_mutex_);

  // Sends a folded series with the shared "calid" and "rmtid" set to its ids.
  void SendSeriesReport(const StatsEventMap& record, int report_type, const std::string& call_id,
                        const std::string& remote_call_id);
  // One delivery of either side, under the operation lock.
  void AddSamples(const StatsSampleSet& samples, bool local);

  // Guards the series, the track flags and the publication's call id (and
  // the pending operation records). Taken before the queue's lock.
  rtc::CriticalSection operation_lock_;
  const std::function<uint32_t()> hop_count_;
  StatsLoadSampler load_sampler_;
  StatsMsg msg_;
  StatsTransport transport_;
  StatsSeries series_ RTC_GUARDED_BY(operation_lock_);
  StatsWebTrackingSender web_tracking_;
  rtc::Mutex shared_ids_mutex_;
  std::string app_id_ RTC_GUARDED_BY(shared_ids_mutex_);
  std::string session_id_ RTC_GUARDED_BY(shared_ids_mutex_);
  rtc::Mutex queue_mutex_;
  std::deque<PendingReport> pending_ RTC_GUARDED_BY(queue_mutex_);
  // Drops not yet reported, and when the last drop line was written.
  int64_t dropped_unreported_ RTC_GUARDED_BY(queue_mutex_) = 0;
  int64_t last_drop_line_ms_ RTC_GUARDED_BY(queue_mutex_) = 0;
  bool drop_line_written_ RTC_GUARDED_BY(queue_mutex_) = false;
};

// The environment name of the SDK core's environment setting (0, 1, 2).
std::string StatsEnvironmentName(int setting);

// Whether a report type may go out as an audio/video report.
bool StatsReportMaySend(int report_type);

#endif  // UA_API_STATS_IMPL_STATS_REPORT_H_
