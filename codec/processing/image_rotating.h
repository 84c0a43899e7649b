#ifndef CODEC_PROCESSING_IMAGE_ROTATING_H_
#define CODEC_PROCESSING_IMAGE_ROTATING_H_

// Method 11: rotates a picture by 90, 180 or 270 degrees (the method
// argument) into the destination's planes. Planes are tightly packed (rows
// of width samples, no stride); a sample is the record's size in bits / 8
// bytes. The framework hands every method 0, so through it the method
// answers kVpNotSupported.

#include <stdint.h>

#include "codec/processing/strategy.h"

namespace WelsVP {

// (source, destination, bytes per sample, source width, source height)
typedef void (*PRotateFunc)(const uint8_t* src, uint8_t* dst, int32_t bytes, int32_t width, int32_t height);

void RotateImage90_c(const uint8_t* src, uint8_t* dst, int32_t bytes, int32_t width, int32_t height);
void RotateImage180_c(const uint8_t* src, uint8_t* dst, int32_t bytes, int32_t width, int32_t height);
void RotateImage270_c(const uint8_t* src, uint8_t* dst, int32_t bytes, int32_t width, int32_t height);

class CImageRotating : public IStrategy {
 public:
  explicit CImageRotating(uint32_t cpu_features);

  int32_t Process(int32_t angle, VpPicture* src, VpPicture* dst) override;
};

}  // namespace WelsVP

#endif  // CODEC_PROCESSING_IMAGE_ROTATING_H_
