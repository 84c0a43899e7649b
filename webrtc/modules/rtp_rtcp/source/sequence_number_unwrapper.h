#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_SEQUENCE_NUMBER_UNWRAPPER_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_SEQUENCE_NUMBER_UNWRAPPER_H_

#include <stdint.h>

namespace webrtc {

// Extends 16-bit sequence numbers to 64 bits, each taken as the nearest
// number to the one before (the first one as it is).
class SequenceNumberUnwrapper {
 public:
  int64_t Unwrap(uint16_t sequence_number) {
    if (!has_last_) {
      has_last_ = true;
      last_ = sequence_number;
      return last_;
    }
    const uint16_t last_low = static_cast<uint16_t>(last_);
    int64_t delta = static_cast<uint16_t>(sequence_number - last_low);
    if (delta >= 0x8000) delta -= 0x10000;
    last_ += delta;
    return last_;
  }

 private:
  bool has_last_ = false;
  int64_t last_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_SEQUENCE_NUMBER_UNWRAPPER_H_
