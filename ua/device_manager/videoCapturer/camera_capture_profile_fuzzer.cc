// Runs both profile routines over a capability list of any length and
// content (held in a buffer of exactly n entries, so ASan sees any read
// past it) and any request and high-def flag: the answer is an index into
// the list or -1, an exact or exchanged match is always taken at its index.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>

#include "ua/device_manager/videoCapturer/camera_capture_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHeader = 2 * sizeof(int32_t) + 1;
  constexpr size_t kEntry = 2 * sizeof(int32_t);
  if (size < kHeader) return 0;
  int32_t width, height;
  memcpy(&width, data, sizeof(width));
  memcpy(&height, data + sizeof(width), sizeof(height));
  const bool high_def = data[2 * sizeof(int32_t)] & 1;
  const int n = static_cast<int>((size - kHeader) / kEntry);
  std::unique_ptr<CaptureCapability[]> list(new CaptureCapability[n > 0 ? n : 1]);
  for (int i = 0; i < n; ++i) {
    memcpy(&list[i].width, data + kHeader + i * kEntry, sizeof(int32_t));
    memcpy(&list[i].height, data + kHeader + i * kEntry + sizeof(int32_t), sizeof(int32_t));
  }
  const int scale = AdaptResolutionByScaleMode(list.get(), n, width, height, high_def);
  const int closer = AdaptResolutionByCloserMode(list.get(), n, width, height);
  if (scale < -1 || scale >= n || closer < -1 || closer >= n) __builtin_trap();
  if (width != 0 && height != 0) {
    for (int i = 0; i < n; ++i) {
      const bool match = (list[i].width == width && list[i].height == height) ||
                         (list[i].width == height && list[i].height == width);
      if (!match) continue;
      if (scale != i || closer != i) __builtin_trap();
      break;
    }
  }
  return 0;
}
