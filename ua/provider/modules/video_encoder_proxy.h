#ifndef UA_PROVIDER_MODULES_VIDEO_ENCODER_PROXY_H_
#define UA_PROVIDER_MODULES_VIDEO_ENCODER_PROXY_H_

#include <stdint.h>

#include <memory>
#include <vector>

#include "ua/provider/modules/external_video_codec.h"
#include "webrtc/common_video/h264/h264_common.h"
#include "webrtc/media/base/codec.h"
#include "webrtc/media/engine/webrtcvideoencoderfactory.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_fragmentation_header.h"
#include "webrtc/modules/video_coding/include/video_encoder.h"

// Turns an application encoder's H.264 frames into encoded images for the
// engine's encode-complete callback: one RTP fragment per NAL unit, picture
// ids counted in 15 bits. Called on the application encoder's thread, one
// frame at a time; it takes no lock.
class VideoEncoderSinkImpl : public ExternalEncoderSink {
 public:
  VideoEncoderSinkImpl();
  ~VideoEncoderSinkImpl() override;
  VideoEncoderSinkImpl(const VideoEncoderSinkImpl&) = delete;
  VideoEncoderSinkImpl& operator=(const VideoEncoderSinkImpl&) = delete;

  // Borrowed; null refuses every frame.
  void SetEncodedCallBack(webrtc::EncodeCompleteCallback* callback);
  int32_t OnEncoded(const ExternalEncodedFrame* frame) override;

 private:
  webrtc::EncodeCompleteCallback* callback_ = nullptr;
  // The NAL units of the last key frame.
  std::vector<webrtc::H264NaluIndex> key_frame_nalus_;
  uint16_t picture_id_ = 0;
  // Reused from frame to frame: the image owns a copy of the bytes.
  webrtc::EncodedVideoImage image_;
  webrtc::RTPFragmentationHeader fragmentation_;
};

// The engine's encoder over one application encoder, which it never
// destroys: settings and I420 frames go to it in the application's
// records, its frames come back through the sink. Driven by the stream's
// encoder queue, one call at a time.
class VideoEncoderProxy : public webrtc::VideoEncoder {
 public:
  // `encoder` may be null: every operation that needs it then fails.
  explicit VideoEncoderProxy(ExternalVideoEncoder* encoder);
  ~VideoEncoderProxy() override;

  // -4 for settings that are missing, not H.264 or without size or frame
  // rate, and when the application refuses them.
  int32_t InitEncode(const webrtc::VideoCodecSettings* settings, int32_t number_of_cores,
                     size_t max_payload_size) override;
  int32_t RegisterEncodeCompleteCallback(webrtc::EncodeCompleteCallback* callback) override;
  // The sink and its callback stay.
  int32_t Release() override;
  // Key frames are forced at most once a second.
  int32_t Encode(const webrtc::VideoFrame& frame,
                 const webrtc::CodecSpecificFrameInfo* codec_specific_info,
                 const std::vector<webrtc::VideoFrameType>* frame_types) override;
  int32_t SetChannelParameters(uint32_t packet_loss, int64_t rtt_ms) override;
  int32_t SetRates(uint32_t bitrate_kbps, uint32_t framerate) override;
  // SetRates with the sum rounded to kbit/s.
  int32_t SetRateAllocation(const webrtc::VideoBitrateAllocation& allocation,
                            uint32_t framerate) override;
  ScalingSettings GetScalingSettings() const override { return {}; }
  bool SupportsNativeHandle() const override { return false; }
  const char* ImplementationName() const override { return "unknown"; }

 private:
  std::unique_ptr<VideoEncoderSinkImpl> sink_;
  ExternalVideoEncoder* const encoder_;
  ExternalVideoCodecSettings settings_;
  int64_t last_forced_key_frame_ms_ = -1;
};

// Gives the engine proxies over an application's H.264 encoders.
class VideoEncoderFactory : public cricket::WebRtcVideoEncoderFactory {
 public:
  explicit VideoEncoderFactory(std::unique_ptr<ExternalVideoEncoderSource> source);
  ~VideoEncoderFactory() override;

  // Null (with a line) for a codec the list does not hold.
  webrtc::VideoEncoder* CreateVideoEncoder(const cricket::VideoCodec& codec) override;
  // Built anew on each call: Constrained High first under
  // "WebRTC-H264HighProfile", then Constrained Baseline.
  const std::vector<cricket::VideoCodec>& supported_codecs() const override;
  void DestroyVideoEncoder(webrtc::VideoEncoder* encoder) override;

 private:
  // The list belongs to the factory and changes with each supported_codecs
  // call, as the engine reads it.
  mutable std::vector<cricket::VideoCodec> supported_;
  const std::unique_ptr<ExternalVideoEncoderSource> source_;
};

#endif  // UA_PROVIDER_MODULES_VIDEO_ENCODER_PROXY_H_
