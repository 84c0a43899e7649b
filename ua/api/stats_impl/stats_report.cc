#include "ua/api/stats_impl/stats_report.h"

#include <set>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/mutex.h"

namespace {

// Logs once per operation that its report is not built yet.
void NotAvailableYet(const char* operation) {
  static rtc::Mutex mutex;
  static std::set<std::string>* logged = new std::set<std::string>();
  rtc::MutexLock lock(&mutex);
  if (!logged->insert(operation).second) return;
  RTC_LOG_TAG(LS_WARNING, "PASS_KIVSDK_StatsReport")
      << "[RTCSTATS]StatsReport::" << operation << " not available yet";
}

}  // namespace

void StatsReport::SendAvStatsReport(const StatsEventMap&, int) {
  NotAvailableYet("SendAvStatsReport");
}
void StatsReport::SendLogEvent(const StatsEventMap&, int) { NotAvailableYet("SendLogEvent"); }
void StatsReport::SetLogCredentials(const std::string&, const std::string&, const std::string&,
                                    const std::string&, const std::string&, const std::string&) {
  NotAvailableYet("SetLogCredentials");
}
void StatsReport::OnLocalStats(const StatsSampleSet&) { NotAvailableYet("OnLocalStats"); }
void StatsReport::OnRemoteStats(const StatsSampleSet&) { NotAvailableYet("OnRemoteStats"); }
void StatsReport::FlushSeries(int, const std::string&) { NotAvailableYet("FlushSeries"); }
void StatsReport::SetInstanceId(const std::string&) { NotAvailableYet("SetInstanceId"); }
void StatsReport::ReportCreate(int64_t) { NotAvailableYet("ReportCreate"); }
void StatsReport::ReportJoinInfo(const StatsJoinInfo&, const std::string&) {
  NotAvailableYet("ReportJoinInfo");
}
void StatsReport::ReportGslbResult(int32_t) { NotAvailableYet("ReportGslbResult"); }
void StatsReport::ReportStsResult(int32_t, int32_t) { NotAvailableYet("ReportStsResult"); }
void StatsReport::ReportLeave() { NotAvailableYet("ReportLeave"); }
void StatsReport::ReportLogFileError(const std::string&, int, const std::string&) {
  NotAvailableYet("ReportLogFileError");
}
void StatsReport::ReportErrorInfo(const std::string&, const std::string&, const std::string&,
                                  const std::string&, const std::string&, int, int64_t) {
  NotAvailableYet("ReportErrorInfo");
}
void StatsReport::CollectAllocation(const std::string&, const RelayAllocationInfo&) {
  NotAvailableYet("CollectAllocation");
}
void StatsReport::CollectMediaEnable(const std::string&, const std::string&, const std::string&,
                                     int, bool) {
  NotAvailableYet("CollectMediaEnable");
}
void StatsReport::CollectAudioDeviceError(bool, const AudioDeviceAnomaly&) {
  NotAvailableYet("CollectAudioDeviceError");
}
void StatsReport::SetAudioRecording(bool) { NotAvailableYet("SetAudioRecording"); }
void StatsReport::SetAudioPlaying(bool) { NotAvailableYet("SetAudioPlaying"); }
void StatsReport::EnableStatsTransport(bool) { NotAvailableYet("EnableStatsTransport"); }
void StatsReport::MarkGslbStart() { NotAvailableYet("MarkGslbStart"); }
void StatsReport::RecordDnsResult(int32_t, int64_t) { NotAvailableYet("RecordDnsResult"); }
void StatsReport::RecordAvConfResult(int32_t, int64_t) { NotAvailableYet("RecordAvConfResult"); }
void StatsReport::CollectGslbResult(int32_t) { NotAvailableYet("CollectGslbResult"); }
void StatsReport::CollectGslbRetryInfo(const QuorixConnectInfo&) {
  NotAvailableYet("CollectGslbRetryInfo");
}
void StatsReport::CollectJoinStart(const char*, const std::string&) {
  NotAvailableYet("CollectJoinStart");
}
void StatsReport::CollectJoinResult(int32_t, const std::string&, const std::string&) {
  NotAvailableYet("CollectJoinResult");
}
void StatsReport::MarkLeaveStart() { NotAvailableYet("MarkLeaveStart"); }
void StatsReport::CollectLeaveResult(int32_t, const std::string&) {
  NotAvailableYet("CollectLeaveResult");
}
void StatsReport::ClearSamples() { NotAvailableYet("ClearSamples"); }
void StatsReport::CollectAudioDeviceMsg(const AudioDeviceEventInfo&) {
  NotAvailableYet("CollectAudioDeviceMsg");
}
void StatsReport::CollectVideoDeviceMsg(const VideoDeviceEvent&) {
  NotAvailableYet("CollectVideoDeviceMsg");
}
void StatsReport::CollectIceState(const std::string&, int, const std::string&) {
  NotAvailableYet("CollectIceState");
}
void StatsReport::AddTurnRttSample(const StatsTurnRttSample&) {
  NotAvailableYet("AddTurnRttSample");
}
void StatsReport::CollectLiveSubscribeResult(int, int64_t) {
  NotAvailableYet("CollectLiveSubscribeResult");
}
void StatsReport::SetSharedInfo(const std::string&, const std::string&, const std::string&,
                                const std::string&, const std::string&, const std::string&) {
  NotAvailableYet("SetSharedInfo");
}
void StatsReport::SetEnvironment(const std::string&) { NotAvailableYet("SetEnvironment"); }
void StatsReport::CollectDeviceInfo(const std::function<std::string()>&) {
  NotAvailableYet("CollectDeviceInfo");
}
void StatsReport::SetReportCallback(const std::function<std::string()>&) {
  NotAvailableYet("SetReportCallback");
}
void StatsReport::SetBrixTarget(const std::string&, const std::string&) {
  NotAvailableYet("SetBrixTarget");
}
void StatsReport::SetTraceId(const std::string&) { NotAvailableYet("SetTraceId"); }
void StatsReport::SetNetworkAccessType(const std::string&) {
  NotAvailableYet("SetNetworkAccessType");
}
void StatsReport::FlushNextEvent() { NotAvailableYet("FlushNextEvent"); }
void StatsReport::ClearStateFlag() { NotAvailableYet("ClearStateFlag"); }
void StatsReport::CollectPublishRequest(const StatsTrackSwitches&, bool, const std::string&) {
  NotAvailableYet("CollectPublishRequest");
}
void StatsReport::CollectPublishResult(const std::string&, int, const std::string&, int,
                                       const std::string&) {
  NotAvailableYet("CollectPublishResult");
}
void StatsReport::CollectFirstPacketSent(int, const std::string&, const std::string&,
                                         const std::string&) {
  NotAvailableYet("CollectFirstPacketSent");
}
void StatsReport::CollectUnpublishRequest(const std::string&) {
  NotAvailableYet("CollectUnpublishRequest");
}
void StatsReport::CollectUnpublishResult(const std::string&, int, const std::string&,
                                         const std::string&) {
  NotAvailableYet("CollectUnpublishResult");
}
void StatsReport::CollectSubscribeRequest(const std::string&, const StatsTrackSwitches&, bool,
                                          const std::string&) {
  NotAvailableYet("CollectSubscribeRequest");
}
void StatsReport::CollectSubscribeResult(const std::string&, const std::string&, int,
                                         const std::string&, const std::string&) {
  NotAvailableYet("CollectSubscribeResult");
}
void StatsReport::CollectFirstPacketReceived(const std::string&, const std::string&, int,
                                             const std::string&, const std::string&) {
  NotAvailableYet("CollectFirstPacketReceived");
}
void StatsReport::CollectFirstFrameReceived(const std::string&, const std::string&,
                                            const std::string&, const std::string&) {
  NotAvailableYet("CollectFirstFrameReceived");
}
void StatsReport::CollectUnsubscribeRequest(const std::string&) {
  NotAvailableYet("CollectUnsubscribeRequest");
}
void StatsReport::CollectUnsubscribeResult(const std::string&, const std::string&, int,
                                           const std::string&, const std::string&) {
  NotAvailableYet("CollectUnsubscribeResult");
}
// The pending track list is not reported: nothing to keep.
void StatsReport::AddPendingTracks(const PublishFeedInfo*, int) {}
