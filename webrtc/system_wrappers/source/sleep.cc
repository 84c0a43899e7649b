/*
 * Blocks the calling thread with nanosleep, split into two fields because tv_nsec must stay below
 * one second: 1500 ms becomes 1 s and 500000000 ns.
 */
#include "webrtc/system_wrappers/include/sleep.h"

#include <time.h>

namespace webrtc {

void SleepMs(int msecs) {
  struct timespec duration;
  duration.tv_sec = msecs / 1000;
  duration.tv_nsec = (msecs % 1000) * 1000000L;
  nanosleep(&duration, nullptr);
}

}  // namespace webrtc
