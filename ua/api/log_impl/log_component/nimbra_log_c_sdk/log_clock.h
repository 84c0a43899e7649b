#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_CLOCK_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_CLOCK_H_

#include <stdint.h>

// The wall clock and the sleep of the log-producer client, in one place so
// that tests can run the retry schedule and the package time-outs in
// simulated time. Defaults: the system's real-time clock and a real sleep.
struct log_producer_clock {
  int64_t (*now_ms)();           // milliseconds since 1970
  void (*sleep_ms)(int64_t ms);  // returns after `ms` have passed
};

int64_t log_producer_now_ms();
// Whole seconds since 1970.
int64_t log_producer_now_sec();
void log_producer_sleep_ms(int64_t ms);
// Installs `clock` (null: the real one) for the whole process; set before
// the first producer is made and kept until the last is gone.
void log_producer_set_clock(const log_producer_clock* clock);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_CLOCK_H_
