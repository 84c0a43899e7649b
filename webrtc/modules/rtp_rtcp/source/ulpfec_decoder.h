#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_ULPFEC_DECODER_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_ULPFEC_DECODER_H_

#include <stddef.h>
#include <stdint.h>

#include <list>
#include <memory>

#include "webrtc/modules/rtp_rtcp/source/rsfec_packet.h"

namespace webrtc {

// A packet taken out of RED for the ULPFEC decoder.
struct UlpfecReceivedPacket {
  uint32_t ssrc = 0;
  uint16_t sequence_number = 0;
  bool is_fec = false;
  size_t length = 0;
  uint8_t data[IP_PACKET_SIZE] = {};
};

// A media packet the decoder holds: received, or rebuilt from FEC.
struct UlpfecRecoveredPacket {
  bool returned = false;  // Already handed to the stream.
  uint16_t sequence_number = 0;
  size_t length = 0;
  uint8_t data[IP_PACKET_SIZE] = {};
};

using UlpfecReceivedPacketList = std::list<std::unique_ptr<UlpfecReceivedPacket>>;
using UlpfecRecoveredPacketList = std::list<std::unique_ptr<UlpfecRecoveredPacket>>;

// The XOR FEC (RFC 5109) decoder of one protected SSRC.
class UlpfecDecoder {
 public:
  // The XOR code's ULPFEC decoder for the media SSRC `ssrc`.
  static std::unique_ptr<UlpfecDecoder> Create(uint32_t ssrc);

  virtual ~UlpfecDecoder() = default;
  // Consumes `received`; media packets it keeps join `recovered` marked as
  // returned, rebuilt ones unmarked. 0 on success.
  virtual int DecodeFec(UlpfecReceivedPacketList* received,
                        UlpfecRecoveredPacketList* recovered) = 0;
  // Forgets everything, `recovered` included.
  virtual void ResetState(UlpfecRecoveredPacketList* recovered) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_ULPFEC_DECODER_H_
