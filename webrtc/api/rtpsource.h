#ifndef WEBRTC_API_RTPSOURCE_H_
#define WEBRTC_API_RTPSOURCE_H_

#include <stdint.h>

namespace webrtc {

// A contributing or synchronisation source of received media.
struct RtpSource {
  uint32_t source_id = 0;
  int64_t timestamp_ms = 0;
  bool is_csrc = false;
};

}  // namespace webrtc

#endif  // WEBRTC_API_RTPSOURCE_H_
