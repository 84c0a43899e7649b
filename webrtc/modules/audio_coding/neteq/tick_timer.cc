/*
 * Constructs the tick counter and aborts on a tick length of zero or less, because
 * Stopwatch::ElapsedMs divides by it.
 */
#include "webrtc/modules/audio_coding/neteq/tick_timer.h"

#include "webrtc/rtc_base/checks.h"

namespace webrtc {

TickTimer::TickTimer(int ms_per_tick) : ms_per_tick_(ms_per_tick) {
  RTC_CHECK_GT(ms_per_tick_, 0);
}

}  // namespace webrtc
