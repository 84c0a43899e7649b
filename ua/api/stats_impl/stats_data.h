#ifndef UA_API_STATS_IMPL_STATS_DATA_H_
#define UA_API_STATS_IMPL_STATS_DATA_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "ua/api/stats_impl/stats_key.h"

// The record of one pending operation report, from its request to its
// result. Copies share the two maps: a record in the pending list and the
// copies handed around see one report and one attached map. No lock of its
// own: the stats report guards its pending records.
class StatsData {
 public:
  // The five tracks of the first-media flags, in flag order.
  enum Track { kAudio, kCameraLarge, kCameraSmall, kScreenShare, kCameraSuper, kTrackCount };

  StatsData();
  StatsData(int32_t report_type, const std::string& invoke_id);
  StatsData(const StatsData&) = default;
  StatsData& operator=(const StatsData&) = default;
  ~StatsData();

  // Milliseconds from construction to now_ns (monotonic nanoseconds) as
  // text; "0" when now_ns is not later.
  std::string ElapsedMsText(int64_t now_ns) const;
  // Measures from now_ns on (a request made again).
  void RestartClock(int64_t now_ns) { start_time_ns_ = now_ns; }

  void SetInvokeId(const std::string& invoke_id) { invoke_id_ = invoke_id; }
  std::string GetInvokeId() const { return invoke_id_; }
  void SetReportType(int32_t report_type) { report_type_ = report_type; }
  int32_t report_type() const { return report_type_; }
  bool first_media_flag(Track track) const { return first_media_flags_[track]; }
  void set_first_media_flag(Track track, bool value) { first_media_flags_[track] = value; }

  // Merge or set the report's own fields; negative keys are refused.
  void AttachReport(const StatsEventMap& fields);
  void InsertReport(int32_t key, const std::string& value);
  // Empties the report map of every copy.
  void ReleaseReport();
  // The same for the fields attached to the pending report.
  void AttachExtra(const StatsEventMap& fields);
  void InsertExtra(int32_t key, const std::string& value);
  void ClearExtra();

  std::shared_ptr<StatsEventMap> report() const { return report_; }
  std::shared_ptr<StatsEventMap> attached() const { return attached_; }

 private:
  int64_t start_time_ns_;
  bool first_media_flags_[kTrackCount] = {true, true, true, true, true};
  int32_t report_type_ = 0;
  std::string invoke_id_;
  std::shared_ptr<StatsEventMap> report_;
  std::shared_ptr<StatsEventMap> attached_;
};

// Whole milliseconds from start_ns to now_ns (monotonic nanoseconds) as
// text; "0" when now_ns is not later.
std::string ElapsedMsSince(int64_t start_ns, int64_t now_ns);

#endif  // UA_API_STATS_IMPL_STATS_DATA_H_
