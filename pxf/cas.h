#ifndef PXF_CAS_H_
#define PXF_CAS_H_

#include <stdint.h>

#include "pxf/cas_kernels.h"
#include "pxf/pal_thread_pool.h"
#include "webrtc/rtc_base/mutex.h"

namespace pxf {

class Cas;

// One parallel run of the kernel over a range of rows.
class Cas_Pal : public PalLoop {
 public:
  Cas_Pal(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height, float strength,
          const Cas& filter)
      : src_(src), src_stride_(src_stride), dst_(dst), dst_stride_(dst_stride), width_(width), height_(height),
        strength_(strength), filter_(filter) {}
  void operator()(const PalRange& range) override;

 private:
  const uint8_t* src_;
  int src_stride_;
  uint8_t* dst_;
  int dst_stride_;
  int width_;
  int height_;
  float strength_;
  const Cas& filter_;
};

// The contrast-adaptive sharpening filter for the luma plane. config may run
// while another thread processes; only one processing call at a time.
class Cas {
 public:
  static constexpr float kDefaultStrength = 0.85f;

  // `planes` is ignored: only luma is filtered.
  Cas(int planes, int threads, float strength);
  ~Cas();
  Cas(const Cas&) = delete;
  Cas& operator=(const Cas&) = delete;

  int config(int planes, int threads, float strength);
  int process_luma(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height,
                   float strength);
  int process(const uint8_t* src, int src_format, uint8_t* dst, int dst_format, int width, int height);

  float strength();
  int threads();
  // The in-place copy buffer, null until the first in-place call.
  const uint8_t* copy_buffer() const { return copy_; }

 private:
  friend class Cas_Pal;
  void Run(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height, float strength);
  // Makes the copy buffer fit the picture; false when it cannot be allocated.
  bool FitCopyBuffer(int width, int height, int stride);

  rtc::Mutex lock_;
  int threads_ RTC_GUARDED_BY(lock_);
  int64_t affinity_;
  float strength_ RTC_GUARDED_BY(lock_);
  int planes_ RTC_GUARDED_BY(lock_) = 1;
  CasKernel kernel_ = cas_sharpen_c;
  uint8_t* copy_ = nullptr;
  int copy_width_ = 0;
  int copy_height_ = 0;
  int copy_stride_ = 0;
};

}  // namespace pxf

#endif  // PXF_CAS_H_
