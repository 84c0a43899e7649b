#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RECEIVED_FEC_PACKET_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RECEIVED_FEC_PACKET_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace webrtc {

// A received ULPFEC packet (taken out of RED) and what its header says.
struct ReceivedFecPacket {
  // The packet as it arrived.
  uint32_t ssrc = 0;
  std::vector<uint8_t> data;

  // Filled by the header reader.
  size_t fec_header_size = 0;
  uint32_t protected_ssrc = 0;
  uint16_t seq_num_base = 0;
  size_t packet_mask_offset = 0;
  size_t packet_mask_size = 0;
  size_t protection_length = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RECEIVED_FEC_PACKET_H_
