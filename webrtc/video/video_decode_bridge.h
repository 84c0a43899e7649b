#ifndef WEBRTC_VIDEO_VIDEO_DECODE_BRIDGE_H_
#define WEBRTC_VIDEO_VIDEO_DECODE_BRIDGE_H_

#include <stdint.h>

#include <optional>

#include "webrtc/api/video/video_frame.h"
#include "webrtc/api/videosourceinterface.h"
#include "webrtc/modules/video_coding/codec_database/receive_callbacks.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/video/call_stats.h"

namespace webrtc {

class Clock;
class ReceiveStatisticsProxy;
class VideoReceiver;

// Between a receive stream's video receiver and the rest of its receive
// side: sets the receiver's NACK, protection and error modes, hands each
// decoded frame to the incoming video stream, and the receiver's figures to
// the statistics proxy; passes the call's RTT to the receiver. Frames and
// figures come on the decoding thread, the RTT on the process thread.
class VideoDecodeBridge : public VCMReceiveCallback,
                          public VCMReceiveStatisticsCallback,
                          public CallStatsObserver {
 public:
  static constexpr size_t kMaxNackListSize = 250;
  static constexpr int kMaxPacketAgeToNack = 450;

  // All borrowed; they outlive the bridge. `packet_request_callback` is
  // used only with NACK on.
  VideoDecodeBridge(VideoReceiver* receiver, VCMFrameTypeCallback* frame_type_callback,
                    VCMPacketRequestCallback* packet_request_callback, bool enable_nack,
                    bool enable_fec, ReceiveStatisticsProxy* stats_proxy,
                    rtc::VideoSinkInterface<VideoFrame>* incoming_video_stream, Clock* clock);
  ~VideoDecodeBridge() override;
  VideoDecodeBridge(const VideoDecodeBridge&) = delete;
  VideoDecodeBridge& operator=(const VideoDecodeBridge&) = delete;

  // VCMReceiveCallback: always 0.
  int32_t FrameToRender(VideoFrame& frame, std::optional<uint8_t> qp,
                        uint8_t content_type) override;
  int32_t ReceivedDecodedReferenceFrame(uint64_t picture_id) override;
  void OnIncomingPayloadType(int payload_type) override;
  void OnDecoderImplementationName(const char* name) override;

  // VCMReceiveStatisticsCallback.
  void OnReceiveRatesUpdated(uint32_t bitrate_bps, uint32_t framerate) override;

  // CallStatsObserver.
  void OnRttUpdate(int64_t avg_rtt_ms, int64_t max_rtt_ms) override;

  int64_t last_avg_rtt_ms() const;

 private:
  rtc::CriticalSection lock_;
  VideoReceiver* const receiver_;
  ReceiveStatisticsProxy* const stats_proxy_;
  rtc::VideoSinkInterface<VideoFrame>* const incoming_video_stream_;
  int64_t last_avg_rtt_ms_ RTC_GUARDED_BY(lock_) = 0;
  Clock* const clock_;
};

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_VIDEO_DECODE_BRIDGE_H_
