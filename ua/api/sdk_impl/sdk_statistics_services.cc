#include "ua/api/sdk_impl/sdk_statistics_services.h"

#include <atomic>

#include "webrtc/rtc_base/logging.h"

namespace {

rtc::Mutex factory_mutex;
std::function<SdkStatistics()> statistics_factory RTC_GUARDED_BY(factory_mutex);

}  // namespace

void SetSdkStatisticsFactory(std::function<SdkStatistics()> factory) {
  rtc::MutexLock hold(&factory_mutex);
  statistics_factory = std::move(factory);
}

SdkStatistics MakeSdkStatistics() {
  std::function<SdkStatistics()> factory;
  {
    rtc::MutexLock hold(&factory_mutex);
    factory = statistics_factory;
  }
  SdkStatistics made = factory ? factory() : SdkStatistics();
  if (!made.report) made.report = std::make_shared<StatsReport>();
  if (!made.collector) made.collector = std::make_shared<LegacyStatsCollector>(made.report.get());
  if (!made.cache) made.cache = std::make_shared<StatsCache>();
  return made;
}

