// The join, server-allocation and leave reports, the report switch and the
// clear operation of a leave; the pending-record helpers they share with
// the stream operation reports.
#include "ua/api/stats_impl/stats_report.h"

#include <cstdlib>

#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

// Also the type stored in a join's pending record, by which CollectJoinResult tells it from the
// records of other operations.
constexpr int kJoinReport = 0;
constexpr int kLeaveReport = 1;
constexpr int kAllocationRetryReport = 20;
// The provider refused the leave: one is already under way.
constexpr int32_t kLeaveUnderWay = 0x01010302;

// The magnitude in unsigned arithmetic: the most negative value has no
// signed negation.
std::string DurationText(int64_t duration_ms) {
  // For -250 this is 0 - (2^64 - 250) modulo 2^64, which is 250. INT64_MIN gives
  // 9223372036854775808.
  const uint64_t magnitude = duration_ms < 0 ? 0 - static_cast<uint64_t>(duration_ms)
                                             : static_cast<uint64_t>(duration_ms);
  return std::to_string(magnitude);
}

}  // namespace

// Returns the first record with this invoke id, or end(). A negative report type matches any type.
// The iterator points into pending_records_, so find and use belong under one hold of
// operation_lock_, as in the callers here.
std::list<StatsData>::iterator StatsReport::FindRecord(const std::string& invoke_id,
                                                       int report_type) {
  for (auto it = pending_records_.begin(); it != pending_records_.end(); ++it) {
    if (it->GetInvokeId() == invoke_id &&
        (report_type < 0 || it->report_type() == report_type)) {
      return it;
    }
  }
  return pending_records_.end();
}

// The record must not be end(), as it is read for the log before it is erased. The iterator is
// invalid afterwards.
void StatsReport::ReleaseRecord(std::list<StatsData>::iterator record) {
  RTC_LOG(LS_INFO) << "release report, invoke id is " << record->GetInvokeId()
                   << ", report type is " << record->report_type();
  pending_records_.erase(record);
}

// The switch is read at the moment of sending. A report that meets it off is dropped, not kept for
// later.
void StatsReport::SendWhenSwitchedOn(const StatsEventMap& record, int report_type) {
  if (report_switch_.load()) SendAvStatsReport(record, report_type);
}

void StatsReport::EnableStatsTransport(bool on) {
  RTC_LOG(LS_INFO) << "EnableStatsTransport: " << (on ? 1 : 0);
  report_switch_.exchange(on);
}

// Without this call the allocation time counts from the construction of the report object.
void StatsReport::MarkGslbStart() {
  rtc::CritScope lock(&operation_lock_);
  gslb_start_ns_ = rtc::TimeNanos();
}

void StatsReport::MarkLeaveStart() {
  rtc::CritScope lock(&operation_lock_);
  leave_start_ns_ = rtc::TimeNanos();
}

void StatsReport::RecordDnsResult(int32_t result, int64_t duration_ms) {
  rtc::CritScope lock(&operation_lock_);
  dns_result_ = result;
  dns_time_text_ = DurationText(duration_ms);
}

void StatsReport::RecordAvConfResult(int32_t result, int64_t duration_ms) {
  rtc::CritScope lock(&operation_lock_);
  avconf_result_ = result;
  avconf_time_text_ = DurationText(duration_ms);
}

// Reads members guarded by operation_lock_ without taking it, so the caller must hold it. A time
// that has not been recorded yet is an empty text, while a result not yet recorded reads "0".
StatsEventMap StatsReport::JoinTimingKeys() {
  return {{kGslbtm, gslb_time_text_},
          {kDnstm, dns_time_text_},
          {kAvcftm, avconf_time_text_},
          {kGslbrslt, std::to_string(gslb_result_)},
          {kDnsrslt, std::to_string(dns_result_)},
          {kAvcfrslt, std::to_string(avconf_result_)}};
}

void StatsReport::CollectGslbResult(int32_t result) {
  rtc::CritScope lock(&operation_lock_);
  // Time and result are stored before the check for success, because a successful allocation is
  // reported later, with the join.
  gslb_time_text_ = ElapsedMsSince(gslb_start_ns_, rtc::TimeNanos());
  gslb_result_ = result;
  if (result == 0) return;
  // A failed allocation is the join's report: nine keys, no join timing.
  StatsEventMap record = JoinTimingKeys();
  // The fixed -1 marks the join as failed. The real code travels in gslbrslt: a result of 5 gives
  // rslt "-1" and gslbrslt "5".
  record[kRslt] = "-1";
  record[kTid] = "";
  record[kJoitm] = "";
  SendWhenSwitchedOn(record, kJoinReport);
}

