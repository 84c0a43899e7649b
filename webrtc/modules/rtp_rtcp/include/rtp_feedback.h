#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTP_FEEDBACK_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTP_FEEDBACK_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// What an RTP receiver tells its owner about the incoming stream.
class RtpFeedback {
 public:
  virtual ~RtpFeedback() = default;

  // A payload type was first seen; 0 when its decoder is ready.
  virtual int32_t OnInitializeDecoder(int8_t payload_type, const char* payload_name,
                                      int frequency, size_t channels, uint32_t rate) = 0;
  virtual void OnIncomingSSRCChanged(uint32_t ssrc) = 0;
  virtual void OnIncomingCSRCChanged(uint32_t csrc, bool added) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTP_FEEDBACK_H_
