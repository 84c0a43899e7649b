/*
 * Holds the checks made before H.264 decoding and the QP lookup made on an access unit. Both are
 * free functions that keep no state: the caller passes in its reporter and its parser, whose state
 * carries over between calls.
 */
#include "webrtc/modules/video_coding/codecs/fakeh264/h264_decode_steps.h"

#include "webrtc/modules/video_coding/include/codec_specific_frame_info.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

int32_t CheckH264DecodeCall(bool ready, const DecodeCompleteCallback* callback,
                            const EncodedVideoImage& input,
                            const CodecSpecificFrameInfo* codec_specific_info,
                            CodecEventReporter* events) {
  // Tested first, because the warning below claims that InitDecode has been called.
  if (!ready) {
    events->ReportError();
    return kVideoCodecUninitialized;
  }
  if (!callback) {
    RTC_LOG(LS_WARNING) << "InitDecode() has been called, but a callback function has not been "
                           "set with RegisterDecodeCompleteCallback()";
    events->ReportError();
    return kVideoCodecUninitialized;
  }
  // Missing codec information is accepted; only information naming another codec is refused.
  if (!input.buffer || input.length == 0 ||
      (codec_specific_info && codec_specific_info->codec_type != kVideoCodecH264)) {
    events->ReportError();
    return kVideoCodecErrParameter;
  }
  return kVideoCodecOk;
}

std::optional<uint8_t> LastSliceQp(H264BitstreamParser* parser, const uint8_t* bytes,
                                   size_t length) {
  parser->ParseBitstream(bytes, length);
  int qp = 0;
  // An empty result keeps "none found" apart from 0, which is a valid QP.
  if (!parser->GetLastSliceQp(&qp)) return std::nullopt;
  return static_cast<uint8_t>(qp);
}

}  // namespace webrtc
