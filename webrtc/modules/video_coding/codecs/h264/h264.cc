#include "webrtc/modules/video_coding/codecs/h264/include/h264.h"

#include "webrtc/api/kiv_global_config.h"
#include "webrtc/modules/video_coding/codecs/fakeh264/fake_openh264_decoder_impl.h"
#include "webrtc/modules/video_coding/codecs/h264/h264_encoder_impl.h"
#include "webrtc/modules/video_coding/codecs/h264/openh264_decoder_impl.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

bool IsH264CodecSupported() { return true; }

std::unique_ptr<VideoEncoder> CreateH264Encoder(const std::string& codec_name,
                                                const std::map<std::string, std::string>& params) {
  RTC_LOG(LS_INFO) << "Creating H264EncoderImpl.";
  return std::make_unique<H264EncoderImpl>(codec_name, params);
}

std::unique_ptr<VideoDecoder> CreateH264Decoder() {
  if (KivGlobalConfig::IsFake264DecoderEnabled()) {
    RTC_LOG(LS_INFO) << "Creating FakeOpenh264DecoderImpl.";
    return std::make_unique<FakeOpenh264DecoderImpl>();
  }
  RTC_LOG(LS_INFO) << "Creating Openh264DecoderImpl.";
  return std::make_unique<Openh264DecoderImpl>();
}

}  // namespace webrtc
