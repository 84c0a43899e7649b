#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_SEQUENCE_NUMBER_UNWRAPPER_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_SEQUENCE_NUMBER_UNWRAPPER_H_

#include <stdint.h>

namespace webrtc {

// Unwraps 16-bit sequence numbers to 64 bits; the first value is taken as it
// is, and a number older than the last never unwraps below 0.
class SequenceNumberUnwrapper {
 public:
  // The unwrapped `value`, which becomes the new reference.
  int64_t Unwrap(uint16_t value);

 private:
  bool has_last_ = false;
  int64_t last_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_SEQUENCE_NUMBER_UNWRAPPER_H_
