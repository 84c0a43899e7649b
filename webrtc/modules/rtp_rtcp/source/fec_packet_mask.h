#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_FEC_PACKET_MASK_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_FEC_PACKET_MASK_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/include/fec_protection_params.h"

namespace webrtc {

// A mask row is 2 bytes for blocks of up to 16 packets, else 6.
constexpr size_t kFecPacketMaskSizeShort = 2;
constexpr size_t kFecPacketMaskSizeLong = 6;
constexpr size_t kFecPacketMaskMaxSize = 6;
constexpr size_t kFecMaxMaskPackets = 48;
constexpr size_t kFecBurstyMaxMediaPackets = 12;

// The mask row size for a block of `num_mask_bits` packets.
inline size_t PacketMaskSize(size_t num_mask_bits) {
  return num_mask_bits <= 16 ? kFecPacketMaskSizeShort : kFecPacketMaskSizeLong;
}

// Writes into `masks` the `num_fec_packets` rows (PacketMaskSize(n) bytes
// each) of table entry (n = `num_media_packets`, m = `num_fec_packets`);
// bit i of a row, most significant first, protects packet i of the block.
// 1 <= m <= n <= 48 (n <= 12 for the bursty table).
void GetFecPacketMasks(FecMaskType mask_type, size_t num_media_packets, size_t num_fec_packets,
                       uint8_t* masks);

// The masks of one block: the table rows under equal protection, or with
// unequal protection the important packets' own rows first.
void GeneratePacketMasks(size_t num_media_packets, size_t num_fec_packets,
                         size_t num_important_packets, bool use_unequal_protection,
                         FecMaskType mask_type, uint8_t* packet_masks);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_FEC_PACKET_MASK_H_
