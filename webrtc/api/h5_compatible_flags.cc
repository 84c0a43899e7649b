#include "webrtc/api/h5_compatible_flags.h"

#include <atomic>

#include "webrtc/rtc_base/logging.h"

namespace {

std::atomic<bool> _h5_compatible_flag{false};
std::atomic<bool> _async_fec_decode_flag{false};

}  // namespace

void SetH5CompatibleFlag(bool enabled) {
  const bool old = _h5_compatible_flag.exchange(enabled);
  RTC_LOG(LS_INFO) << "set _h5_compatible_flag :" << enabled << " old flag:" << old;
}

bool GetH5CompatibleFlag() { return _h5_compatible_flag; }

void SetAsyncFecDecodeFlag(bool enabled) { _async_fec_decode_flag = enabled; }

bool GetAsyncFecDecodeFlag() { return _async_fec_decode_flag; }
