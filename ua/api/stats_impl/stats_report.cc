/*
 * Turns records into events and sends them by two routes: audio/video reports through the log
 * transport, log events through the web-tracking sender. Audio/video reports made before the
 * transport is initialized wait in a bounded queue, which SetLogCredentials drains. Shared fields
 * go into the message builder and appear in events composed afterwards, queued reports included.
 * Where both locks are needed, queue_mutex_ is taken before shared_ids_mutex_.
 */
#include "ua/api/stats_impl/stats_report.h"

#include <json/json.h>

#include <sstream>
#include <utility>

#include "ua/provider/modules/rtc_stats_routine.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

constexpr char kTag[] = "PASS_KIVSDK_StatsReport";
// The version of the report format, carried as "statsvrs".
constexpr char kStatsVersion[] = "0.6.0";

// Report type to event id of the audio/video reports.
constexpr int32_t kStatsEventId[] = {
    10010, 10020, 10030, 10031, 10032, 10033, 10040, 10050, 10051, 10052, 10053, 10054,
    10055, 10060, 10011, 10012, 10070, 10080, 10071, 10081, 20001, 11030, 11050, 10013,
    80030, 80013, 80014, 80020, 10010, 10010, 10010, 90011, 90012, 90013, 90014, 90015,
    90016, 90030, 90017, 90018, 90019, 90020, 90021, 90022, 90023, 90024, 90025, 19001,
    19002, 10010, 10010, 10010, 10010, 10010, 10010, 10010, 10010, 10010, 10014, 10056};
constexpr int kReportTypeCount = sizeof(kStatsEventId) / sizeof(kStatsEventId[0]);
static_assert(kReportTypeCount == 60, "one event id per report type");
// Bit n: report type n may go out as an audio/video report (28 to 30 and
// the log-event types 49 to 57 never do).
constexpr uint64_t kSendMask = 0x0c01ffff8fffffffull;
// Report type minus 49 to event id of the log events.
constexpr int kFirstLogEventType = 49;
constexpr int32_t kLogEventId[] = {70011, 70012, 70013, 70014, 70015, 70016, 70017, 70030, 70050};
constexpr int kLogEventCount = sizeof(kLogEventId) / sizeof(kLogEventId[0]);
// Reports of the device event types are also written to the log.
bool IsLoggedReportType(int report_type) {
  // The gap from 28 to 30 covers types that kSendMask refuses anyway.
  return (report_type >= 24 && report_type <= 27) || (report_type >= 31 && report_type <= 48);
}
// At most one line about dropped pending reports per this many ms.
constexpr int64_t kDropLineIntervalMs = 10000;

}  // namespace

bool StatsReportMaySend(int report_type) {
  // The range check has to come first, as shifting by a negative count or by 64 and more is
  // undefined. For type 28 the shifted mask ends in binary 1000, so bit 0 is clear and the type is
  // refused; type 31 finds a 1.
  return report_type >= 0 && report_type < kReportTypeCount && ((kSendMask >> report_type) & 1);
}

StatsReport::StatsReport(StatsTransport::CreateLogManager create, ServerNtpTimeImpl* ntp,
                         std::function<uint32_t()> hop_count)
    : gslb_start_ns_(rtc::TimeNanos()),
      join_result_ns_(gslb_start_ns_),
      leave_start_ns_(gslb_start_ns_),
      hop_count_(hop_count ? std::move(hop_count) : &RTCStatsRoutine::GetHopCount),
      load_sampler_([] { return rtc::TimeUTCMicros() / 1000; }),
      transport_(std::move(create), ntp),
      series_([this](const StatsEventMap& record, int report_type, const std::string& call_id,
                     const std::string& remote_call_id) {
        SendSeriesReport(record, report_type, call_id, remote_call_id);
      }) {
  // A failed start is only logged: the object stays usable and the transport route does not depend
  // on it.
  if (!web_tracking_.Start()) {
    RTC_LOG_TAG(LS_ERROR, kTag) << "[RTCSTATS]Init web tracking sender failed";
  }
}

StatsReport::~StatsReport() { transport_.Release(); }

