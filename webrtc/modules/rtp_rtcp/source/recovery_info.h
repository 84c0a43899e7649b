#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RECOVERY_INFO_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RECOVERY_INFO_H_

#include <stdint.h>

#include <list>
#include <memory>

#include "webrtc/modules/rtp_rtcp/source/rsfec_received_packet.h"

namespace webrtc {

// One RS-FEC block at the receiver: what its first FEC packet said it
// protects, the FEC packets that arrived for it and which media packets it
// rebuilt. k = 0 means it is not set up yet.
struct RecoveryInfo {
  static constexpr int kMaskBytes = 48;

  // The media packet at `position` (sequence number - base) is protected.
  bool Protects(int position) const {
    return position >= 0 && position < 8 * mask_size &&
           (mask[position / 8] & (0x80 >> (position % 8))) != 0;
  }
  bool Recovered(int position) const {
    return position >= 0 && position < 8 * kMaskBytes &&
           (recovered_mask[position / 8] & (0x80 >> (position % 8))) != 0;
  }
  void SetRecovered(int position) { recovered_mask[position / 8] |= 0x80 >> (position % 8); }

  int64_t creation_time_ms = 0;
  uint32_t ssrc = 0;
  bool has_ssrc = false;
  uint16_t seq_base_ = 0;
  uint16_t seq_end_ = 0;
  uint16_t media_group_size_ = 0;  // k
  uint16_t fec_group_size_ = 0;    // m
  uint8_t mask_size = 0;           // 0, 2 or 48
  uint8_t mask[kMaskBytes] = {};
  uint8_t recovered_mask[kMaskBytes] = {};
  bool done = false;
  std::list<std::unique_ptr<RsfecReceivedPacket>> fec_packet_list;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RECOVERY_INFO_H_
