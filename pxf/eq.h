#ifndef PXF_EQ_H_
#define PXF_EQ_H_

#include <stdint.h>

#include "webrtc/rtc_base/mutex.h"

// The contrast and brightness filter: every value goes through one linear
// map, a gain around mid-grey and an offset, in Q12 fixed point.

namespace pxf {

// out = clamp(((G * p) >> 12) + K) with G = trunc(gain * 4096) and
// K = trunc(offset * 100 + 100) * 511 / 200 - (G >> 5) - 128.
void eq_adjust(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height, double gain,
               double offset);

// config may run while another thread processes; the thread counts are
// accepted and ignored.
class Eq {
 public:
  static constexpr double kDefaultGain = 1.0;
  static constexpr double kDefaultOffset = 0.0;

  Eq(int threads, double gain, double offset);
  Eq(const Eq&) = delete;
  Eq& operator=(const Eq&) = delete;

  // Out-of-range or NaN values keep the previous ones.
  int config(int threads, double gain, double offset);
  int process_luma(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height);
  int process(const uint8_t* src, int src_format, uint8_t* dst, int dst_format, int width, int height);

  double gain();
  double offset();

 private:
  void Settings(double* gain, double* offset);

  rtc::Mutex lock_;
  double gain_ RTC_GUARDED_BY(lock_);
  double offset_ RTC_GUARDED_BY(lock_);
};

}  // namespace pxf

#endif  // PXF_EQ_H_
