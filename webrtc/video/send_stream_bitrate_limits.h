#ifndef WEBRTC_VIDEO_SEND_STREAM_BITRATE_LIMITS_H_
#define WEBRTC_VIDEO_SEND_STREAM_BITRATE_LIMITS_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <vector>

#include "webrtc/modules/video_coding/codec_database/video_encoder_config.h"

namespace webrtc {

// What a video send stream asks of the bitrate allocator.
struct SendStreamBitrateLimits {
  // Fixed, whatever the streams say.
  static constexpr int kMinBitrateBps = 10000;
  int min_bitrate_bps = kMinBitrateBps;
  uint32_t max_bitrate_bps = 0;
  int max_padding_bitrate_bps = 0;
};

// The limits for the encoder's streams: the maximum is their sum; padding
// covers the lower streams' targets and the top one's minimum (one stream:
// its minimum only when it may be suspended), at least the minimum
// transmit bitrate.
SendStreamBitrateLimits BitrateLimitsForStreams(const std::vector<VideoStreamLayer>& streams,
                                                int min_transmit_bitrate_bps, bool suspend_below_min_bitrate);

// The RTP packet size left by a transport overhead; none, with an error
// line, for an overhead of a whole ethernet frame or more.
std::optional<size_t> MaxPacketSizeForTransportOverhead(size_t transport_overhead_bytes,
                                                         size_t configured_max_packet_size);

// Per-packet overhead, in bytes, of the stream's packets.
struct SendStreamPacketOverhead {
  size_t max_packet_size = 0;  // the RTP packet, without transport headers
  size_t rtp_overhead = 0;
  size_t transport_overhead = 0;
};

// With the send-side overhead trial: what of an allocated `bitrate_bps`
// is left for payload once every packet it fills pays its RTP and
// transport headers (at least 0).
uint32_t PayloadBitrateAfterOverhead(uint32_t bitrate_bps, const SendStreamPacketOverhead& overhead);
// With the trial: the protection share of `bitrate_bps` beside the
// encoder's `target_bps`, less the headers of the target's packets (at
// least 0).
uint32_t ProtectionBitrateAfterOverhead(uint32_t bitrate_bps, uint32_t target_bps,
                                        const SendStreamPacketOverhead& overhead);

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_SEND_STREAM_BITRATE_LIMITS_H_
