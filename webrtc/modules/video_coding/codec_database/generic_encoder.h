#ifndef WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_GENERIC_ENCODER_H_
#define WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_GENERIC_ENCODER_H_

#include <stdint.h>

#include "webrtc/modules/video_coding/include/video_encoder.h"

namespace webrtc {

// The video coding module's hold on the send encoder, which it borrows
// (the application or the media engine owns it).
class VCMGenericEncoder {
 public:
  VCMGenericEncoder(VideoEncoder* encoder, bool internal_source)
      : encoder_(encoder), internal_source_(internal_source) {}
  VCMGenericEncoder(const VCMGenericEncoder&) = delete;
  VCMGenericEncoder& operator=(const VCMGenericEncoder&) = delete;

  // The encoder's Release.
  int32_t Release() { return encoder_->Release(); }
  // True when the encoder captures its own frames.
  bool InternalSource() const { return internal_source_; }

 private:
  VideoEncoder* const encoder_;
  const bool internal_source_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_GENERIC_ENCODER_H_
