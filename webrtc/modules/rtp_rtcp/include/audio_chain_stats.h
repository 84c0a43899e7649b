#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_AUDIO_CHAIN_STATS_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_AUDIO_CHAIN_STATS_H_

#include <stdint.h>

namespace webrtc {

// The process-wide audio delay statistics, as the RTP send path feeds them.
class AudioChainStats {
 public:
  // Moves the capture-time entry keyed by `capture_timestamp` to the key
  // `timestamp_offset` + `capture_timestamp`.
  virtual void RebaseTimestamp(uint32_t timestamp_offset, uint32_t capture_timestamp) = 0;
  // Records the uplink send time of an audio packet.
  virtual void AudioUplinkDelayMS(uint32_t rtp_timestamp, int64_t send_time_ms, uint32_t ssrc) = 0;

 protected:
  virtual ~AudioChainStats() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_AUDIO_CHAIN_STATS_H_
