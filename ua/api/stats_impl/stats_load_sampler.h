#ifndef UA_API_STATS_IMPL_STATS_LOAD_SAMPLER_H_
#define UA_API_STATS_IMPL_STATS_LOAD_SAMPLER_H_

#include <stdint.h>

#include <functional>
#include <string>

#include "ua/api/stats_impl/stats_samples.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// The process load that the connection series carry: the listener's load
// report, asked at most once every 2000 ms of the wall clock. Its own lock
// guards only the texts and the time; the callable runs outside it, so the
// report object never calls the listener under its operation lock.
class StatsLoadSampler {
 public:
  // `wall_clock_ms` gives the wall clock in milliseconds.
  explicit StatsLoadSampler(std::function<int64_t()> wall_clock_ms);

  // The callable that returns the listener's load report (JSON text).
  void SetReportCallback(const std::function<std::string()>& load_report);
  // Refreshes the figures when 2000 ms have passed since the last refresh:
  // "cpu_usage", "mem_usage" and "system_cpu_usage" of the report replace
  // theirs; absent members, an empty or unreadable report keep them.
  void Sample();
  // The latest figures (empty until the first good report).
  LoadFigures Latest();

 private:
  const std::function<int64_t()> wall_clock_ms_;
  rtc::Mutex mutex_;
  std::function<std::string()> load_report_ RTC_GUARDED_BY(mutex_);
  LoadFigures latest_ RTC_GUARDED_BY(mutex_);
  int64_t last_sample_ms_ RTC_GUARDED_BY(mutex_) = 0;
};

#endif  // UA_API_STATS_IMPL_STATS_LOAD_SAMPLER_H_
