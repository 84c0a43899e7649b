#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_FLEXFEC_HEADER_READER_WRITER_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_FLEXFEC_HEADER_READER_WRITER_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/source/forward_error_correction.h"

namespace webrtc {

// Reads the FlexFEC (draft 03) header of one protected SSRC with a flexible
// mask, whose K bits end it after 15, 46 or 109 mask bits.
class FlexfecHeaderParser : public FecHeaderParser {
 public:
  FlexfecHeaderParser();
  ~FlexfecHeaderParser() override {}

  // Rewrites the mask in place without its K bits (bit i protects base + i)
  // and fills the header fields; false (logged) for a truncated or
  // malformed header, the R or F bit, or more than one SSRC.
  bool ReadFecHeader(ForwardErrorCorrection::ReceivedFecPacket* fec_packet) const override;
};

// Writes that header; only mask bits 0-47 are ever produced.
class FlexfecHeaderBuilder : public FecHeaderBuilder {
 public:
  FlexfecHeaderBuilder();
  ~FlexfecHeaderBuilder() override {}

  // 2, 6 or 14: the packed mask size that holds the set bits of `packet_mask`.
  size_t MinPacketMaskSize(const uint8_t* packet_mask, size_t packet_mask_size) const override;
  // 20, 24 or 32 for a packed mask of 2, 6 or 14 bytes.
  size_t FecHeaderSize(size_t packet_mask_size) const override;
  void FinalizeFecHeader(uint32_t media_ssrc, uint16_t seq_num_base, const uint8_t* packet_mask,
                         size_t packet_mask_size,
                         ForwardErrorCorrection::Packet* fec_packet) const override;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_FLEXFEC_HEADER_READER_WRITER_H_
