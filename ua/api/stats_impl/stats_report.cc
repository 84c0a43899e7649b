#include "ua/api/stats_impl/stats_report.h"

#include <atomic>

#include "webrtc/rtc_base/logging.h"

namespace {

std::atomic<StatsReportFactory> g_factory{nullptr};

void Dropped(const char* report) {
  RTC_LOG_TAG(LS_INFO, "PAAS_KIVSDK", "StatsReport")
      << report << " not available yet: no statistics transport, the report is dropped";
}

}  // namespace

void StatsReport::SetTraceId(const std::string&) { Dropped("SetTraceId"); }

void StatsReport::SetNetworkAccessType(const std::string&) { Dropped("SetNetworkAccessType"); }

void StatsReport::ReportErrorInfo(const std::string&, const std::string&, const std::string&,
                                  const std::string&, const std::string&, int, int64_t) {
  Dropped("ReportErrorInfo");
}

void StatsReport::ReportLogFileError(const std::string&, int, const std::string&) {
  Dropped("ReportLogFileError");
}

void StatsReport::CollectVideoDeviceMsg(const VideoDeviceEvent&) {
  Dropped("CollectVideoDeviceMsg");
}

void StatsReport::CollectLiveSubscribeResult(int, int64_t) {
  Dropped("CollectLiveSubscribeResult");
}

void SetStatsReportFactory(StatsReportFactory factory) { g_factory = factory; }

std::unique_ptr<StatsReport> CreateStatsReport() {
  StatsReportFactory factory = g_factory.load();
  return factory ? factory() : std::unique_ptr<StatsReport>(new StatsReport());
}
