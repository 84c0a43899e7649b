// Hands the sink adapter application frames of any description: size,
// stride, type and the sink's wants come from the input, the bytes after
// the head are the frame, as long as the input makes them (a read past them
// is the sanitizer's to see). Every frame that reaches the sink must hold
// the planes it describes.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "ua/provider/modules/video_sink_adapter.h"

namespace {

class CheckingSink : public SdkFrameSink {
 public:
  SinkWants GetWants() override { return wants; }
  void OnFrame(const SdkVideoFrame& frame) override {
    if (frame.type != SdkVideoFrame::kI420 || !frame.planes[0]) return;
    // Touch every byte the record claims, so that a wrong claim is a read
    // outside its buffer.
    const int chroma_width = (frame.width + 1) / 2;
    const int chroma_height = (frame.height + 1) / 2;
    uint32_t sum = 0;
    for (int y = 0; y < frame.height; ++y)
      for (int x = 0; x < frame.width; ++x) sum += frame.planes[0][y * frame.strides[0] + x];
    for (int p = 1; p < 3; ++p)
      for (int y = 0; y < chroma_height; ++y)
        for (int x = 0; x < chroma_width; ++x) sum += frame.planes[p][y * frame.strides[p] + x];
    if (frame.data_length < static_cast<uint64_t>(frame.width) * frame.height) abort();
    checksum += sum;
  }
  SinkWants wants;
  uint32_t checksum = 0;
};

int16_t Read16(const uint8_t* data) {
  int16_t value;
  memcpy(&value, data, sizeof(value));
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHead = 12;
  if (size < kHead) return 0;
  static const int32_t kTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 0};
  CheckingSink sink;
  sink.wants.width = data[8] % 4 == 0 ? 0 : data[8];
  sink.wants.height = data[9] % 4 == 0 ? 0 : data[9];
  sink.wants.mode = data[10] % 8;
  sink.wants.frame_type = data[11] & 1 ? 1 : 14;
  VideoSinkAdapter adapter(&sink, sink.wants);

  const std::vector<uint8_t> bytes(data + kHead, data + size);
  SdkVideoFrame frame;
  frame.data = bytes.empty() ? nullptr : bytes.data();
  frame.data_length = bytes.size();
  frame.width = Read16(data);
  frame.height = Read16(data + 2);
  frame.source_strides[0] = Read16(data + 4);
  frame.type = kTypes[data[6] % (sizeof(kTypes) / sizeof(kTypes[0]))];
  adapter.ConvertAndForward(frame);
  return 0;
}
