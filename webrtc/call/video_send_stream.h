#ifndef WEBRTC_CALL_VIDEO_SEND_STREAM_H_
#define WEBRTC_CALL_VIDEO_SEND_STREAM_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/rtp_state_record.h"
#include "webrtc/video/video_send_stream_config.h"
#include "webrtc/video/video_send_stream_stats.h"

namespace webrtc {

// The call-level video send stream of one video channel's sender, one
// RTP/RTCP module per layer SSRC.
class VideoSendStream {
 public:
  using Config = VideoSendStreamConfig;
  using Stats = VideoSendStreamStats;

  virtual ~VideoSendStream() = default;

  virtual void Start() = 0;
  virtual void Stop() = 0;
  // A snapshot of the stream's statistics.
  virtual Stats GetStats() const = 0;
  // The stream sends no more; the RTP state of every SSRC, for a successor.
  virtual std::map<uint32_t, RtpStateRecord> StopPermanentlyAndGetRtpStates() = 0;
  // True when the stream used the packet.
  virtual bool DeliverRtcp(const uint8_t* packet, size_t length) = 0;
  // 0 up, 1 down.
  virtual void SignalNetworkState(int state) = 0;
  virtual void SetTransportOverhead(size_t transport_overhead_per_packet) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_CALL_VIDEO_SEND_STREAM_H_
