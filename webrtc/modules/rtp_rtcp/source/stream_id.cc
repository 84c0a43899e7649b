/*
 * Keeps an id in a fixed buffer that has a terminating zero only when shorter than kMaxSize, hence
 * the length-bounded string calls.
 */
#include "webrtc/modules/rtp_rtcp/include/stream_id.h"

#include <string.h>

#include "webrtc/rtc_base/checks.h"

namespace webrtc {

void StreamId::Set(const char* data, size_t size) {
  RTC_CHECK_LE(size, kMaxSize);
  memcpy(value_, data, size);
  if (size < kMaxSize) value_[size] = 0;
}

size_t StreamId::size() const { return strnlen(value_, kMaxSize); }

bool StreamId::operator==(const StreamId& other) const {
  return strncmp(value_, other.value_, kMaxSize) == 0;
}

}  // namespace webrtc
