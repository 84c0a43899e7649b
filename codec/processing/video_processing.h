#ifndef CODEC_PROCESSING_VIDEO_PROCESSING_H_
#define CODEC_PROCESSING_VIDEO_PROCESSING_H_

// The video-processing framework as its users see it: an interface made
// for a version value, whose Process runs one method from a source pixel
// map into a destination one.

#include <stdint.h>

namespace wels {

constexpr int32_t kVpMethodDownsampling = 5;
constexpr int32_t kVpFormatI420 = 23;

struct SRect {
  int32_t iRectTop;
  int32_t iRectLeft;
  int32_t iRectWidth;
  int32_t iRectHeight;
};

struct SPixMap {
  void* pPixel[3];
  int32_t iSizeInBits;  // per sample: 8
  int32_t iStride[3];
  SRect sRect;
  int32_t eFormat;
};

class IWelsVP {
 public:
  virtual ~IWelsVP() {}
  // 0, or a negative result.
  virtual int32_t Process(int32_t method, SPixMap* src, SPixMap* dst) = 0;
};

// The framework is not available yet: no interface is made. 0 when *out
// was made, else a negative result.
int32_t CreateVideoProcessInterface(IWelsVP** out, int32_t version);
int32_t DestroyVideoProcessInterface(IWelsVP* vp, int32_t version);

}  // namespace wels

#endif  // CODEC_PROCESSING_VIDEO_PROCESSING_H_
