/*
 * Holds one report's fields in two maps behind shared pointers and measures elapsed time from a
 * stored start. Every merge and insert goes through two file-local helpers, so the report map and
 * the attached map follow the same rules. Clearing empties a map in place instead of replacing it,
 * which is why copies of the record see it too.
 */
#include "ua/api/stats_impl/stats_data.h"

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

// Merges fields into a map, overwriting equal keys.
void Merge(const StatsEventMap& fields, StatsEventMap* map) {
  if (fields.empty()) RTC_LOG(LS_WARNING) << "nothing to be attached";
  for (const auto& field : fields) (*map)[field.first] = field.second;
}

bool ValidKey(int32_t key) {
  // Zero is a real key of the table (kDen), so only negative numbers are refused.
  if (key >= 0) return true;
  RTC_LOG(LS_WARNING) << "incorrect key to be inserted";
  return false;
}

}  // namespace

StatsData::StatsData() : StatsData(0, std::string()) {}

StatsData::StatsData(int32_t report_type, const std::string& invoke_id)
    : start_time_ns_(rtc::TimeNanos()),
      report_type_(report_type),
      invoke_id_(invoke_id),
      report_(std::make_shared<StatsEventMap>()),
      attached_(std::make_shared<StatsEventMap>()) {}

StatsData::~StatsData() { RTC_LOG(LS_VERBOSE) << "release report, invoke id is " << invoke_id_; }

std::string StatsData::ElapsedMsText(int64_t now_ns) const {
  return ElapsedMsSince(start_time_ns_, now_ns);
}

std::string ElapsedMsSince(int64_t start_ns, int64_t now_ns) {
  if (now_ns <= start_ns) return "0";
  // The division truncates: 999999 ns gives "0" and 1234999999 ns gives "1234".
  return std::to_string((now_ns - start_ns) / 1000000);
}

void StatsData::AttachReport(const StatsEventMap& fields) { Merge(fields, report_.get()); }

void StatsData::InsertReport(int32_t key, const std::string& value) {
  if (ValidKey(key)) (*report_)[key] = value;
}

void StatsData::ReleaseReport() {
  RTC_LOG(LS_VERBOSE) << "release stats report";
  report_->clear();
}

void StatsData::AttachExtra(const StatsEventMap& fields) { Merge(fields, attached_.get()); }

void StatsData::InsertExtra(int32_t key, const std::string& value) {
  if (ValidKey(key)) (*attached_)[key] = value;
}

void StatsData::ClearExtra() { attached_->clear(); }
