#ifndef UA_SIGNAL_QUORIX_QUORIX_SIGNAL_CONFIG_H_
#define UA_SIGNAL_QUORIX_QUORIX_SIGNAL_CONFIG_H_

#include <cstddef>
#include <cstdint>
#include <vector>

// The timing of the signalling sessions. With the flag set (as the signal
// client builds it): connect 5000, 10000, 15000 ms and response 8000, 16000,
// 32000, 64000 ms; with it clear: 1000, 2000, 4000, 8000 ms and 2000, 4000,
// 8000, 16000 ms. Building one also sets the process-wide quarter-timer
// switch to its flag: the last configuration built decides.
class QuorixSignalConfig {
 public:
  // A response attempt beyond the schedule waits this long.
  static constexpr int64_t kResponseTimeoutBeyondScheduleMs = 10000;

  explicit QuorixSignalConfig(bool long_schedules);
  QuorixSignalConfig(const QuorixSignalConfig&) = default;
  QuorixSignalConfig& operator=(const QuorixSignalConfig&) = default;

  // The process-wide switch: true until a configuration is built with its
  // flag clear. HTTP client transactions arm their retransmission timer after
  // a quarter of the response time-out while it is on.
  static bool UseQuarterTimer();

  // The response time-out of attempt `attempt` (from 0); 10000 ms beyond the
  // end of the schedule.
  int64_t ResponseTimeoutMs(size_t attempt) const;

  int64_t dnsCacheDurationMs;
  std::vector<int64_t> connectTimeoutsMs;
  std::vector<int64_t> responseTimeoutsMs;
  int64_t defaultTimeoutMs;  // Each long-poll request.
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_SIGNAL_CONFIG_H_
