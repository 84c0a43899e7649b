#include "ua/provider/modules/video_decoder_proxy.h"

#include <utility>

#include "ua/provider/modules/external_codec_settings.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/modules/video_capture/capture_frame_conversion.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/modules/video_coding/include/codec_specific_frame_info.h"
#include "webrtc/rtc_base/logging.h"

VideoDecoderSinkImpl::VideoDecoderSinkImpl() {
  RTC_LOG(LS_INFO) << "VideoDecoderSinkImpl::VideoDecoderSinkImpl";
}

VideoDecoderSinkImpl::~VideoDecoderSinkImpl() {
  RTC_LOG(LS_INFO) << "VideoDecoderSinkImpl::~VideoDecoderSinkImpl";
}

void VideoDecoderSinkImpl::SetDecodedCallBack(webrtc::DecodeCompleteCallback* callback) {
  RTC_LOG(LS_INFO) << "VideoDecoderSinkImpl::SetDecodedCallBack callback: " << callback;
  callback_ = callback;
}

int32_t VideoDecoderSinkImpl::OnDecoded(const ExternalVideoFrame* frame) {
  if (!callback_) {
    RTC_LOG(LS_ERROR) << "VideoDecoderSinkImpl::OnDecoded no decoder_image_callback_";
    return -1;
  }
  // The application's picture is outside input: a size the planes cannot
  // hold is refused before a byte is read.
  if (!frame || !frame->planes[0] || !frame->planes[1] || !frame->planes[2] ||
      frame->width <= 0 || frame->height <= 0 || frame->width > 16384 || frame->height > 16384 ||
      frame->strides[0] < frame->width || frame->strides[1] < (frame->width + 1) / 2 ||
      frame->strides[2] < (frame->width + 1) / 2) {
    RTC_LOG(LS_ERROR) << "VideoDecoderSinkImpl::OnDecoded refused a picture it cannot read";
    return -1;
  }
  rtc::scoped_refptr<webrtc::I420Buffer> buffer = webrtc::I420Buffer::Copy(
      frame->width, frame->height, frame->planes[0], frame->strides[0], frame->planes[1],
      frame->strides[1], frame->planes[2], frame->strides[2]);
  if (!buffer) return -1;
  webrtc::VideoRotation rotation = webrtc::kVideoRotation_0;
  webrtc::RotationDegreesToVideoRotation(frame->rotation, &rotation);
  webrtc::VideoFrame decoded(buffer, rotation, 0);
  decoded.set_timestamp(static_cast<uint32_t>(frame->timestamp));
  const int32_t result = callback_->Decoded(decoded);
  if (result != 0) {
    RTC_LOG(LS_ERROR) << "VideoDecoderProxy::OnDecoded failed, result:" << result;
    return -1;
  }
  return 0;
}

VideoDecoderProxy::VideoDecoderProxy(ExternalVideoDecoder* decoder)
    : decoder_(decoder), sink_(std::make_unique<VideoDecoderSinkImpl>()) {
  RTC_LOG(LS_INFO) << "VideoDecoderAdapter::VideoDecoderProxy decoder: " << decoder;
}

VideoDecoderProxy::~VideoDecoderProxy() {
  RTC_LOG(LS_INFO) << "VideoDecoderProxy::~VideoDecoderProxy";
}

int32_t VideoDecoderProxy::InitDecode(const webrtc::VideoCodecSettings* settings,
                                      int32_t number_of_cores) {
  RTC_LOG(LS_INFO) << "VideoDecoderProxy::InitDecode ";
  if (!decoder_) return webrtc::kVideoCodecError;
  if (settings) FillExternalCodecSettings(*settings, &settings_);
  const int32_t result = decoder_->Init(&settings_, number_of_cores);
  if (result != 0) {
    RTC_LOG(LS_ERROR) << "VideoDecoderProxy::InitDecode failed, result:" << result;
    return webrtc::kVideoCodecError;
  }
  return webrtc::kVideoCodecOk;
}

