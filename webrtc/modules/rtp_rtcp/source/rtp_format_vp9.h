#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_FORMAT_VP9_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_FORMAT_VP9_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <string>

#include "webrtc/modules/rtp_rtcp/source/rtp_format.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_payload_splitter.h"

namespace webrtc {

// VP9 payloads: the payload descriptor (I, P, L, F, B, E, V with picture id,
// layer indices, flexible-mode reference indices and, in the first packet,
// the scalability structure) before each share of one layer frame.
class RtpPacketizerVp9 : public RtpPacketizer {
 public:
  RtpPacketizerVp9(const RTPVideoHeaderVP9& hdr, size_t max_payload_length,
                   size_t last_packet_reduction_len);

  // No packets, with an error line, when the descriptor and one byte do
  // not fit.
  size_t SetPayloadData(const uint8_t* payload, size_t payload_size,
                        const RTPFragmentationHeader* fragmentation) override;
  bool NextPacket(rtp::Packet* packet) override;
  ProtectionType GetProtectionType() override;
  StorageType GetStorageType(uint32_t retransmission_settings) override;
  std::string ToString() override { return "RtpPacketizerVp9"; }

 private:
  // False, with the line of the field that failed, when the descriptor
  // cannot be written into its `length` bytes.
  bool WriteDescriptor(bool layer_begin, bool layer_end, uint8_t* out, size_t length) const;

  const RTPVideoHeaderVP9 hdr_;
  const size_t max_payload_length_;
  const size_t last_packet_reduction_len_;
  const uint8_t* payload_ = nullptr;
  size_t payload_left_ = 0;
  bool first_packet_ = true;
  std::optional<PayloadSplitter> splitter_;
};

class RtpDepacketizerVp9 : public RtpDepacketizer {
 public:
  bool Parse(ParsedPayload* parsed_payload, const uint8_t* payload, size_t payload_length) override;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_FORMAT_VP9_H_
