#ifndef WEBRTC_RTC_BASE_SEQUENCE_NUMBER_ORDER_H_
#define WEBRTC_RTC_BASE_SEQUENCE_NUMBER_ORDER_H_

#include <stdint.h>

namespace webrtc {

// Whether `value` comes after `prev_value` in RFC 1982 order on 16 bits; a
// distance of exactly 0x8000 is newer when `value` is the larger number.
inline bool IsNewerSequenceNumber(uint16_t value, uint16_t prev_value) {
  const uint16_t distance = static_cast<uint16_t>(value - prev_value);
  if (distance == 0x8000) return value > prev_value;
  return value != prev_value && distance < 0x8000;
}

// Whether `value` equals `prev_value` or comes after it.
inline bool IsNewerOrEqualSequenceNumber(uint16_t value, uint16_t prev_value) {
  return value == prev_value || IsNewerSequenceNumber(value, prev_value);
}

// Orders 16-bit sequence numbers oldest first, for ordered sets and maps.
struct OlderSequenceNumberFirst {
  bool operator()(uint16_t a, uint16_t b) const { return IsNewerSequenceNumber(b, a); }
};

// The same order on 32-bit RTP timestamps; a distance of exactly 0x80000000
// is newer when `timestamp` is the larger number.
inline bool IsNewerTimestamp(uint32_t timestamp, uint32_t prev_timestamp) {
  const uint32_t distance = timestamp - prev_timestamp;
  if (distance == 0x80000000u) return timestamp > prev_timestamp;
  return timestamp != prev_timestamp && distance < 0x80000000u;
}

}  // namespace webrtc

#endif  // WEBRTC_RTC_BASE_SEQUENCE_NUMBER_ORDER_H_
