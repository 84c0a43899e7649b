#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_SEQUENCE_NUMBER_ORDER_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_SEQUENCE_NUMBER_ORDER_H_

#include <stdint.h>

namespace webrtc {

// Whether `sequence_number` follows `prev_sequence_number` in 16-bit
// wrap-around order; exactly half a wrap apart, the larger one is newer.
inline bool IsNewerSequenceNumber(uint16_t sequence_number, uint16_t prev_sequence_number) {
  uint16_t distance = static_cast<uint16_t>(sequence_number - prev_sequence_number);
  if (distance == 0x8000)
    return sequence_number > prev_sequence_number;
  return distance != 0 && distance < 0x8000;
}

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_SEQUENCE_NUMBER_ORDER_H_
