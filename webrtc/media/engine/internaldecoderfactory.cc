#include "webrtc/media/engine/internaldecoderfactory.h"

#include "webrtc/media/engine/nullvideodecoder.h"
#include "webrtc/modules/video_coding/codecs/h264/include/h264.h"
#include "webrtc/rtc_base/logging.h"

namespace cricket {

InternalDecoderFactory::InternalDecoderFactory()
    : InternalDecoderFactory(webrtc::IsH264CodecSupported()) {}

webrtc::VideoDecoder* InternalDecoderFactory::CreateVideoDecoder(webrtc::VideoCodecType type) {
  if (type == webrtc::kVideoCodecH264) {
    if (h264_supported_) return webrtc::CreateH264Decoder().release();
    RTC_LOG(LS_ERROR) << "Unable to create an H.264 decoder fallback. "
                      << "Decoding of this stream will be broken.";
    return new NullVideoDecoder();
  }
  RTC_LOG(LS_ERROR) << "Creating NullVideoDecoder for unsupported codec.";
  return new NullVideoDecoder();
}

void InternalDecoderFactory::DestroyVideoDecoder(webrtc::VideoDecoder* decoder) { delete decoder; }

}  // namespace cricket