void StatsReport::CollectGslbRetryInfo(const QuorixConnectInfo& connection) {
  SendAvStatsReport({{kTransretrynum, std::to_string(connection.sendCount)},
                     {kTaskretrynum, std::to_string(connection.connectCount)},
                     {kLdnstc, std::to_string(connection.dnsMs)},
                     {kTcptc, std::to_string(connection.connectMs)},
                     {kSsltc, std::to_string(connection.sslMs)},
                     {kGlsbconnecttc, std::to_string(connection.totalMs)}},
                    kAllocationRetryReport);
}

// Opens the pending record that CollectJoinResult completes and removes. A repeat with the same
// invoke id reuses the record, so one join gives one report.
void StatsReport::CollectJoinStart(const char* user_name, const std::string& invoke_id) {
  const std::string name = user_name ? user_name : "";
  rtc::CritScope lock(&operation_lock_);
  msg_.Set(kUsrn, name);
  auto record = FindRecord(invoke_id);
  if (record == pending_records_.end()) {
    pending_records_.emplace_back(kJoinReport, invoke_id);
    pending_records_.back().InsertReport(kUsrn, name);
    return;
  }
  // The same join again over another signalling: the last attempt counts.
  record->AttachReport({{kGslbrslt, std::to_string(gslb_result_)},
                        {kDnsrslt, std::to_string(dns_result_)},
                        {kAvcfrslt, std::to_string(avconf_result_)}});
  // The join time then covers the last attempt alone: a repeat at 500 ms and a result at 700 ms
  // report "200".
  record->RestartClock(rtc::TimeNanos());
}

void StatsReport::CollectJoinResult(int32_t result, const std::string& transaction_id,
                                    const std::string& invoke_id) {
  rtc::CritScope lock(&operation_lock_);
  // Stored before the search, so the time is kept even when no join record matches and nothing is
  // sent.
  join_result_ns_ = rtc::TimeNanos();
  auto record = FindRecord(invoke_id, kJoinReport);
  if (record == pending_records_.end()) return;
  StatsEventMap keys = JoinTimingKeys();
  keys[kRslt] = std::to_string(result);
  keys[kTid] = transaction_id;
  keys[kJoitm] = record->ElapsedMsText(rtc::TimeNanos());
  keys[kMode] = std::to_string(webrtc::KivGlobalConfig::signal_mode_.load());
  // Adds to the user name that the record has held since the start. The timing keys are read now,
  // so they replace the values attached by a repeated start.
  record->AttachReport(keys);
  SendWhenSwitchedOn(*record->report(), kJoinReport);
  // Erased whether or not the switch let the report out, so a second result for the same join
  // finds nothing to send.
  pending_records_.erase(record);
}

void StatsReport::CollectLeaveResult(int32_t result, const std::string& transaction_id) {
  // Returns before the flushes as well: the report and the partial series are left to the leave
  // already running.
  if (result == kLeaveUnderWay) return;
  rtc::CritScope lock(&operation_lock_);
  // Sent before the two flushes and without asking the switch. The tests check this order.
  SendAvStatsReport({{kRslt, std::to_string(result)},
                     {kTid, transaction_id},
                     {kLvtm, ElapsedMsSince(leave_start_ns_, rtc::TimeNanos())}},
                    kLeaveReport);
  FlushSeries(0, "");
  FlushSeries(1, "");
}

void StatsReport::ClearSamples() {
  rtc::CritScope lock(&operation_lock_);
  // The partial series are reported before they go: the leave's own flush
  // comes after this clean-up and would find them empty.
  FlushSeries(0, "");
  FlushSeries(1, "");
  // Must follow the flushes, which still need the samples.
  ClearSeries();
  // Open operations are dropped unsent, and a result arriving later finds no record. Reports
  // already queued for the transport are not touched.
  pending_records_.clear();
}

size_t StatsReport::PendingRecordCountForTesting() const {
  rtc::CritScope lock(&operation_lock_);
  return pending_records_.size();
}