void StatsReport::SendAvStatsReport(const StatsEventMap& record, int report_type) {
  if (!StatsReportMaySend(report_type)) return;
  // Under the queue's lock, which the credentials hold from the transport's
  // start to the queue's drain: a report made meanwhile never overtakes the
  // older ones.
  rtc::MutexLock lock(&queue_mutex_);
  // Sending is tried first, so an empty record still goes out when the transport is up; it just
  // never enters the queue.
  if (ComposeAndSend(record, report_type) || record.empty()) return;
  QueuePendingReport(record, report_type);
}

bool StatsReport::ComposeAndSend(const StatsEventMap& record, int report_type) {
  // The type indexes the table unchecked, so it must have passed StatsReportMaySend. Queued
  // reports have, since they are stored only after that check. Composing happens on each attempt,
  // so a queued report takes the shared fields and the time of the attempt that sends it.
  const StatsEvent event =
      msg_.BuildAvStatsEvent(record, std::to_string(kStatsEventId[report_type]));
  if (IsLoggedReportType(report_type)) {
    for (const char* key : {"evetid", "args", "tm"}) {
      const auto found = event.find(key);
      if (found != event.end()) {
        RTC_LOG(LS_INFO) << "AVStatsReport, " << key << " : " << found->second;
      }
    }
  }
  if (!transport_.IsInitialized()) return false;
  transport_.SendEvent(event);
  return true;
}

void StatsReport::QueuePendingReport(const StatsEventMap& record, int report_type) {
  pending_.emplace_back(record, report_type);
  // One report is added per call, so removing one from the front is enough to restore the limit,
  // and the newest reports are the ones kept.
  if (pending_.size() <= kMaxPendingReports) return;
  pending_.pop_front();
  ++dropped_unreported_;
  const int64_t now = rtc::TimeMillis();
  // The flag lets the first drop write its line at once, whatever the clock reads. Later drops add
  // up until the interval has passed: with drops at 0, 3000 and 10000 ms, the line at 0 says 1 and
  // the line at 10000 says 2.
  if (!drop_line_written_ || now - last_drop_line_ms_ >= kDropLineIntervalMs) {
    RTC_LOG_TAG(LS_WARNING, kTag) << "[RTCSTATS]pending report queue full, dropped "
                                  << dropped_unreported_ << " oldest reports";
    dropped_unreported_ = 0;
    last_drop_line_ms_ = now;
    drop_line_written_ = true;
  }
}

void StatsReport::SendLogEvent(const StatsEventMap& record, int report_type) {
  // Type 49 gives index 0 and event 70011, type 57 gives index 8 and event 70050; type 58 gives 9
  // and is ignored.
  const int index = report_type - kFirstLogEventType;
  if (index < 0 || index >= kLogEventCount) return;
  web_tracking_.Send(msg_.BuildLogEvent(record, std::to_string(kLogEventId[index])), 0);
}

void StatsReport::SetLogCredentials(const std::string& key_id, const std::string& key_secret,
                                    const std::string& security_token, const std::string& endpoint,
                                    const std::string& project, const std::string& logstore) {
  rtc::MutexLock lock(&queue_mutex_);
  // Once the transport runs, only the three access values are renewed; endpoint, project and
  // logstore are not used on this path.
  if (transport_.IsInitialized()) {
    transport_.ResetAccessToken(key_id, key_secret, security_token);
  } else {
    std::string app_id, session_id;
    {
      // Held just for the copy, so the transport is not started under this lock.
      rtc::MutexLock ids(&shared_ids_mutex_);
      app_id = app_id_;
      session_id = session_id_;
    }
    transport_.Initialize(key_id, key_secret, security_token, endpoint, project, logstore, app_id,
                          session_id);
  }
  // The queue is taken out whole; what still cannot go (no log manager came
  // back) is queued again in order, never appended to the list being drained.
  std::deque<PendingReport> draining;
  draining.swap(pending_);
  for (const PendingReport& report : draining) {
    // Calls ComposeAndSend directly because SendAvStatsReport would take queue_mutex_, which is
    // already held here.
    if (!ComposeAndSend(report.first, report.second)) pending_.push_back(report);
  }
}

