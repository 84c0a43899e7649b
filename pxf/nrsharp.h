#ifndef PXF_NRSHARP_H_
#define PXF_NRSHARP_H_

#include <stdint.h>

#include <atomic>

#include "pxf/nrsharp_kernels.h"
#include "pxf/pal_thread_pool.h"
#include "webrtc/rtc_base/mutex.h"

namespace pxf {

class NrSharp;

// One parallel run: filters every band whose written rows lie in its range,
// with a scratch block of its own.
class Nrsharp_PalLoop : public PalLoop {
 public:
  Nrsharp_PalLoop(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height,
                  float sharp_str, float noise_threshold, int bands, uint8_t* first_m, NrSharp& filter)
      : src_(src), src_stride_(src_stride), dst_(dst), dst_stride_(dst_stride), width_(width), height_(height),
        sharp_str_(sharp_str), noise_threshold_(noise_threshold), bands_(bands), first_m_(first_m),
        filter_(filter) {}
  void operator()(const PalRange& range) override;
  // A job could not get its scratch block: its rows are not written.
  bool failed() const { return failed_.load(std::memory_order_acquire); }

 private:
  const uint8_t* src_;
  int src_stride_;
  uint8_t* dst_;
  int dst_stride_;
  int width_;
  int height_;
  float sharp_str_;
  float noise_threshold_;
  int bands_;
  uint8_t* first_m_;
  NrSharp& filter_;
  std::atomic<bool> failed_{false};
};

// Noise reduction with sharpening of a luma plane. config may run while
// another thread processes; only one processing call at a time.
class NrSharp {
 public:
  static constexpr float kDefaultSharpStrength = 0.8f;
  static constexpr float kDefaultNoiseStrength = 1.0f;
  // Pictures above this many pixels take the dilated pipeline; below it the
  // sharpening strength is halved.
  static constexpr int64_t kLargePicture = 360000;
  // Rows of context on each inner side of a band: the pipeline's reach.
  static constexpr int kContext = 4;

  NrSharp(int threads, float sharp_str, float nr_strength);
  ~NrSharp();
  NrSharp(const NrSharp&) = delete;
  NrSharp& operator=(const NrSharp&) = delete;

  int config(int threads, float sharp_str, float nr_strength);
  int nrsharp_process_luma(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height);
  int nrsharp_process(const uint8_t* src, int src_format, uint8_t* dst, int dst_format, int width, int height);

  float sharp_str();
  float nr_strength();
  int threads();
  int64_t work_size() const { return work_size_; }
  int work_pitch() const { return work_pitch_; }
  const uint8_t* work_buf() const { return work_buf_; }

  // The rows band d of n writes and the rows it filters.
  static void BandRows(int height, int d, int n, int* write_start, int* write_end, int* filter_start,
                       int* filter_end);

 private:
  friend class Nrsharp_PalLoop;
  // Filters band d of n with the given planes (pitch work_pitch_).
  void FilterBand(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height,
                  float noise_threshold, float sharp_str, int d, int n, uint8_t* a, uint8_t* b, int16_t* hp,
                  uint16_t* tmp, uint8_t* m);

  struct Kernels {
    NrSharpFilterKernel filter;
    NrSharpBoxKernel box;
    NrSharpHighpassKernel dilated_highpass;
    NrSharpHighpassKernel box_highpass;
  } kernels_;
  rtc::Mutex mutex_;
  float sharp_str_ RTC_GUARDED_BY(mutex_);
  float nr_strength_ RTC_GUARDED_BY(mutex_);
  int threads_ RTC_GUARDED_BY(mutex_);
  std::atomic<int64_t> cpu_mask_{0};
  uint8_t* work_buf_ = nullptr;
  int work_pitch_ = 0;
  int64_t work_size_ = 0;
};

}  // namespace pxf

#endif  // PXF_NRSHARP_H_
