#ifndef WEBRTC_MEDIA_ENGINE_WEBRTC_VIDEO_RECEIVE_STREAM_H_
#define WEBRTC_MEDIA_ENGINE_WEBRTC_VIDEO_RECEIVE_STREAM_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webrtc/api/video/video_frame.h"
#include "webrtc/api/videosourceinterface.h"
#include "webrtc/call/call.h"
#include "webrtc/media/base/mediachannel.h"
#include "webrtc/media/base/streamparams.h"
#include "webrtc/media/engine/stream_stats_memory.h"
#include "webrtc/media/engine/video_codec_negotiation.h"
#include "webrtc/media/engine/webrtcvideodecoderfactory.h"
#include "webrtc/rtc_base/mutex.h"

namespace cricket {

// The media channel's side of one remote video stream: the decoders and
// RTX map of its receive codecs, its feedback settings and its sink, over
// a call-level receive stream that is recreated whenever they change.
// Worker thread, apart from OnFrame (the decoding thread).
class WebRtcVideoReceiveStream : public rtc::VideoSinkInterface<webrtc::VideoFrame> {
 public:
  // One decoder of the stream: payload type and codec name.
  struct Decoder {
    bool operator==(const Decoder& other) const {
      return payload_type == other.payload_type && name == other.name;
    }
    int payload_type;
    std::string name;
  };
  // NACK history kept when the codec asks for "nack".
  static constexpr int kNackHistoryMs = 1000;

  // `external_decoder_factory` (borrowed, outlives the stream; may be null)
  // is asked first for each receive codec's decoder. A FlexFEC stream
  // exists while `flexfec_config` is usable.
  WebRtcVideoReceiveStream(webrtc::Call* call, const StreamParams& sp,
                           webrtc::VideoReceiveStream::Config config,
                           bool default_stream,
                           const std::vector<MappedVideoCodec>& recv_codecs,
                           webrtc::FlexfecReceiveConfig flexfec_config,
                           WebRtcVideoDecoderFactory* external_decoder_factory = nullptr);
  ~WebRtcVideoReceiveStream() override;
  WebRtcVideoReceiveStream(const WebRtcVideoReceiveStream&) = delete;
  WebRtcVideoReceiveStream& operator=(const WebRtcVideoReceiveStream&) = delete;

  const std::vector<uint32_t>& GetSsrcs() const { return stream_params_.ssrcs; }
  // The first primary SSRC; none, with a line, when there is none.
  std::optional<uint32_t> GetFirstPrimarySsrc() const;
  bool IsDefaultStream() const { return default_stream_; }

  void SetLocalSsrc(uint32_t local_ssrc);
  void SetFeedbackParameters(bool nack_enabled, bool remb_enabled, bool transport_cc_enabled,
                             webrtc::RtcpMode rtcp_mode);
  void SetRecvParameters(const ChangedRecvParameters& params);
  void SetSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink);

  // A decoded frame to the sink; dropped with a line without one.
  void OnFrame(const webrtc::VideoFrame& frame) override;

  // The elapsed time of a frame's RTP timestamp since the stream's first,
  // unwrapped across timestamp wraps, in milliseconds at 90 kHz.
  int64_t ElapsedTimeMs(uint32_t rtp_timestamp);
  // When the remote sender began capturing, in NTP ms, as the latest frame
  // with NTP time tells it; 0 before.
  int64_t estimated_start_ntp_ms() const { return estimated_start_ntp_ms_; }

  // The stream's figures; `log_stats` logs the call-level stream's text
  // while it receives pictures.
  VideoReceiverInfo GetVideoReceiverInfo(bool log_stats);

  webrtc::VideoReceiveStream* stream() const { return stream_; }
  webrtc::FlexfecReceiveStream* flexfec_stream() const { return flexfec_stream_; }
  const std::vector<Decoder>& decoders() const { return decoders_; }
  // Media payload type to its RTX payload type.
  const std::map<int, int>& rtx_payload_types() const { return rtx_payload_types_; }
  int nack_history_ms() const { return nack_history_ms_; }
  // How many of the decoders are the external factory's, in the fallback
  // wrapper.
  int external_decoder_count() const;

 private:
  // A receive codec's decoder that the external factory made, in the
  // fallback wrapper the call-level streams use; it goes back to the
  // factory. Without a factory decoder the call supplies the system's own.
  struct AllocatedDecoder {
    webrtc::VideoCodecType type;
    std::unique_ptr<webrtc::VideoDecoder> wrapper;
    webrtc::VideoDecoder* external;
  };

  // Moves the allocated decoders to `old_decoders`, takes back one of a
  // codec's type for each codec and asks the factory for the rest; those
  // not taken are left in `old_decoders`.
  void ConfigureCodecs(const std::vector<MappedVideoCodec>& recv_codecs,
                       std::vector<AllocatedDecoder>* old_decoders);
  // The wrapper for `name`'s type, or null for the call's own decoder.
  webrtc::VideoDecoder* CreateOrReuseDecoder(const std::string& name,
                                             std::vector<AllocatedDecoder>* old_decoders);
  void ReleaseDecoders(std::vector<AllocatedDecoder>* decoders);
  void RecreateStream();
  void MaybeRecreateFlexfecStream();

  webrtc::Call* const call_;
  const StreamParams stream_params_;
  const bool default_stream_;
  webrtc::VideoReceiveStream::Config config_;
  webrtc::VideoReceiveStream* stream_ = nullptr;
  webrtc::FlexfecReceiveConfig flexfec_config_;
  webrtc::FlexfecReceiveStream* flexfec_stream_ = nullptr;
  WebRtcVideoDecoderFactory* const external_decoder_factory_;
  // Outlive every call-level stream that uses them.
  std::vector<AllocatedDecoder> allocated_decoders_;
  std::vector<Decoder> decoders_;
  // Each decoder's, by payload type; null: the call's own.
  std::map<int, webrtc::VideoDecoder*> decoder_by_payload_type_;
  std::map<int, int> rtx_payload_types_;
  int nack_history_ms_ = 0;
  // GetVideoReceiverInfo only.
  std::optional<uint64_t> last_qp_sum_;
  StreamStatsMemory stats_memory_;

  rtc::Mutex sink_lock_;
  rtc::VideoSinkInterface<webrtc::VideoFrame>* sink_ = nullptr;  // Under sink_lock_.
  int64_t estimated_start_ntp_ms_ = 0;                           // Under sink_lock_.
  // Timestamp unwrapping state, decoding thread.
  bool has_first_timestamp_ = false;
  uint32_t last_timestamp_ = 0;
  int64_t unwrapped_elapsed_ticks_ = 0;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_WEBRTC_VIDEO_RECEIVE_STREAM_H_
