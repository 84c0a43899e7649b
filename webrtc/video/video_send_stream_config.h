#ifndef WEBRTC_VIDEO_VIDEO_SEND_STREAM_CONFIG_H_
#define WEBRTC_VIDEO_VIDEO_SEND_STREAM_CONFIG_H_

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "webrtc/api/rtp_config.h"
#include "webrtc/api/rtpparameters.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/api/videosourceinterface.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_mode.h"

namespace webrtc {

class EncodedFrameObserver;
class Transport;
class VideoEncoder;

// How one local video track is sent: its encoder, its RTP streams with their
// protection, where the packets go and who sees the frames. The send stream
// owns it; its parts read it for the stream's life.
struct VideoSendStreamConfig {
  struct EncoderSettings {
    // "{payload_name: H264, payload_type: N, encoder: (VideoEncoder)}".
    std::string ToString() const;

    std::string payload_name;
    int payload_type = -1;
    // The encoder takes frames from a source of its own.
    bool internal_source = false;
    // Wider CPU thresholds (150 % / 200 %) for encoders that measure it all.
    bool full_overuse_time = false;
    VideoEncoder* encoder = nullptr;  // not owned
  };

  struct Flexfec {
    int payload_type = -1;  // -1: off
    uint32_t ssrc = 0;
    std::vector<uint32_t> protected_media_ssrcs;
  };

  struct Rtp {
    // "{ssrcs: [...], rtcp_mode: ..., ..., c_name: ...}"; any mode but
    // compound prints as reduced size.
    std::string ToString() const;

    // One media SSRC per simulcast layer, one RTP/RTCP module each.
    std::vector<uint32_t> ssrcs;
    RtcpMode rtcp_mode = RtcpMode::kCompound;
    size_t max_packet_size = 1200;
    std::vector<RtpExtension> extensions;
    NackSettings nack;
    UlpfecConfig ulpfec;
    RsfecConfig rsfec;
    Flexfec flexfec;
    // One per media SSRC when RTX is used.
    std::vector<uint32_t> rtx_ssrcs;
    int rtx_payload_type = -1;
    std::string c_name;
  };

  // "{encoder_settings: ..., rtp: ..., ..., suspend_below_min_bitrate: on}".
  std::string ToString() const;

  EncoderSettings encoder_settings;
  Rtp rtp;
  Transport* send_transport = nullptr;  // not owned
  // Sees every frame before encoding; may be null.
  rtc::VideoSinkInterface<VideoFrame>* pre_encode_callback = nullptr;
  // Sees every encoded frame; may be null.
  EncodedFrameObserver* post_encode_callback = nullptr;
  // Carried for the text form only.
  int render_delay_ms = 0;
  int target_delay_ms = 0;
  // The allocator may pause the stream instead of holding it at its minimum.
  bool suspend_below_min_bitrate = false;
  // Asks for periodic probing in application-limited periods.
  bool periodic_alr_bandwidth_probing = false;
  // "quorix_video_camera_large" and the like; the allocator ranks by it.
  std::string track_label;
};

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_VIDEO_SEND_STREAM_CONFIG_H_
