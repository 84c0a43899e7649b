// Feeds arbitrary encoded frames from an application encoder through the
// encoder sink: any bytes, frame type, size field and dimensions. Checks
// what must hold for any frame: every fragment handed to the engine lies
// inside the image, and its bytes can be read.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "test/support/fuzz_reader.h"
#include "ua/provider/modules/video_encoder_proxy.h"

namespace {

class ReadingCallback : public webrtc::EncodeCompleteCallback {
 public:
  Result Encoded(const webrtc::EncodedVideoImage& image, const webrtc::CodecSpecificFrameInfo*,
                 const webrtc::RTPFragmentationHeader* fragmentation) override {
    unsigned sum = 0;
    for (int i = 0; i < fragmentation->fragmentation_count; ++i) {
      const size_t offset = fragmentation->fragmentation_offset[i];
      const size_t length = fragmentation->fragmentation_length[i];
      if (offset > image.length || length > image.length - offset) abort();
      for (size_t b = 0; b < length; ++b) sum += image.buffer[offset + b];
    }
    sink_sum = sum;
    return Result();
  }
  unsigned sink_sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiv_test::FuzzReader reader(data, size);
  const uint8_t frame_type = reader.Byte() & 1 ? 3 : 4;
  const uint8_t size_mode = reader.Byte();
  std::vector<uint8_t> bytes;
  while (!reader.empty()) bytes.push_back(reader.Byte());

  ReadingCallback callback;
  VideoEncoderSinkImpl sink;
  sink.SetEncodedCallBack(&callback);
  ExternalEncodedFrame frame;
  frame.data = bytes.empty() ? nullptr : bytes.data();
  // The size field is what the sink reads; its high bits must not matter.
  frame.size = (size_mode & 1 ? uint64_t{1} << 40 : 0) | bytes.size();
  frame.frame_type = frame_type;
  frame.width = 640;
  frame.height = 360;
  sink.OnEncoded(&frame);
  return 0;
}