int32_t VideoDecoderProxy::Decode(const webrtc::EncodedVideoImage& input_image, bool,
                                  const webrtc::RTPFragmentationHeader*,
                                  const webrtc::CodecSpecificFrameInfo* codec_specific_info,
                                  int64_t) {
  if (!decoder_) {
    RTC_LOG(LS_ERROR) << "VideoDecoderProxy::Decode no decoder_";
    return webrtc::kVideoCodecError;
  }
  if (!callback_) {
    RTC_LOG(LS_ERROR) << "VideoDecoderProxy::Decode no callback";
    return webrtc::kVideoCodecUninitialized;
  }
  if (!input_image.buffer || input_image.length == 0) return webrtc::kVideoCodecErrParameter;
  // The application decoder is an H.264 decoder: a frame of another codec is
  // not handed to it.
  if (codec_specific_info && codec_specific_info->codec_type != webrtc::kVideoCodecH264) {
    return webrtc::kVideoCodecErrParameter;
  }
  ExternalEncodedFrame frame;
  frame.data = input_image.buffer.get();
  frame.length = input_image.length;
  frame.size = input_image.capacity;
  frame.width = input_image.encoded_width;
  frame.height = input_image.encoded_height;
  frame.rtp_timestamp = input_image.timestamp;
  frame.frame_type = static_cast<int32_t>(input_image.frame_type);
  frame.rotation = input_image.rotation;
  return decoder_->Decode(&frame) == 0 ? webrtc::kVideoCodecOk : webrtc::kVideoCodecError;
}

int32_t VideoDecoderProxy::RegisterDecodeCompleteCallback(
    webrtc::DecodeCompleteCallback* callback) {
  RTC_LOG(LS_INFO) << "VideoDecoderProxy::RegisterDecodeCompleteCallback() callback:" << callback;
  callback_ = callback;
  if (!sink_) sink_ = std::make_unique<VideoDecoderSinkImpl>();
  sink_->SetDecodedCallBack(callback);
  if (decoder_) decoder_->RegisterSink(sink_.get());
  return webrtc::kVideoCodecOk;
}

int32_t VideoDecoderProxy::Release() {
  RTC_LOG(LS_INFO) << "VideoDecoderProxy::Release()";
  // The application's decoder is told before the sink it holds goes.
  if (decoder_ && sink_) decoder_->RegisterSink(nullptr);
  if (sink_) {
    sink_->SetDecodedCallBack(nullptr);
    sink_.reset();
  }
  callback_ = nullptr;
  if (!decoder_) return webrtc::kVideoCodecError;
  const int32_t result = decoder_->Release();
  if (result != 0) {
    RTC_LOG(LS_ERROR) << "VideoDecoderProxy::unInit failed, result:" << result;
    return webrtc::kVideoCodecError;
  }
  return webrtc::kVideoCodecOk;
}

uint32_t VideoDecoderProxy::GetIdrNr() {
  RTC_LOG(LS_VERBOSE) << "cannot get value!";
  return 0;
}

int32_t VideoDecoderProxy::GetFrameNum() {
  RTC_LOG(LS_VERBOSE) << "cannot get value!";
  return 0;
}

uint64_t VideoDecoderProxy::GetRpsiNatStr() {
  RTC_LOG(LS_VERBOSE) << "cannot get value!";
  return 0;
}

bool VideoDecoderProxy::NeedtoSendRpsi() {
  RTC_LOG(LS_VERBOSE) << "cannot get value!";
  return false;
}

VideoDecoderFactory::VideoDecoderFactory(std::unique_ptr<ExternalVideoDecoderSource> source)
    : source_(std::move(source)) {
  cricket::VideoCodec h264(0, "H264");
  h264.params.clear();
  supported_.push_back(h264);
  RTC_LOG(LS_INFO) << "New VideoDecoderFactory";
}

VideoDecoderFactory::~VideoDecoderFactory() { RTC_LOG(LS_INFO) << "~VideoDecoderFactory"; }

webrtc::VideoDecoder* VideoDecoderFactory::CreateVideoDecoder(webrtc::VideoCodecType type) {
  const std::optional<const char*> name = webrtc::VideoCodecTypeName(type);
  if (!name) {
    RTC_LOG(LS_ERROR) << "VideoDecoderFactory::no decoder type find:" << static_cast<int>(type);
    return nullptr;
  }
  cricket::VideoCodec wanted(0, *name);
  wanted.params.clear();
  if (!cricket::FindMatchingCodec(supported_, wanted)) {
    RTC_LOG(LS_ERROR) << "VideoDecoderFactory::no decoder find:" << *name;
    return nullptr;
  }
  RTC_LOG(LS_INFO) << "VideoDecoderFactory::FindMatchingCodec:" << *name;
  return new VideoDecoderProxy(source_ ? source_->CreateDecoder() : nullptr);
}

void VideoDecoderFactory::DestroyVideoDecoder(webrtc::VideoDecoder* decoder) {
  RTC_LOG(LS_INFO) << "VideoDecoderFactory::DestroyVideoDecoder";
  delete decoder;
}
