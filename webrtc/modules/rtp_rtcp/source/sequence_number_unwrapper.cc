#include "webrtc/modules/rtp_rtcp/source/sequence_number_unwrapper.h"

namespace webrtc {
namespace {

// Newer in 16-bit wrap-around order; exactly half a wrap away counts as newer
// when numerically greater.
bool IsNewer(uint16_t value, uint16_t previous) {
  const uint16_t forward = static_cast<uint16_t>(value - previous);
  if (forward == 0x8000) return value > previous;
  return forward != 0 && forward < 0x8000;
}

}  // namespace

int64_t SequenceNumberUnwrapper::Unwrap(uint16_t value) {
  if (!has_last_) {
    has_last_ = true;
    last_ = value;
    return last_;
  }
  const uint16_t last_wrapped = static_cast<uint16_t>(last_);
  int64_t delta = static_cast<int64_t>(value) - last_wrapped;
  if (IsNewer(value, last_wrapped)) {
    if (delta < 0) delta += 0x10000;
  } else if (delta > 0 && last_ + delta - 0x10000 >= 0) {
    delta -= 0x10000;
  }
  last_ += delta;
  return last_;
}

}  // namespace webrtc
