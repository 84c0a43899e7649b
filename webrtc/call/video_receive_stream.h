#ifndef WEBRTC_CALL_VIDEO_RECEIVE_STREAM_H_
#define WEBRTC_CALL_VIDEO_RECEIVE_STREAM_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "webrtc/api/call/transport.h"
#include "webrtc/api/rtpparameters.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/api/videosourceinterface.h"
#include "webrtc/common_video/include/encoded_frame_observer.h"
#include "webrtc/api/rtp_config.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_mode.h"
#include "webrtc/video/video_receive_stream_stats.h"

namespace webrtc {

class AudioReceiveStream;
class RsFecReceiverImpl;
class VideoDecoder;

// The call-level video receive stream of one remote SSRC; its RTP comes
// through the call's video receiver controller.
class VideoReceiveStream {
 public:
  struct Config {
    // One payload type the stream decodes.
    struct Decoder {
      VideoDecoder* decoder = nullptr;  // Null: the stream's maker supplies one.
      int payload_type = 0;
      std::string payload_name;  // "H264"
      std::map<std::string, std::string> codec_params;  // The SDP format parameters.
    };
    std::vector<Decoder> decoders;
    struct Rtp {
      uint32_t remote_ssrc = 0;
      uint32_t local_ssrc = 0;
      RtcpMode rtcp_mode = RtcpMode::kCompound;  // While the network is up.
      bool rtcp_xr_receiver_reference_time_report = false;
      bool remb = false;
      bool transport_cc = false;
      NackSettings nack;  // rtp_history_ms > 0 turns NACK on.
      UlpfecConfig ulpfec;
      RsfecConfig rsfec;
      uint32_t rtx_ssrc = 0;  // 0: none
      bool protected_by_flexfec = false;
      // Media payload type -> its RTX payload type.
      std::map<int, int> rtx_payload_types;
      std::vector<RtpExtension> extensions;
    };
    Rtp rtp;
    Transport* rtcp_send_transport = nullptr;
    rtc::VideoSinkInterface<VideoFrame>* renderer = nullptr;
    int render_delay_ms = 10;
    // True: decoded pictures go straight to the renderer.
    bool disable_prerenderer_smoothing = false;
    std::string sync_group;
    // "quorix_video_camera", a camera layer, or the screen share.
    std::string track_label;
    // Sees every encoded frame before it is decoded; may be null.
    EncodedFrameObserver* pre_decode_callback = nullptr;
    int target_delay_ms = 0;  // Printed only.

    // The text of the constructor's and destructor's log lines.
    std::string ToString() const;
  };

  using Stats = VideoReceiveStreamStats;

  virtual ~VideoReceiveStream() = default;

  virtual const Config& GetConfig() const = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  // A snapshot of the stream's statistics.
  virtual Stats GetStats() const = 0;
  // The snapshot with the interval and delay figures since the previous
  // one (whose aggregates restart) and the packet tracker's summary.
  virtual Stats GetStatsWithPacketSummary() = 0;
  // True when the stream used the packet.
  virtual bool DeliverRtcp(const uint8_t* packet, size_t length) = 0;
  // 0 up, 1 down.
  virtual void SignalNetworkState(int state) = 0;
  // Lip-synchronise with `audio_stream`, or with nothing (null).
  virtual void SetSync(AudioReceiveStream* audio_stream) = 0;
  // The round-trip time its RTP receiver plans retransmissions with.
  virtual void OnRttUpdate(int64_t avg_rtt_ms, int64_t max_rtt_ms) = 0;
  // Writes the received frames as IVF into the platform file `file`, at
  // most `byte_limit` bytes (0: no limit); -1 ends the recording.
  virtual void SetEncodedFrameRecording(int file, size_t byte_limit) = 0;
  // The stream's RS-FEC receiver, or null when the stream was not
  // configured for RS-FEC. Owned by the stream.
  virtual RsFecReceiverImpl* GetRsFecReceiver() = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_CALL_VIDEO_RECEIVE_STREAM_H_
