#ifndef WEBRTC_CALL_VIDEO_SEND_STREAM_H_
#define WEBRTC_CALL_VIDEO_SEND_STREAM_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "webrtc/api/video/video_frame.h"
#include "webrtc/api/videosourceinterface.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_state_record.h"
#include "webrtc/modules/video_coding/codec_database/video_encoder_config.h"
#include "webrtc/rtc_base/file.h"
#include "webrtc/video/degradation_preference.h"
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

  // Returns once the stream is active (registered for bitrate, a key frame
  // asked for).
  virtual void Start() = 0;
  // Returns at once.
  virtual void Stop() = 0;
  // Where the frames come from (null: none), and what gives way when the
  // encoder must send less.
  virtual void SetSource(rtc::VideoSourceInterface<VideoFrame>* source,
                         VideoDegradationPreference preference) = 0;
  virtual void ReconfigureEncoder(VideoEncoderSettings config) = 0;
  // A snapshot of the stream's statistics.
  virtual Stats GetStats() const = 0;
  // The same, with the interval extremes since the last reset; restarts them.
  virtual Stats GetStatsAndReset() = 0;
  // Writes simulcast stream i's encoded frames to files[i] as IVF, each file
  // up to `byte_limit` bytes (0: no limit); an empty list stops recording.
  virtual void SetEncodedFrameRecording(std::vector<rtc::File> files, size_t byte_limit) = 0;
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
