#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTP_STATE_RECORD_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTP_STATE_RECORD_H_

#include <stdint.h>

namespace webrtc {

// The saved RTP state of one SSRC, so that a recreated stream continues
// where the old one stopped.
struct RtpStateRecord {
  uint16_t sequence_number = 0;
  uint32_t start_timestamp = 0;
  uint32_t timestamp = 0;
  int64_t capture_time_ms = -1;
  int64_t last_timestamp_time_ms = -1;
  bool media_has_been_sent = false;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTP_STATE_RECORD_H_
