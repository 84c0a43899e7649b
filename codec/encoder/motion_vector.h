#ifndef CODEC_ENCODER_MOTION_VECTOR_H_
#define CODEC_ENCODER_MOTION_VECTOR_H_

#include <stdint.h>

namespace wels {

// A motion vector in quarter samples (the integer search works in whole
// samples). Vector ranges include their minimum and exclude their maximum.
struct SMVUnitXY {
  int16_t iMvX;
  int16_t iMvY;
};

}  // namespace wels

#endif  // CODEC_ENCODER_MOTION_VECTOR_H_
