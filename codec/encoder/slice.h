#ifndef CODEC_ENCODER_SLICE_H_
#define CODEC_ENCODER_SLICE_H_

// The record of one slice: its header and its identity and counts. Records
// live in arrays and are copied bytewise when an array grows.

#include <stdint.h>

namespace wels {

// Named apart from the decoder's parsed slice header.
struct SWelsSliceHeader {
  int32_t iFirstMbInSlice;
};

struct SWelsSliceHeaderExt {
  SWelsSliceHeader sSliceHeader;
};

struct SSlice {
  SWelsSliceHeaderExt sSliceHeaderExt;
  int32_t iSliceIdx;  // -1: not used in the current picture
  int32_t uiThreadIdx;
  int32_t iSliceMbNum;  // macroblocks in the slice
};

}  // namespace wels

#endif  // CODEC_ENCODER_SLICE_H_
