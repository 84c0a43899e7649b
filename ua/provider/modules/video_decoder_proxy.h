#ifndef UA_PROVIDER_MODULES_VIDEO_DECODER_PROXY_H_
#define UA_PROVIDER_MODULES_VIDEO_DECODER_PROXY_H_

#include <memory>
#include <vector>

#include "ua/provider/modules/external_video_codec.h"
#include "webrtc/api/video_codec_type.h"
#include "webrtc/media/base/codec.h"
#include "webrtc/media/engine/webrtcvideodecoderfactory.h"
#include "webrtc/modules/video_coding/include/video_decoder.h"

// Copies an application decoder's pictures into I420 frames for the
// engine's decode-complete callback, on the decoder's thread.
class VideoDecoderSinkImpl : public ExternalDecoderSink {
 public:
  VideoDecoderSinkImpl();
  ~VideoDecoderSinkImpl() override;
  void SetDecodedCallBack(webrtc::DecodeCompleteCallback* callback);
  int32_t OnDecoded(const ExternalVideoFrame* frame) override;

 private:
  webrtc::DecodeCompleteCallback* callback_ = nullptr;
};

// The engine's decoder over one application decoder, which it never
// destroys: initialisation, encoded frames and release go to it, its
// pictures come back through the sink. One call at a time.
class VideoDecoderProxy : public webrtc::VideoDecoder {
 public:
  // `decoder` may be null: every operation then fails.
  explicit VideoDecoderProxy(ExternalVideoDecoder* decoder);
  ~VideoDecoderProxy() override;

  int32_t InitDecode(const webrtc::VideoCodecSettings* settings, int32_t number_of_cores) override;
  int32_t Decode(const webrtc::EncodedVideoImage& input_image, bool missing_frames,
                 const webrtc::RTPFragmentationHeader* fragmentation,
                 const webrtc::CodecSpecificFrameInfo* codec_specific_info,
                 int64_t render_time_ms) override;
  int32_t RegisterDecodeCompleteCallback(webrtc::DecodeCompleteCallback* callback) override;
  // The sink goes; a second call only releases the decoder again.
  int32_t Release() override;
  bool PrefersLateDecoding() const override { return true; }
  const char* ImplementationName() const override { return "VideoDecoderProxy"; }
  uint32_t GetIdrNr() override;
  int32_t GetFrameNum() override;
  uint64_t GetRpsiNatStr() override;
  bool NeedtoSendRpsi() override;

 private:
  ExternalVideoDecoder* const decoder_;
  ExternalVideoCodecSettings settings_;
  webrtc::DecodeCompleteCallback* callback_ = nullptr;
  std::unique_ptr<VideoDecoderSinkImpl> sink_;
};

// Gives the engine proxies over an application's H.264 decoders.
class VideoDecoderFactory : public cricket::WebRtcVideoDecoderFactory {
 public:
  explicit VideoDecoderFactory(std::unique_ptr<ExternalVideoDecoderSource> source);
  ~VideoDecoderFactory() override;

  // Null (with a line) for a type other than H.264.
  webrtc::VideoDecoder* CreateVideoDecoder(webrtc::VideoCodecType type) override;
  void DestroyVideoDecoder(webrtc::VideoDecoder* decoder) override;

  const std::vector<cricket::VideoCodec>& supported_codecs() const { return supported_; }

 private:
  std::vector<cricket::VideoCodec> supported_;
  const std::unique_ptr<ExternalVideoDecoderSource> source_;
};

#endif  // UA_PROVIDER_MODULES_VIDEO_DECODER_PROXY_H_
