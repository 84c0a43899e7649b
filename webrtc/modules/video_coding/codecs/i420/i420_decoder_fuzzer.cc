// The I420 decoder over the fuzzer's bytes as a payload: a delivered frame
// has the header's size, and the payload held all of its planes.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <optional>

#include "webrtc/api/video/video_frame.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/modules/video_coding/codecs/i420/i420_decoder.h"

namespace {

// Works out the size from the payload again, apart from the decoder's own arithmetic, and aborts
// on a mismatch. The other two Decoded overloads lead to the same check.
class SizeCheck : public webrtc::DecodeCompleteCallback {
 public:
  SizeCheck(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int32_t Decoded(webrtc::VideoFrame& frame) override {
    // Needs no length check of its own: the decoder refuses payloads under four bytes before it
    // calls back.
    const int width = (data_[0] << 8) | data_[1];
    const int height = (data_[2] << 8) | data_[3];
    const uint64_t chroma = uint64_t{(width + 1u) / 2} * ((height + 1u) / 2);
    if (frame.width() != width || frame.height() != height ||
        size_ < 4 + uint64_t{static_cast<uint32_t>(width)} * height + 2 * chroma) {
      abort();
    }
    return 0;
  }
  int32_t Decoded(webrtc::VideoFrame& frame, int64_t) override { return Decoded(frame); }
  void Decoded(webrtc::VideoFrame& frame, std::optional<int32_t>, std::optional<uint8_t>) override {
    Decoded(frame);
  }
  int32_t OnDecodedReferenceFrame(uint64_t) override { return 0; }
  int32_t OnDecodedPictureId(uint64_t) override { return 0; }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  webrtc::EncodedVideoImage image;
  image.buffer.reset(new uint8_t[size + 1]);
  // An empty input may come with a null pointer, which memcpy must not be given.
  if (size > 0) memcpy(image.buffer.get(), data, size);
  image.length = size;
  image.capacity = size + 1;
  image.complete = true;
  webrtc::VideoCodecSettings settings;
  // Any non-zero size passes InitDecode; the payload's header then replaces it.
  settings.width = 16;
  settings.height = 16;
  // Points into the image's own copy, which outlives the decode.
  SizeCheck check(image.buffer.get(), size);
  webrtc::I420Decoder decoder;
  decoder.InitDecode(&settings, 1);
  decoder.RegisterDecodeCompleteCallback(&check);
  // The result is ignored, as a refusal is a valid outcome for arbitrary bytes.
  decoder.Decode(image, false, nullptr, nullptr, 0);
  return 0;
}
