#ifndef CODEC_DECODER_MB_NEIGHBOURS_H_
#define CODEC_DECODER_MB_NEIGHBOURS_H_

// What a macroblock's parsers know of its neighbours: a neighbour counts when
// it exists and lies in the same slice; its type and coded-block pattern are 0
// otherwise.

#include <stdint.h>

namespace wels {

struct SMbNeighbours {
  int32_t iTopAvail;
  int32_t iLeftAvail;
  int32_t iTopRightAvail;
  int32_t iTopLeftAvail;
  int32_t iLeftType;
  int32_t iTopType;
  int32_t iTopLeftType;
  int32_t iTopRightType;
  uint8_t iTopCbp;
  uint8_t iLeftCbp;
};
typedef SMbNeighbours* PMbNeighbours;

// Availability bits of the intra 16x16 and chroma mode checks.
constexpr int32_t kTopAvailable = 1;
constexpr int32_t kTopLeftAvailable = 2;
constexpr int32_t kLeftAvailable = 4;

}  // namespace wels

#endif  // CODEC_DECODER_MB_NEIGHBOURS_H_
