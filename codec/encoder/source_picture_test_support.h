#ifndef CODEC_ENCODER_SOURCE_PICTURE_TEST_SUPPORT_H_
#define CODEC_ENCODER_SOURCE_PICTURE_TEST_SUPPORT_H_

// An I420 source picture over one packed buffer, for the tests, fuzzers and
// benchmarks that hand the encoder raw frames.

#include <stdint.h>

#include "codec/api/codec_def.h"

namespace wels_test {

// Planes Y, U, V of width x height one after another from `base`, at the
// time stamp `ms`.
inline wels::SWelsSourcePicture I420Picture(uint8_t* base, int32_t width, int32_t height, int64_t ms) {
  wels::SWelsSourcePicture pic = {};
  pic.iColorFormat = wels::videoFormatI420;
  pic.iPicWidth = width;
  pic.iPicHeight = height;
  pic.pData[0] = base;
  pic.pData[1] = base + width * height;
  pic.pData[2] = pic.pData[1] + width * height / 4;
  pic.iStride[0] = width;
  pic.iStride[1] = pic.iStride[2] = width / 2;
  pic.uiTimeStamp = ms;
  return pic;
}

}  // namespace wels_test

#endif  // CODEC_ENCODER_SOURCE_PICTURE_TEST_SUPPORT_H_
