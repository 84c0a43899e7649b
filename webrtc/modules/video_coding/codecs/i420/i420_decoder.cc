/*
 * Unpacks an uncompressed picture: Decode reads the size from the payload's header, checks that
 * all three planes are there, copies them into a new buffer and calls the callback before
 * returning. InitDecode must come first, but its width and height are only checked and stored,
 * since each payload's header replaces them.
 */
#include "webrtc/modules/video_coding/codecs/i420/i420_decoder.h"

#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

namespace {

constexpr size_t kI420HeaderSize = 4;

}  // namespace

int32_t I420Decoder::InitDecode(const VideoCodecSettings* settings, int32_t /*number_of_cores*/) {
  if (settings == nullptr || settings->width == 0 || settings->height == 0) {
    return kVideoCodecErrParameter;
  }
  width_ = settings->width;
  height_ = settings->height;
  inited_ = true;
  return kVideoCodecOk;
}

int32_t I420Decoder::Decode(const EncodedVideoImage& input_image, bool /*missing_frames*/,
                            const RTPFragmentationHeader* /*fragmentation*/,
                            const CodecSpecificFrameInfo* /*codec_specific_info*/,
                            int64_t /*render_time_ms*/) {
  // The order of the checks decides the answer: an image without a buffer gets -4 even when no
  // callback is set.
  if (input_image.buffer == nullptr) return kVideoCodecErrParameter;
  if (decode_complete_callback_ == nullptr) return kVideoCodecUninitialized;
  if (input_image.length == 0 || !input_image.complete) return kVideoCodecErrParameter;
  if (!inited_) return kVideoCodecUninitialized;
  if (input_image.length < kI420HeaderSize) return kVideoCodecError;

  const uint8_t* const buffer = input_image.buffer.get();
  // Bytes 01 40 00 F0 give 320 x 240.
  width_ = (buffer[0] << 8) | buffer[1];
  height_ = (buffer[2] << 8) | buffer[3];
  // A header of 0 x 0 would make an empty picture.
  if (width_ == 0 || height_ == 0) return kVideoCodecError;
  // 65535 x 65535 pictures pass 2^32 bytes.
  const uint64_t chroma_size = uint64_t{(width_ + 1u) / 2} * ((height_ + 1u) / 2);
  // For 3 x 3, luma takes 9 bytes and each chroma plane 2 x 2 = 4, so 17 plus the header makes 21.
  // Extra bytes at the end are accepted.
  const uint64_t picture_size = uint64_t{static_cast<uint32_t>(width_)} * height_ + 2 * chroma_size;
  if (input_image.length < picture_size + kI420HeaderSize) return kVideoCodecError;

  const uint8_t* const y = buffer + kI420HeaderSize;
  // Multiplied as size_t because the product can pass the range of int. The length check above
  // keeps all three plane pointers inside the payload.
  const uint8_t* const u = y + static_cast<size_t>(width_) * height_;
  const uint8_t* const v = u + chroma_size;
  const int chroma_width = (width_ + 1) / 2;
  // The planes are copied, so the frame does not depend on the payload's memory.
  rtc::scoped_refptr<I420Buffer> frame_buffer =
      I420Buffer::Copy(width_, height_, y, width_, u, chroma_width, v, chroma_width);
  if (!frame_buffer) return kVideoCodecMemory;
  VideoFrame decoded_image(frame_buffer, input_image.timestamp, 0, kVideoRotation_0);
  decode_complete_callback_->Decoded(decoded_image);
  return kVideoCodecOk;
}

int32_t I420Decoder::RegisterDecodeCompleteCallback(DecodeCompleteCallback* callback) {
  decode_complete_callback_ = callback;
  return kVideoCodecOk;
}

// The callback stays registered, so InitDecode alone makes decoding possible again.
int32_t I420Decoder::Release() {
  inited_ = false;
  return kVideoCodecOk;
}

uint32_t I420Decoder::GetIdrNr() {
  RTC_LOG(LS_VERBOSE) << "cannot get value!";
  return 0;
}

int32_t I420Decoder::GetFrameNum() {
  RTC_LOG(LS_VERBOSE) << "cannot get value!";
  return 0;
}

uint64_t I420Decoder::GetRpsiNatStr() {
  RTC_LOG(LS_VERBOSE) << "cannot get value!";
  return 0;
}

bool I420Decoder::NeedtoSendRpsi() {
  RTC_LOG(LS_VERBOSE) << "cannot get value!";
  return false;
}

}  // namespace webrtc
