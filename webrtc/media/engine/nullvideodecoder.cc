#include "webrtc/media/engine/nullvideodecoder.h"

#include "webrtc/rtc_base/logging.h"

namespace cricket {

int32_t NullVideoDecoder::InitDecode(const webrtc::VideoCodecSettings* /*settings*/,
                                     int32_t /*number_of_cores*/) {
  RTC_LOG(LS_ERROR) << "Can't initialize NullVideoDecoder.";
  return webrtc::kVideoCodecOk;
}

int32_t NullVideoDecoder::Decode(const webrtc::EncodedVideoImage& /*input_image*/,
                                 bool /*missing_frames*/,
                                 const webrtc::RTPFragmentationHeader* /*fragmentation*/,
                                 const webrtc::CodecSpecificFrameInfo* /*codec_specific_info*/,
                                 int64_t /*render_time_ms*/) {
  RTC_LOG(LS_ERROR) << "The NullVideoDecoder doesn't support decoding.";
  return webrtc::kVideoCodecOk;
}

int32_t NullVideoDecoder::RegisterDecodeCompleteCallback(
    webrtc::DecodeCompleteCallback* /*callback*/) {
  RTC_LOG(LS_ERROR) << "Can't register decode complete callback on NullVideoDecoder.";
  return webrtc::kVideoCodecOk;
}

uint32_t NullVideoDecoder::GetIdrNr() {
  RTC_LOG(LS_VERBOSE) << "Can't get value";
  return 0;
}

int32_t NullVideoDecoder::GetFrameNum() {
  RTC_LOG(LS_VERBOSE) << "Can't get value";
  return 0;
}

uint64_t NullVideoDecoder::GetRpsiNatStr() {
  RTC_LOG(LS_VERBOSE) << "Can't get value";
  return 0;
}

bool NullVideoDecoder::NeedtoSendRpsi() {
  RTC_LOG(LS_VERBOSE) << "Can't get value";
  return false;
}

}  // namespace cricket
