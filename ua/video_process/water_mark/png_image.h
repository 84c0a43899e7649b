#ifndef UA_VIDEO_PROCESS_WATER_MARK_PNG_IMAGE_H_
#define UA_VIDEO_PROCESS_WATER_MARK_PNG_IMAGE_H_

#include <stdint.h>

#include <string>
#include <vector>

// A decoded PNG: 8-bit B, G, R, A samples, rows without padding.
struct PngImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t format = 0;  // libpng's simplified-API format code
  std::vector<uint8_t> pixels;
};

// 0 with `*image` filled, -1 (with a log line) when the PNG cannot be read.
int DecodePNG(const std::string& path, PngImage* image);
int DecodePNG(const uint8_t* bytes, int length, PngImage* image);

#endif  // UA_VIDEO_PROCESS_WATER_MARK_PNG_IMAGE_H_
