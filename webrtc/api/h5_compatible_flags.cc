/*
 * Holds two independent process-wide switches, both off at the start, with logging around their
 * use.
 */
#include "webrtc/api/h5_compatible_flags.h"

#include <atomic>

#include "webrtc/rtc_base/logging.h"

namespace {

std::atomic<bool> _h5_compatible_flag{false};
std::atomic<bool> _async_fec_decode_flag{false};

}  // namespace

void SetH5CompatibleFlag(bool enabled) {
  // Swapping in one step makes the logged old value the one this call replaced, even with
  // concurrent setters.
  const bool old = _h5_compatible_flag.exchange(enabled);
  RTC_LOG(LS_INFO) << "set _h5_compatible_flag :" << enabled << " old flag:" << old;
}

bool GetH5CompatibleFlag() {
  // One load, so the logged and returned values agree.
  const bool enabled = _h5_compatible_flag;
  RTC_LOG(LS_VERBOSE) << "check _h5_compatible_flag :" << enabled;
  return enabled;
}

void SetAsyncFecDecodeFlag(bool enabled) { _async_fec_decode_flag = enabled; }

bool GetAsyncFecDecodeFlag() {
  const bool enabled = _async_fec_decode_flag;
  RTC_LOG(LS_VERBOSE) << "check _async_fec_decode_flag :" << enabled;
  return enabled;
}
