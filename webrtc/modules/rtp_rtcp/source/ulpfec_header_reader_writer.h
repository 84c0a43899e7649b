#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_ULPFEC_HEADER_READER_WRITER_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_ULPFEC_HEADER_READER_WRITER_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/source/forward_error_correction.h"

namespace webrtc {

// Reads the RFC 5109 FEC header with one level-0 ULP header of a received
// ULPFEC packet (taken out of RED).
class UlpfecHeaderParser : public FecHeaderParser {
 public:
  UlpfecHeaderParser();
  ~UlpfecHeaderParser() override {}

  // Fills the header fields and moves the length recovery (bytes 8-9) over
  // bytes 2-3, where the recovery code reads it. Always true: a packet
  // shorter than its header reads the zeroed rest of its buffer, and the
  // rebuild that would need it drops it with its line.
  bool ReadFecHeader(ForwardErrorCorrection::ReceivedFecPacket* fec_packet) const override;
};

// Writes that header into an FEC packet the ULPFEC encoder produced.
class UlpfecHeaderBuilder : public FecHeaderBuilder {
 public:
  static constexpr size_t kShortHeaderSize = 14;
  static constexpr size_t kLongHeaderSize = 18;
  static constexpr size_t kLongMaskSize = 6;

  UlpfecHeaderBuilder();
  ~UlpfecHeaderBuilder() override {}

  // Masks are never shortened.
  size_t MinPacketMaskSize(const uint8_t* packet_mask, size_t packet_mask_size) const override;
  // 14 for a mask of up to 2 bytes, else 18.
  size_t FecHeaderSize(size_t packet_mask_size) const override;
  // Sets the L bit for a 6-byte mask (E cleared), brings the length
  // recovery back to bytes 8-9, writes the base, the protection length and
  // the mask. The SSRC is not written. A packet shorter than its header is
  // left unchanged.
  void FinalizeFecHeader(uint32_t media_ssrc, uint16_t seq_num_base, const uint8_t* packet_mask,
                         size_t packet_mask_size,
                         ForwardErrorCorrection::Packet* fec_packet) const override;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_ULPFEC_HEADER_READER_WRITER_H_
