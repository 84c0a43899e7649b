#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_FORMAT_VP8_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_FORMAT_VP8_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <string>

#include "webrtc/modules/rtp_rtcp/source/rtp_format.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_payload_splitter.h"

namespace webrtc {

// VP8 payloads: the payload descriptor (X, N, S, PartID and the optional
// picture id, TL0PICIDX, TID/Y and KEYIDX) before each share of the frame.
// The frame is spread evenly; partition boundaries are not kept.
class RtpPacketizerVp8 : public RtpPacketizer {
 public:
  RtpPacketizerVp8(const RTPVideoHeaderVP8& hdr_info, size_t max_payload_len,
                   size_t last_packet_reduction_len);

  // 0 when the descriptor and one byte do not fit.
  size_t SetPayloadData(const uint8_t* payload, size_t payload_size,
                        const RTPFragmentationHeader* fragmentation) override;
  bool NextPacket(rtp::Packet* packet) override;
  ProtectionType GetProtectionType() override;
  StorageType GetStorageType(uint32_t retransmission_settings) override;
  std::string ToString() override { return "RtpPacketizerVp8"; }

 private:
  size_t ExtensionLength() const;
  // The descriptor for a packet; its length.
  size_t WriteDescriptor(bool first_packet, uint8_t* out) const;

  const RTPVideoHeaderVP8 hdr_info_;
  const size_t max_payload_len_;
  const size_t last_packet_reduction_len_;
  const uint8_t* payload_ = nullptr;
  size_t payload_left_ = 0;
  bool first_packet_ = true;
  std::optional<PayloadSplitter> splitter_;
};

class RtpDepacketizerVp8 : public RtpDepacketizer {
 public:
  bool Parse(ParsedPayload* parsed_payload, const uint8_t* payload, size_t payload_length) override;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_FORMAT_VP8_H_
