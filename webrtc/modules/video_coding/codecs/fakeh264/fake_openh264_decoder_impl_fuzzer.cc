// The pass-through decoder over the fuzzer's bytes as an access unit: one
// frame carrying exactly those bytes, its holder released once, whatever
// the slice headers say.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <optional>

#include "webrtc/api/video/encoded_data_holder.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/modules/video_coding/codecs/fakeh264/fake_openh264_decoder_impl.h"

namespace {

// Calls abort() on any mismatch, which is how the fuzzer notices a failure.
class SameBytes : public webrtc::DecodeCompleteCallback {
 public:
  SameBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Pass-through frames arrive through the three-argument overload; a call to either of the others
  // is a failure.
  int32_t Decoded(webrtc::VideoFrame&) override { abort(); }
  int32_t Decoded(webrtc::VideoFrame&, int64_t) override { abort(); }
  void Decoded(webrtc::VideoFrame& frame, std::optional<int32_t>,
               std::optional<uint8_t> qp) override {
    auto* holder = static_cast<webrtc::EncodedDataHolder*>(frame.encoded_data());
    // The size is compared before memcmp runs, so the comparison stays within the copied bytes. A
    // QP may be absent, but a present one must lie within H.264's 0 to 51.
    if (!holder || frame.video_frame_buffer() || frame.encoded_size() != static_cast<int64_t>(size_) ||
        memcmp(holder->data(), data_, size_) != 0 || (qp && *qp > 51)) {
      abort();
    }
    holder->Release();
    ++frames;
  }
  int32_t OnDecodedReferenceFrame(uint64_t) override { return 0; }
  int32_t OnDecodedPictureId(uint64_t) override { return 0; }

  int frames = 0;

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  webrtc::EncodedVideoImage image;
  // The spare byte gives a real buffer even at size 0, so that refusal rests on the length.
  image.buffer.reset(new uint8_t[size + 1]);
  if (size > 0) memcpy(image.buffer.get(), data, size);
  image.length = size;
  image.capacity = size + 1;
  image.complete = true;
  SameBytes check(data, size);
  webrtc::FakeOpenh264DecoderImpl decoder;
  decoder.InitDecode(nullptr, 1);
  decoder.RegisterDecodeCompleteCallback(&check);
  const int32_t result = decoder.Decode(image, false, nullptr, nullptr, 0);
  // Two outcomes pass: empty input with an error and no frame, or non-empty input with 0 and
  // exactly one frame.
  if ((size == 0) != (result != 0) || check.frames != (size ? 1 : 0)) abort();
  return 0;
}
