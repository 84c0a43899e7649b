#ifndef CODEC_PROCESSING_VAA_MEASURE_H_
#define CODEC_PROCESSING_VAA_MEASURE_H_

// The walk over a picture's macroblocks shared by every form of the
// statistics kernels: a form supplies the measure of one macroblock's four
// 8x8 blocks, the walk stores what the kernel outputs.

#include <stdint.h>

namespace wels {

// Internal linkage: the files built for different instruction sets each
// keep their own copy (a shared inline copy could be one compiled for a
// later set than the caller's).
namespace {

struct SVaaBlockStats {
  int32_t sad, sd, sum, square_sum, ssd;
  int32_t mad;
};

// (current, reference, stride, the four blocks' statistics out)
typedef void (*PVaaMacroblockFunc)(const uint8_t* cur, const uint8_t* ref, int32_t stride, SVaaBlockStats out[4]);

// The output arrays of a kernel; null ones are not written.
struct SVaaOutputs {
  int32_t* sad8x8 = nullptr;
  int32_t* sd8x8 = nullptr;
  uint8_t* mad8x8 = nullptr;
  int32_t* sum16x16 = nullptr;
  int32_t* square_sum16x16 = nullptr;
  int32_t* ssd16x16 = nullptr;
};

// The frame SAD is summed in 64 bits and stored saturated: black against
// white over 36864 macroblocks (4096x2304) is 2,406,481,920, beyond 32 bits.
inline int32_t VaaFrameSad(int64_t total) { return total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total); }

inline void VaaMeasurePicture(PVaaMacroblockFunc measure, const uint8_t* cur, const uint8_t* ref, int32_t width,
                              int32_t height, int32_t stride, int32_t* frame_sad, const SVaaOutputs& out) {
  const int32_t mb_width = width >> 4;
  const int32_t mb_height = height >> 4;
  int64_t total = 0;
  for (int32_t my = 0; my < mb_height; ++my) {
    for (int32_t mx = 0; mx < mb_width; ++mx) {
      const int32_t m = my * mb_width + mx;
      const intptr_t at = static_cast<intptr_t>(16 * my) * stride + 16 * mx;
      SVaaBlockStats s[4];
      measure(cur + at, ref + at, stride, s);
      int32_t sum = 0, square_sum = 0, ssd = 0;
      for (int32_t k = 0; k < 4; ++k) {
        out.sad8x8[4 * m + k] = s[k].sad;
        if (out.sd8x8)
          out.sd8x8[4 * m + k] = s[k].sd;
        if (out.mad8x8)
          out.mad8x8[4 * m + k] = static_cast<uint8_t>(s[k].mad);
        total += s[k].sad;
        sum += s[k].sum;
        square_sum += s[k].square_sum;
        ssd += s[k].ssd;
      }
      if (out.sum16x16) {
        out.sum16x16[m] = sum;
        out.square_sum16x16[m] = square_sum;
      }
      if (out.ssd16x16)
        out.ssd16x16[m] = ssd;
    }
  }
  *frame_sad = VaaFrameSad(total);
}

// The five kernels over one macroblock measure.
template <PVaaMacroblockFunc kMeasure>
struct VaaKernelsOf {
  static void SadBgd(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                     int32_t* frame_sad, int32_t* sad8x8, int32_t* sd8x8, uint8_t* mad8x8) {
    SVaaOutputs out;
    out.sad8x8 = sad8x8;
    out.sd8x8 = sd8x8;
    out.mad8x8 = mad8x8;
    VaaMeasurePicture(kMeasure, cur, ref, width, height, stride, frame_sad, out);
  }
  static void SadSsdBgd(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                        int32_t* frame_sad, int32_t* sad8x8, int32_t* sum16x16, int32_t* square_sum16x16,
                        int32_t* ssd16x16, int32_t* sd8x8, uint8_t* mad8x8) {
    SVaaOutputs out;
    out.sad8x8 = sad8x8;
    out.sd8x8 = sd8x8;
    out.mad8x8 = mad8x8;
    out.sum16x16 = sum16x16;
    out.square_sum16x16 = square_sum16x16;
    out.ssd16x16 = ssd16x16;
    VaaMeasurePicture(kMeasure, cur, ref, width, height, stride, frame_sad, out);
  }
  static void Sad(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                  int32_t* frame_sad, int32_t* sad8x8) {
    SVaaOutputs out;
    out.sad8x8 = sad8x8;
    VaaMeasurePicture(kMeasure, cur, ref, width, height, stride, frame_sad, out);
  }
  static void SadVar(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                     int32_t* frame_sad, int32_t* sad8x8, int32_t* sum16x16, int32_t* square_sum16x16) {
    SVaaOutputs out;
    out.sad8x8 = sad8x8;
    out.sum16x16 = sum16x16;
    out.square_sum16x16 = square_sum16x16;
    VaaMeasurePicture(kMeasure, cur, ref, width, height, stride, frame_sad, out);
  }
  static void SadSsd(const uint8_t* cur, const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                     int32_t* frame_sad, int32_t* sad8x8, int32_t* sum16x16, int32_t* square_sum16x16,
                     int32_t* ssd16x16) {
    SVaaOutputs out;
    out.sad8x8 = sad8x8;
    out.sum16x16 = sum16x16;
    out.square_sum16x16 = square_sum16x16;
    out.ssd16x16 = ssd16x16;
    VaaMeasurePicture(kMeasure, cur, ref, width, height, stride, frame_sad, out);
  }
};

}  // namespace
}  // namespace wels

#endif  // CODEC_PROCESSING_VAA_MEASURE_H_
