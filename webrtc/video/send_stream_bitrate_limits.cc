/*
 * Works out the bitrate and packet-size limits of a video send stream from its layers and header
 * sizes. BitrateLimitsForStreams and MaxPacketSizeForTransportOverhead stand alone, while the two
 * overhead functions share HeaderBits, which divides by the packet room, so both rule out a room
 * of 0 before calling it. The functions keep no state, and their results depend on the arguments
 * alone.
 */
#include "webrtc/video/send_stream_bitrate_limits.h"

#include <algorithm>

#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

constexpr size_t kEthernetFrameBytes = 1500;

}  // namespace

SendStreamBitrateLimits BitrateLimitsForStreams(const std::vector<VideoStreamLayer>& streams,
                                                int min_transmit_bitrate_bps, bool suspend_below_min_bitrate) {
  SendStreamBitrateLimits limits;
  for (const VideoStreamLayer& stream : streams) {
    // A negative maximum counts as 0; cast directly, -1 would add 4294967295 to the sum.
    limits.max_bitrate_bps += static_cast<uint32_t>(std::max(stream.max_bitrate_bps, 0));
  }
  int padding = 0;
  if (streams.size() >= 2) {
    padding = streams.back().min_bitrate_bps;
    // With targets of 150000 and 800000 and a top minimum of 300000, padding is 300000 + 150000 =
    // 450000.
    for (size_t i = 0; i + 1 < streams.size(); ++i) padding += streams[i].target_bitrate_bps;
  } else if (streams.size() == 1 && suspend_below_min_bitrate) {
    padding = streams[0].min_bitrate_bps;
  }
  limits.max_padding_bitrate_bps = std::max(padding, min_transmit_bitrate_bps);
  return limits;
}

std::optional<size_t> MaxPacketSizeForTransportOverhead(size_t transport_overhead_bytes,
                                                         size_t configured_max_packet_size) {
  // Must come before the subtraction below, which is unsigned and would wrap for an overhead above
  // 1500.
  if (transport_overhead_bytes >= kEthernetFrameBytes) {
    RTC_LOG(LS_ERROR) << "Transport overhead exceeds size of ethernet frame";
    return std::nullopt;
  }
  return std::min(kEthernetFrameBytes - transport_overhead_bytes, configured_max_packet_size);
}

namespace {

// The header bits of the packets `bitrate_bps` fills when each carries
// `payload_room` bytes.
uint64_t HeaderBits(uint32_t bitrate_bps, uint64_t payload_room, uint64_t header_bytes) {
  const uint64_t room_bits = 8 * payload_room;
  // Rounds up, so a partly filled last packet still pays full headers; room_bits makes the sum
  // 64-bit, so it can't overflow.
  const uint64_t packets = (bitrate_bps + room_bits - 1) / room_bits;
  return 8 * header_bytes * packets;
}

}  // namespace

uint32_t PayloadBitrateAfterOverhead(uint32_t bitrate_bps, const SendStreamPacketOverhead& overhead) {
  const uint64_t room = overhead.max_packet_size + overhead.transport_overhead;
  if (room == 0) return 0;
  const uint64_t headers = overhead.rtp_overhead + overhead.transport_overhead;
  // Capping the headers at the bitrate keeps the subtraction from wrapping: 100 bps still fills
  // one packet, whose 320 header bits would exceed it.
  return bitrate_bps - static_cast<uint32_t>(std::min<uint64_t>(bitrate_bps, HeaderBits(bitrate_bps, room, headers)));
}

uint32_t ProtectionBitrateAfterOverhead(uint32_t bitrate_bps, uint32_t target_bps,
                                        const SendStreamPacketOverhead& overhead) {
  const uint32_t protection = bitrate_bps > target_bps ? bitrate_bps - target_bps : 0;
  const uint64_t packet = overhead.max_packet_size + overhead.transport_overhead;
  // Headers that fill whole packets leave no room: all of it is overhead.
  if (packet <= overhead.rtp_overhead) return 0;
  const uint64_t headers = overhead.rtp_overhead + overhead.transport_overhead;
  // The packets counted are the target's, not those of the protection share, and their room
  // excludes the RTP headers.
  const uint64_t header_bits = HeaderBits(target_bps, packet - overhead.rtp_overhead, headers);
  return protection - static_cast<uint32_t>(std::min<uint64_t>(protection, header_bits));
}

}  // namespace webrtc
