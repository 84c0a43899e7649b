// Decodes fuzzer bytes as a PNG from memory, then draws the watermark with a
// fuzzer configuration (rectangle, scale, normalisation, alpha) into frames
// of fuzzer sizes and strides, mirrored or not, each plane in a buffer of
// exactly its rows (ASan sees any write outside the frame).

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "ua/video_process/water_mark/png_video_watermark.h"

namespace {

float TakeFloat(const uint8_t** data, size_t* size) {
  float value = 0;
  if (*size >= sizeof(value)) {
    memcpy(&value, *data, sizeof(value));
    *data += sizeof(value);
    *size -= sizeof(value);
  }
  return value;
}

uint8_t TakeByte(const uint8_t** data, size_t* size) {
  if (*size == 0) return 0;
  const uint8_t value = **data;
  ++*data;
  --*size;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EffectConfig config;
  config.normalized = TakeByte(&data, &size) & 1;
  config.scale = TakeFloat(&data, &size);
  config.l_x = TakeFloat(&data, &size);
  config.l_y = TakeFloat(&data, &size);
  config.l_w = TakeFloat(&data, &size);
  config.l_h = TakeFloat(&data, &size);
  const float alpha = TakeFloat(&data, &size);
  const int width = 16 + TakeByte(&data, &size);
  const int height = 16 + TakeByte(&data, &size);
  const int pad = TakeByte(&data, &size) % 8;
  const bool mirror = TakeByte(&data, &size) & 1;
  PngVideoWaterMark mark;
  mark.DecodePNG(data, static_cast<int>(size), alpha);
  mark.SetConfig(config);
  const int chroma_width = (width + 1) / 2;
  const int chroma_height = (height + 1) / 2;
  std::vector<uint8_t> y(static_cast<size_t>(width + pad) * height);
  std::vector<uint8_t> u(static_cast<size_t>(chroma_width + pad) * chroma_height);
  std::vector<uint8_t> v(static_cast<size_t>(chroma_width + 2 * pad) * chroma_height);
  I420Planes frame;
  frame.planes[0] = y.data();
  frame.planes[1] = u.data();
  frame.planes[2] = v.data();
  frame.strides[0] = width + pad;
  frame.strides[1] = chroma_width + pad;
  frame.strides[2] = chroma_width + 2 * pad;
  frame.width = width;
  frame.height = height;
  mark.ProcessFrame(mirror, frame);
  return 0;
}
