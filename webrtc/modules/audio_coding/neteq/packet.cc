/*
 * Orders packets for playout by wrapped unsigned distance, so timestamp 0xFFFFFF60 sorts before
 * 100, which lies 260 samples after it.
 */
#include "webrtc/modules/audio_coding/neteq/packet.h"

namespace webrtc {

bool NetEqPacket::operator<(const NetEqPacket& b) const {
  if (timestamp != b.timestamp)
    return static_cast<uint32_t>(b.timestamp - timestamp) < 0x7FFFFFFF;
  if (sequence_number != b.sequence_number)
    return static_cast<uint16_t>(b.sequence_number - sequence_number) < 0x7FFF;
  return priority < b.priority;
}

}  // namespace webrtc
