#ifndef WEBRTC_MEDIA_ENGINE_WEBRTC_VIDEO_SEND_STREAM_H_
#define WEBRTC_MEDIA_ENGINE_WEBRTC_VIDEO_SEND_STREAM_H_

#include <stdint.h>

#include <optional>
#include <vector>

#include "webrtc/api/rtpparameters.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/api/videosourceinterface.h"
#include "webrtc/call/call.h"
#include "webrtc/media/base/mediachannel.h"
#include "webrtc/media/base/mediaparameters.h"
#include "webrtc/media/base/streamparams.h"
#include "webrtc/media/base/videooptions.h"
#include "webrtc/media/engine/internalencoderfactory.h"
#include "webrtc/media/engine/video_codec_negotiation.h"
#include "webrtc/media/engine/webrtcvideoencoderfactory.h"
#include "webrtc/rtc_base/task_safety_flag.h"
#include "webrtc/rtc_base/thread.h"

namespace cricket {

// The media channel's side of one local video stream: its codec, send
// configuration, options and RTP parameters, over a call-level send
// stream made with the encoder configuration they give. Worker thread.
//
// It is the call-level stream's source, in front of the track's: the
// encoder asks for new wants (fewer pixels or frames) on its own queue, and
// a track's source runs its sink calls on the worker thread, where a
// stream's destruction waits for that queue. Wants asked off the worker
// thread are posted to it, never waited for, and dropped once the encoder's
// sink was removed (waiting for them there deadlocked an unpublish or a
// bitrate change that recreated the stream while the encoder adapted).
class WebRtcVideoSendStream : public rtc::VideoSourceInterface<webrtc::VideoFrame> {
 public:
  // What the channel holds when the stream is added.
  struct ChannelSettings {
    VideoOptions options;
    int max_bitrate_bps = -1;
    std::optional<MappedVideoCodec> codec;
    std::optional<std::vector<webrtc::RtpExtension>> rtp_extensions;
    VideoSendParameters send_params;
    // Off: the source is never asked for fewer pixels or frames.
    bool enable_cpu_overuse_detection = true;
    // The application's encoders, used for the codecs it lists (borrowed,
    // outlives the stream; null: the system's own only).
    WebRtcVideoEncoderFactory* external_encoder_factory = nullptr;
  };
  static constexpr int kDefaultMaxFramerate = 30;
  static constexpr int kDefaultMaxQp = 56;
  static constexpr int kNackHistoryMs = 1000;

  // `sp` has at least one SSRC (the channel validates it).
  WebRtcVideoSendStream(webrtc::Call* call, const StreamParams& sp,
                        webrtc::VideoSendStream::Config config, const ChannelSettings& settings);
  ~WebRtcVideoSendStream() override;
  WebRtcVideoSendStream(const WebRtcVideoSendStream&) = delete;
  WebRtcVideoSendStream& operator=(const WebRtcVideoSendStream&) = delete;

  const std::vector<uint32_t>& GetSsrcs() const { return ssrcs_; }

  void SetSendParameters(const ChangedSendParameters& params);
  // One encoding with the stream's SSRC; false, nothing changed, otherwise.
  bool SetRtpParameters(const webrtc::RtpParameters& new_parameters);
  webrtc::RtpParameters GetRtpParameters() const { return rtp_parameters_; }
  // The call-level stream runs while sending and its encoding is active.
  void SetSend(bool send);
  bool SetVideoSend(bool enable, const VideoOptions* options,
                    rtc::VideoSourceInterface<webrtc::VideoFrame>* source);

  // The stream's figures, with the bitrate from the bytes sent since the
  // previous read; `log_stats` logs the call-level stream's text while it
  // encodes.
  VideoSenderInfo GetVideoSenderInfo(bool log_stats);
  void FillBitrateInfo(BandwidthEstimationInfo* info) const;

