#include "ua/signal/quorix/quorix_signal_config.h"

#include <atomic>

namespace {

// True until a configuration is built with its flag clear. Atomic so the HTTP
// sessions' looper threads may read it while a configuration is built.
std::atomic<bool> g_use_quarter_timer{true};

}  // namespace

QuorixSignalConfig::QuorixSignalConfig(bool long_schedules)
    : dnsCacheDurationMs(3600000),
      connectTimeoutsMs(long_schedules
                            ? std::vector<int64_t>{5000, 10000, 15000}
                            : std::vector<int64_t>{1000, 2000, 4000, 8000}),
      responseTimeoutsMs(long_schedules
                             ? std::vector<int64_t>{8000, 16000, 32000, 64000}
                             : std::vector<int64_t>{2000, 4000, 8000, 16000}),
      defaultTimeoutMs(10000) {
  g_use_quarter_timer.store(long_schedules);
}

bool QuorixSignalConfig::UseQuarterTimer() {
  return g_use_quarter_timer.load();
}

int64_t QuorixSignalConfig::ResponseTimeoutMs(size_t attempt) const {
  return attempt < responseTimeoutsMs.size() ? responseTimeoutsMs[attempt]
                                             : kResponseTimeoutBeyondScheduleMs;
}
