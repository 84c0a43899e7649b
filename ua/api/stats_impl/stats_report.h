#ifndef UA_API_STATS_IMPL_STATS_REPORT_H_
#define UA_API_STATS_IMPL_STATS_REPORT_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "ua/base/video_device_event.h"

// The SDK core's statistics object: turns diagnostic reports into log events
// for the log service. Every operation is safe from any thread. The events and
// their transport come with the statistics module; until then this object
// drops each report with a log line saying so, and a test installs a factory
// whose reports it can read.
class StatsReport {
 public:
  StatsReport() = default;
  StatsReport(const StatsReport&) = delete;
  StatsReport& operator=(const StatsReport&) = delete;
  virtual ~StatsReport() = default;

  // Shared report keys 8 (trace id) and 9 (network access type).
  virtual void SetTraceId(const std::string& trace_id);
  virtual void SetNetworkAccessType(const std::string& access_type);
  // Event 70030.
  virtual void ReportErrorInfo(const std::string& app_id, const std::string& session_id,
                               const std::string& user_id, const std::string& channel_id,
                               const std::string& error, int error_type, int64_t time);
  // Event 70017.
  virtual void ReportLogFileError(const std::string& session_id, int error_type,
                                  const std::string& message);
  virtual void CollectVideoDeviceMsg(const VideoDeviceEvent& event);
  virtual void CollectLiveSubscribeResult(int result, int64_t cost_ms);
};

// Makes the statistics object of a new SDK core.
using StatsReportFactory = std::unique_ptr<StatsReport> (*)();
// Null (the start value) makes the plain StatsReport above.
void SetStatsReportFactory(StatsReportFactory factory);
std::unique_ptr<StatsReport> CreateStatsReport();

#endif  // UA_API_STATS_IMPL_STATS_REPORT_H_
