#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RECEIVER_VIDEO_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RECEIVER_VIDEO_H_

#include <functional>
#include <memory>

#include "webrtc/modules/rtp_rtcp/source/rtp_format.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_strategy.h"

namespace webrtc {

// The video half of an RTP receiver: depacketizes each payload for its
// codec and adds what the header extensions say about the frame.
class RTPReceiverVideo : public RTPReceiverStrategy {
 public:
  using DepacketizerFactory = std::function<std::unique_ptr<RtpDepacketizer>(RtpVideoCodecTypes)>;

  // An empty factory means RtpDepacketizer::Create.
  RTPReceiverVideo(RtpPayloadSink* sink, DepacketizerFactory depacketizer_factory);

  int32_t ParseRtpPacket(RtpReceivedHeader* rtp_header, const PayloadUnion& specific,
                         bool is_red, const uint8_t* payload, size_t payload_length,
                         int64_t timestamp_ms) override;
  // Video decoders are set up by the video receive stream.
  int32_t InvokeOnInitializeDecoder(RtpReceiverFeedback* /*feedback*/, int8_t /*payload_type*/,
                                    const char* /*payload_name*/,
                                    const PayloadUnion& /*specific*/) const override {
    return 0;
  }

 private:
  const DepacketizerFactory depacketizer_factory_;
  bool first_packet_received_ RTC_GUARDED_BY(crit_sect_) = false;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RECEIVER_VIDEO_H_
