#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_PAYLOAD_DEPACKETIZER_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_PAYLOAD_DEPACKETIZER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/modules/rtp_rtcp/source/rtp_payload.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_received_header.h"

namespace webrtc {

// Takes one video RTP payload apart for its codec.
class PayloadDepacketizer {
 public:
  struct ParsedPayload {
    const uint8_t* payload = nullptr;
    size_t payload_length = 0;
    ReceivedFrameType frame_type = ReceivedFrameType::kVideoFrameDelta;
    RtpVideoHeader video_header;
  };

  // The depacketizer of `kind`; none when the kind has none. No codec's
  // depacketizer is built yet: every kind gives none with a line.
  static std::unique_ptr<PayloadDepacketizer> Create(RtpVideoCodecTypes kind);

  virtual ~PayloadDepacketizer() = default;
  // False for a payload the codec cannot read.
  virtual bool Parse(ParsedPayload* parsed, const uint8_t* payload, size_t length) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_PAYLOAD_DEPACKETIZER_H_
