#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RECEIVER_INTERFACES_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RECEIVER_INTERFACES_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/source/rtp_received_header.h"

namespace webrtc {

// Where an RTP receiver hands each payload: the voice channel or the video
// receive stream.
class RtpPayloadSink {
 public:
  // `payload` is null (and `length` 0) for a packet without payload data.
  // 0 on success.
  virtual int32_t OnReceivedPayloadData(const uint8_t* payload, size_t length,
                                        const RtpReceivedHeader& header) = 0;

 protected:
  virtual ~RtpPayloadSink() = default;
};

// What an RTP receiver tells its owner about the remote stream.
class RtpReceiverFeedback {
 public:
  // 0 when the decoder for the payload type is ready, else -1.
  virtual int32_t OnInitializeDecoder(int8_t payload_type, const char* payload_name,
                                      int frequency, size_t channels, int rate) = 0;
  virtual void OnIncomingSSRCChanged(uint32_t ssrc) = 0;
  virtual void OnIncomingCSRCChanged(uint32_t csrc, bool added) = 0;

 protected:
  virtual ~RtpReceiverFeedback() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RECEIVER_INTERFACES_H_
