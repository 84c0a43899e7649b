// The log events and the small collectors: single reports at single points
// of the SDK core's life, and the values later reports carry.
#include "ua/api/stats_impl/stats_report.h"

#include "webrtc/rtc_base/logging.h"

namespace {

// Numbers for reports sent through SendLogEvent. The report types from 15 to 23 below go through
// SendAvStatsReport or SendWhenSwitchedOn instead.
constexpr int kCreateEvent = 49;
constexpr int kJoinInfoEvent = 50;
constexpr int kGslbResultEvent = 51;
constexpr int kStsResultEvent = 52;
constexpr int kLeaveEvent = 53;
constexpr int kLogFileErrorEvent = 55;
constexpr int kErrorInfoEvent = 56;
constexpr int kAllocationReport = 15;
constexpr int kLocalMediaEnableReport = 21;
constexpr int kRemoteMediaEnableReport = 22;
constexpr int kAudioDeviceErrorReport = 23;

// Keeps an id key from going out empty. The unit test compares this exact text.
std::string OrUnknown(const std::string& id) { return id.empty() ? "Unknow" : id; }

// "ADEmsg[E<state>:R<recording code>:P<playout code>]", "_" for the side
// without an error; empty for a state outside 0 to 3.
std::string AudioDeviceErrorText(const AudioDeviceAnomaly& anomaly) {
  // The state is a pair of bits: bit 0 marks a recording error, bit 1 a playout error. State 2
  // with codes 8 and 4 gives "ADEmsg[E2:R_:P4]": the recording code is dropped because its bit is
  // clear.
  const int state = anomaly.flags;
  if (state < 0 || state > 3) return "";
  const std::string recording = (state & 1) ? std::to_string(anomaly.record_error) : "_";
  const std::string playout = (state & 2) ? std::to_string(anomaly.playout_error) : "_";
  return "ADEmsg[E" + std::to_string(state) + ":R" + recording + ":P" + playout + "]";
}

}  // namespace

// Goes into the shared part of the report object, so reports composed after this call carry it
// without passing it again.
void StatsReport::SetInstanceId(const std::string& instance_id) {
  msg_.Attach({{kInstid, instance_id}});
}

void StatsReport::ReportCreate(int64_t creation_ms) {
  SendLogEvent({{kCreatetm, std::to_string(creation_ms)}}, kCreateEvent);
}

void StatsReport::ReportJoinInfo(const StatsJoinInfo& join, const std::string& sdk_version) {
  msg_.Set(kBrixbn, "");
  msg_.Set(kBrixep, "");
  // The nonce and the token in the join info are deliberately not copied here. A key added to this
  // list leaves the process with the event.
  SendLogEvent({{kSesid, join.session_id},
                {kChannelid, join.channel_id},
                {kApid, join.app_id},
                {kUsrid, join.user_id},
                {kSdkvrs, sdk_version},
                {kJntm, std::to_string(join.timestamp)}},
               kJoinInfoEvent);
}

void StatsReport::ReportGslbResult(int32_t result) {
  int32_t dns_result;
  {
    // RecordDnsResult writes this value under the same lock. It is copied out so that the lock is
    // released before SendLogEvent runs.
    rtc::CritScope lock(&operation_lock_);
    dns_result = dns_result_;
  }
  SendLogEvent({{kRslt, std::to_string(result)}, {kDnsrslt, std::to_string(dns_result)}},
               kGslbResultEvent);
}

void StatsReport::ReportStsResult(int32_t result, int32_t credential_type) {
  SendLogEvent({{kRslt, std::to_string(result)}, {kAsty, std::to_string(credential_type)}},
               kStsResultEvent);
}

void StatsReport::ReportLeave() { SendLogEvent({}, kLeaveEvent); }

void StatsReport::ReportLogFileError(const std::string& session_id, int error_type,
                                     const std::string& message) {
  SendLogEvent({{kErrtype, std::to_string(error_type)}, {kErrmsg, message}, {kSesid, session_id}},
               kLogFileErrorEvent);
}

void StatsReport::ReportErrorInfo(const std::string& app_id, const std::string& session_id,
                                  const std::string& user_id, const std::string& channel_id,
                                  const std::string& error, int error_type, int64_t time) {
  // An error without text produces no event, whatever its type and ids are.
  if (error.empty()) return;
  SendLogEvent({{kApid, OrUnknown(app_id)},
                {kSesid, OrUnknown(session_id)},
                {kUsrid, OrUnknown(user_id)},
                {kChannelid, OrUnknown(channel_id)},
                {kTm, std::to_string(time)},
                {kErrtype, std::to_string(error_type)},
                {kErrmsg, error}},
               kErrorInfoEvent);
}

void StatsReport::CollectAllocation(const std::string& call_id, const RelayAllocationInfo& info) {
  RTC_LOG(LS_INFO) << "StatsReport, call_id:" << call_id << ", proto:" << info.protocol;
  // Dropped while the report switch is off, unlike the media enable report below, which goes
  // straight to SendAvStatsReport.
  SendWhenSwitchedOn({{kRslt, std::to_string(info.result)},
                      {kAtm, std::to_string(info.allocation_time)},
                      {kAproto, info.protocol},
                      {kAip, info.address},
                      {kCalid, call_id},
                      {kMsg, info.message},
                      {kTpt, std::to_string(info.transport_type)}},
                     kAllocationReport);
}

void StatsReport::CollectMediaEnable(const std::string& call_id, const std::string& remote_id,
                                     const std::string& media_type, int is_remote, bool enable) {
  // Any value other than 0 or 1 has no report type to go with and is ignored.
  if (is_remote != 0 && is_remote != 1) return;
  SendAvStatsReport({{kCalid, call_id},
                     {kRmtid, remote_id},
                     {kMt, media_type},
                     {kEnable, std::to_string(enable ? 1 : 0)}},
                    is_remote == 1 ? kRemoteMediaEnableReport : kLocalMediaEnableReport);
}

// Turns repeated deliveries of one anomaly into a single report by remembering the last state in
// last_audio_device_error_, where 0 stands for none.
void StatsReport::CollectAudioDeviceError(bool taken, const AudioDeviceAnomaly& anomaly) {
  if (!taken) {
    // Forgetting the state lets the same anomaly be reported again when it comes back after a
    // delivery without one.
    last_audio_device_error_ = 0;
    return;
  }
  // Only the state is compared: state 1 with code 5 followed by state 1 with code 8 sends one
  // report, carrying code 5.
  if (anomaly.flags == last_audio_device_error_) return;
  // A state outside 0 to 3 is still sent, with an empty text, and is stored like the others, so
  // its repeats are held back too.
  SendAvStatsReport({{kAderrmsg, AudioDeviceErrorText(anomaly)}}, kAudioDeviceErrorReport);
  last_audio_device_error_ = anomaly.flags;
}

void StatsReport::SetAudioRecording(bool recording) { audio_recording_ = recording; }

void StatsReport::SetAudioPlaying(bool playing) { audio_playing_ = playing; }
