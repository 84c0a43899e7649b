#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

int64_t RealNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void RealSleepMs(int64_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

const log_producer_clock kRealClock = {RealNowMs, RealSleepMs};
std::atomic<const log_producer_clock*> g_clock{&kRealClock};

}  // namespace

int64_t log_producer_now_ms() { return g_clock.load()->now_ms(); }

int64_t log_producer_now_sec() { return log_producer_now_ms() / 1000; }

void log_producer_sleep_ms(int64_t ms) { g_clock.load()->sleep_ms(ms); }

void log_producer_set_clock(const log_producer_clock* clock) {
  g_clock.store(clock ? clock : &kRealClock);
}
