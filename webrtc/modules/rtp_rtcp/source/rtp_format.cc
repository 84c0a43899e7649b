#include "webrtc/modules/rtp_rtcp/source/rtp_format.h"

#include "webrtc/modules/rtp_rtcp/source/rtp_format_h264.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format_video_generic.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format_vp8.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format_vp9.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {

std::unique_ptr<RtpPacketizer> RtpPacketizer::Create(RtpVideoCodecTypes type, size_t max_payload_len,
                                                     size_t last_packet_reduction_len,
                                                     const RTPVideoHeader* rtp_type_header,
                                                     ReceivedFrameType frame_type) {
  switch (type) {
    case kRtpVideoGeneric:
      return std::make_unique<RtpPacketizerGeneric>(frame_type, max_payload_len, last_packet_reduction_len);
    case kRtpVideoVp8:
      RTC_CHECK(rtp_type_header);
      return std::make_unique<RtpPacketizerVp8>(rtp_type_header->vp8, max_payload_len, last_packet_reduction_len);
    case kRtpVideoVp9:
      RTC_CHECK(rtp_type_header);
      return std::make_unique<RtpPacketizerVp9>(rtp_type_header->vp9, max_payload_len, last_packet_reduction_len);
    case kRtpVideoH264:
      RTC_CHECK(rtp_type_header);
      return std::make_unique<RtpPacketizerH264>(max_payload_len, last_packet_reduction_len,
                                                 rtp_type_header->h264.packetization_mode);
    case kRtpVideoNone:
      break;
  }
  return nullptr;
}

std::unique_ptr<RtpDepacketizer> RtpDepacketizer::Create(RtpVideoCodecTypes type) {
  switch (type) {
    case kRtpVideoGeneric:
      return std::make_unique<RtpDepacketizerGeneric>();
    case kRtpVideoVp8:
      return std::make_unique<RtpDepacketizerVp8>();
    case kRtpVideoVp9:
      return std::make_unique<RtpDepacketizerVp9>();
    case kRtpVideoH264:
      return std::make_unique<RtpDepacketizerH264>();
    case kRtpVideoNone:
      break;
  }
  return nullptr;
}

ProtectionType LayeredProtectionType(uint8_t temporal_idx) {
  return temporal_idx == 0 || temporal_idx == kNoTemporalIdx ? kProtectedPacket : kUnprotectedPacket;
}

StorageType LayeredStorageType(uint8_t temporal_idx, uint32_t retransmission_settings) {
  if (temporal_idx == 0 && !(retransmission_settings & kRetransmitBaseLayer)) return kDontRetransmit;
  if (temporal_idx != 0 && temporal_idx != kNoTemporalIdx &&
      !(retransmission_settings & kRetransmitHigherLayers)) {
    return kDontRetransmit;
  }
  return kAllowRetransmission;
}

}  // namespace webrtc
