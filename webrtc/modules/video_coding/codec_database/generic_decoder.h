#ifndef WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_GENERIC_DECODER_H_
#define WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_GENERIC_DECODER_H_

#include <stdint.h>

#include <memory>

#include "webrtc/modules/video_coding/include/video_decoder.h"

namespace webrtc {

// The video coding module's hold on one decoder. An internal decoder is
// owned and deleted with it; an external one (the application's) is only
// borrowed.
class VCMGenericDecoder {
 public:
  VCMGenericDecoder(VideoDecoder* decoder, bool is_external);
  VCMGenericDecoder(const VCMGenericDecoder&) = delete;
  VCMGenericDecoder& operator=(const VCMGenericDecoder&) = delete;
  ~VCMGenericDecoder();

  // The decoder's Release.
  int32_t Release() { return decoder_->Release(); }
  bool IsExternal() const { return owned_decoder_ == nullptr; }

 private:
  VideoDecoder* const decoder_;
  const std::unique_ptr<VideoDecoder> owned_decoder_;  // null when external
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_GENERIC_DECODER_H_