void StatsReport::FlushNextEvent() { transport_.RequestFlush(); }

void StatsReport::ClearStateFlag() { transport_.ClearTimeOffsetFlag(); }

// The pending track list is not reported: nothing to keep.
void StatsReport::AddPendingTracks(const PublishFeedInfo*, int) {}

void StatsReport::SetSharedInfo(const std::string& session_id, const std::string& channel_id,
                                const std::string& app_id, const std::string& user_id,
                                const std::string& sdk_version, const std::string& group_id) {
  {
    // The two ids are kept apart from the shared fields so that credentials arriving later can
    // start the transport with them.
    rtc::MutexLock lock(&shared_ids_mutex_);
    app_id_ = app_id;
    session_id_ = session_id;
  }
  // Attach overwrites equal keys, so the empty kCalid and kRmtid clear the call ids left from an
  // earlier session.
  msg_.Attach({{kSesid, session_id},
               {kChannelid, channel_id},
               {kApid, app_id},
               {kUsrid, user_id},
               {kSdkvrs, sdk_version},
               {kStatsvrs, kStatsVersion},
               {kGid, group_id},
               {kCalid, ""},
               {kRmtid, ""}});
  transport_.ResetSession(app_id, session_id);
}

void StatsReport::SetEnvironment(const std::string& environment) { msg_.Set(kEnvir, environment); }

void StatsReport::CollectDeviceInfo(const std::function<std::string()>& fetch) {
  // A null callable is treated like an empty answer: an error line, and the shared fields stay as
  // they were.
  const std::string text = fetch ? fetch() : std::string();
  if (text.empty()) {
    RTC_LOG_TAG(LS_ERROR, kTag) << "[RTCSTATS]Failed to get hardware info!";
    return;
  }
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::istringstream stream(text);
  // The object check matters because members are looked up by name below, which an array does not
  // support.
  if (!Json::parseFromStream(builder, stream, &root, &errors) || !root.isObject()) {
    RTC_LOG_TAG(LS_ERROR, kTag) << "[RTCSTATS]Error in hardware info format";
    return;
  }
  static const std::pair<StatsKey, const char*> kDeviceMembers[] = {
      {kOsn, "os_name"},      {kOsv, "os_version"}, {kDen, "devicename"},
      {kDeb, "device_brand"}, {kUdid, "udid"},      {kAcs, "access"},
      {kCar, "carrier"},      {kCput, "cpu_type"},  {kSr, "screen_resolution"},
      {kBt, "browser"}};
  StatsEventMap device;
  // All ten keys are written on each successful read, so a member missing from the new description
  // replaces its earlier value with the empty text.
  for (const auto& member : kDeviceMembers) {
    const Json::Value& value = root[member.second];
    // Numbers and booleans in their JSON text form; null, absent and nested
    // members (which asString refuses) as empty.
    const bool scalar = value.isString() || value.isNumeric() || value.isBool();
    device[member.first] = scalar ? value.asString() : std::string();
  }
  msg_.Attach(device);
}

void StatsReport::SetReportCallback(const std::function<std::string()>& load_report) {
  load_sampler_.SetReportCallback(load_report);
}

void StatsReport::SetBrixTarget(const std::string& bucket, const std::string& endpoint) {
  msg_.Set(kBrixbn, bucket);
  msg_.Set(kBrixep, endpoint);
}

void StatsReport::SetTraceId(const std::string& trace_id) { msg_.Attach({{kTraceid, trace_id}}); }

void StatsReport::SetNetworkAccessType(const std::string& access_type) {
  // The same field that CollectDeviceInfo fills from "access", so whichever call comes later
  // decides its value.
  msg_.Attach({{kAcs, access_type}});
}

std::string StatsEnvironmentName(int setting) {
  if (setting == 0) return "RELEASE";
  if (setting == 2) return "PRE_RELEASE";
  // Every setting other than 0 and 2 ends here, 1 and negative numbers included.
  return "DAILY_TEST";
}
