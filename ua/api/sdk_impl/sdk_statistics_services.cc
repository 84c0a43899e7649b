#include "ua/api/sdk_impl/sdk_statistics_services.h"

#include <atomic>

#include "ua/api/sdk_impl/modules/sdk_log.h"

namespace {

rtc::Mutex factory_mutex;
std::function<SdkStatistics()> statistics_factory RTC_GUARDED_BY(factory_mutex);

// Logs once per operation that the statistics stack is missing.
void NotAvailableYet(std::atomic<bool>* logged, const char* operation) {
  if (!logged->exchange(true)) {
    SDK_LOG_CLASS(LS_WARNING, "Statistics") << operation << "---not available yet: no statistics stack in this build";
  }
}

std::atomic<bool> convert_logged{false};
std::atomic<bool> cache_logged{false};

}  // namespace

CollectedStats LegacyStatsCollector::Convert(const std::string&, const std::string&,
                                             const std::vector<CollectedStatsReport>&) {
  NotAvailableYet(&convert_logged, "LegacyStatsCollector::Convert");
  return CollectedStats();
}

void StatsCache::UpdateLocalVideo(const std::string&, const Report&) {
  NotAvailableYet(&cache_logged, "StatsCache");
}
void StatsCache::UpdateRemoteVideo(const std::string&, const Report&) {
  NotAvailableYet(&cache_logged, "StatsCache");
}
void StatsCache::UpdateRemoteAudio(const std::string&, const Report&) {
  NotAvailableYet(&cache_logged, "StatsCache");
}
std::vector<std::string> StatsCache::LocalVideoKeys() { return {}; }
std::vector<std::string> StatsCache::RemoteVideoKeys() { return {}; }
std::vector<std::string> StatsCache::RemoteAudioKeys() { return {}; }
LocalVideoState StatsCache::GetLocalVideo(const std::string&) { return LocalVideoState(); }
RemoteVideoStats StatsCache::GetRemoteVideo(const std::string&) { return RemoteVideoStats(); }
RemoteAudioStats StatsCache::GetRemoteAudio(const std::string&) { return RemoteAudioStats(); }
void StatsCache::RemoveRemoteVideo(const std::string&) {}
void StatsCache::RemoveRemoteAudio(const std::string&) {}
void StatsCache::Clear() {}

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
  if (!made.collector) made.collector = std::make_shared<LegacyStatsCollector>();
  if (!made.cache) made.cache = std::make_shared<StatsCache>();
  if (!made.report) made.report = std::make_shared<StatsReport>();
  return made;
}

