/*
 * Passes H.264 access units on undecoded. InitDecode and RegisterDecodeCompleteCallback, in either
 * order, prepare the object; Decode then checks the call and leaves the work to Deliver, which
 * wraps a copy of the bytes in a frame and reports it with the last slice QP found.
 */
#include "webrtc/modules/video_coding/codecs/fakeh264/fake_openh264_decoder_impl.h"

#include "webrtc/api/video/encoded_data_holder.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/modules/video_coding/codecs/fakeh264/h264_decode_steps.h"

namespace webrtc {

FakeOpenh264DecoderImpl::FakeOpenh264DecoderImpl()
    : events_("WebRTC.Video.H264DecoderImpl.Event") {}

int32_t FakeOpenh264DecoderImpl::InitDecode(const VideoCodecSettings* settings, int32_t) {
  // Comes before the settings check, so a refused call still counts as an init.
  events_.ReportInit();
  if (settings && settings->codec_type != kVideoCodecH264) {
    events_.ReportError();
    return kVideoCodecErrParameter;
  }
  initialized_ = true;
  if (settings) {
    width_ = settings->width;
    height_ = settings->height;
  }
  return kVideoCodecOk;
}

int32_t FakeOpenh264DecoderImpl::Decode(const EncodedVideoImage& input_image, bool,
                                        const RTPFragmentationHeader*,
                                        const CodecSpecificFrameInfo* codec_specific_info,
                                        int64_t) {
  const int32_t refused =
      CheckH264DecodeCall(initialized_, callback_, input_image, codec_specific_info, &events_);
  if (refused != kVideoCodecOk) return refused;
  return Deliver(input_image);
}

int32_t FakeOpenh264DecoderImpl::Deliver(const EncodedVideoImage& access_unit) {
  // Repeated from Decode's checks because Deliver is public and can be called directly.
  if (!callback_) return kVideoCodecUninitialized;
  EncodedDataHolder* holder =
      CopyIntoEncodedDataHolder(access_unit.buffer.get(), access_unit.length);
  VideoFrame frame(holder, access_unit.timestamp, 0, kVideoRotation_0, width_, height_);
  frame.set_encoded_size(static_cast<int64_t>(access_unit.length));
  frame.set_receive_finish_time_ms(access_unit.receive_finish_time_ms);

  // parser_ lives as long as the decoder, since a slice's QP depends on parameter sets that may
  // have arrived in earlier units.
  callback_->Decoded(frame, std::nullopt,
                     LastSliceQp(&parser_, access_unit.buffer.get(), access_unit.length));
  return kVideoCodecOk;
}

int32_t FakeOpenh264DecoderImpl::RegisterDecodeCompleteCallback(
    DecodeCompleteCallback* callback) {
  callback_ = callback;
  return kVideoCodecOk;
}

int32_t FakeOpenh264DecoderImpl::Release() {
  // Callback and frame size survive, so InitDecode with null settings resumes with both.
  initialized_ = false;
  return kVideoCodecOk;
}

}  // namespace webrtc