  webrtc::VideoSendStream* stream() const { return stream_; }
  rtc::VideoSourceInterface<webrtc::VideoFrame>* source() const { return source_; }
  // Whether the current encoder is the external factory's, in the fallback
  // wrapper.
  bool encoder_is_external() const { return encoder_.external != nullptr; }

  // The call-level stream's side: on the worker thread the calls reach the
  // track's source at once; from any other thread only an update of the
  // encoder's sink does, posted (a removal there takes back nothing the
  // worker's own removal has not already voided).
  void AddOrUpdateSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink,
                       const rtc::VideoSinkWants& wants) override;
  void RemoveSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink) override;

 private:
  // The encoder the call-level streams use: the system's own, or the
  // fallback wrapper around one the external factory made, which goes back
  // to it.
  struct AllocatedEncoder {
    std::unique_ptr<webrtc::VideoEncoder> encoder;
    webrtc::VideoEncoder* external = nullptr;
    std::optional<VideoCodec> codec;
  };

  bool OnWorkerThread() const { return worker_ == nullptr || worker_->IsCurrent(); }
  // A new encoder unless the codec is the current encoder's, or always
  // when `force_new_encoder`.
  void SetCodec(const MappedVideoCodec& codec, bool force_new_encoder);
  // The external factory's encoder when it lists the codec and makes one,
  // else the system's; none for a codec neither has.
  AllocatedEncoder CreateEncoder(const VideoCodec& codec);
  void DestroyEncoder(AllocatedEncoder* allocated);
  // With the "WebRTC-FlexFEC-03" trial: the FlexFEC SSRC and the stream it
  // protects, from the first primary SSRC with a "FEC-FR" partner.
  void ConfigureFlexfecSsrcs(const StreamParams& sp);
  webrtc::VideoDegradationPreference DegradationPreference() const;
  webrtc::VideoEncoderSettings CreateEncoderSettings() const;
  // The codec's own settings (frame dropping off everywhere), or none.
  rtc::scoped_refptr<webrtc::EncoderSpecificSettings> ConfigureEncoderSpecifics() const;
  webrtc::VideoEncoderSettings CreateEncoderSettingsWithSpecifics() const;
  // A new encoder configuration (bitrate, frame rate, options) for the
  // call-level stream, which keeps running: its counters, RTP state and
  // bitrate registration stay. Nothing without a stream.
  void ReconfigureEncoder();
  // A new call-level stream (codec, RTCP mode, extensions, content).
  void RecreateStream();
  void UpdateSendState();

  webrtc::Call* const call_;
  const std::vector<uint32_t> ssrcs_;
  const std::vector<SsrcGroup> ssrc_groups_;
  webrtc::VideoSendStream::Config config_;
  VideoOptions options_;
  int max_bitrate_bps_;
  bool conference_mode_;
  std::optional<MappedVideoCodec> codec_;
  webrtc::RtpParameters rtp_parameters_;
  const bool enable_cpu_overuse_detection_;
  WebRtcVideoEncoderFactory* const external_encoder_factory_;
  InternalEncoderFactory internal_encoder_factory_;
  // Outlives every call-level stream that uses it.
  AllocatedEncoder encoder_;
  webrtc::VideoSendStream* stream_ = nullptr;
  rtc::VideoSourceInterface<webrtc::VideoFrame>* source_ = nullptr;
  // The encoder's sink while it is on `source_`.
  rtc::VideoSinkInterface<webrtc::VideoFrame>* encoder_sink_ = nullptr;
  // The thread the stream was made on (null outside an rtc::Thread: every
  // call is then taken as the worker's).
  rtc::Thread* const worker_ = rtc::Thread::Current();
  bool sending_ = false;
  // Statistics memories, touched only by GetVideoSenderInfo.
  std::optional<uint64_t> last_qp_sum_;
  int64_t last_bytes_sent_ = 0;
  int64_t last_bytes_time_ms_ = -1;
  // Last: the posted wants of a gone stream do nothing.
  rtc::ScopedTaskSafety safety_;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_WEBRTC_VIDEO_SEND_STREAM_H_
