#ifndef PXF_ANS_H_
#define PXF_ANS_H_

#include <stdint.h>

#include "pxf/ans_kernels.h"
#include "pxf/pal_thread_pool.h"

namespace pxf {

class Ans;

// One parallel run: filters every slice whose stripe begins in its range.
class Ans_Pal : public PalLoop {
 public:
  Ans_Pal(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height, int slices,
          Ans& filter)
      : src_(src), src_stride_(src_stride), dst_(dst), dst_stride_(dst_stride), width_(width), height_(height),
        slices_(slices), filter_(filter) {}
  void operator()(const PalRange& range) override;

 private:
  const uint8_t* src_;
  int src_stride_;
  uint8_t* dst_;
  int dst_stride_;
  int width_;
  int height_;
  int slices_;
  Ans& filter_;
};

// The adaptive noise suppression and sharpening filter of a luma plane. No
// lock: one caller at a time.
class Ans {
 public:
  static constexpr float kDefaultSharpStrength = 0.8f;
  static constexpr int kDefaultNoiseStrength = 2;
  // Rows of context each inner slice edge reads beyond the rows it writes.
  static constexpr int kOverlap = 4;

  Ans(int nr_str, int threads, int box, float sharp_str);
  ~Ans();
  Ans(const Ans&) = delete;
  Ans& operator=(const Ans&) = delete;

  int config(int nr_str, int threads, int box, float sharp_str);
  int process_luma(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height);
  int process(const uint8_t* src, int src_format, uint8_t* dst, int dst_format, int width, int height);

  int threads() const { return threads_; }
  int nr_str() const { return nr_str_; }
  float sharp_str() const { return sharp_str_; }
  int pitch() const { return pitch_; }
  // Bytes of each work buffer, 0 without buffers.
  int64_t work_buffer_bytes() const { return work_bufs_ != nullptr ? work_buffer_bytes_ : 0; }
  const Ans_Params& params() const { return params_; }

  // The slices of a run over `height` rows: the thread count, capped so that
  // no slice starts above the plane.
  int SlicesFor(int height) const;
  // The pitch of the work buffers for a width.
  static int PitchFor(int width) { return (width + 126) & ~63; }

 private:
  friend class Ans_Pal;
  void filter_slice(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height, int d,
                    int n);
  bool alloc_buffers();
  void free_buffers();
  bool MakeCopy(int src_stride, int height, int line, const char* text);
  void Derive();

  struct Kernels {
    AnsHighpassKernel box7;
    AnsHighpassKernel box5;
    AnsHighpassKernel box3;
    AnsEnhanceKernel enhance;
  } kernels_;
  int threads_;
  int64_t cpu_mask_ = 0;
  float sharp_str_;
  int nr_str_;
  int nr_factor_ = 0;
  int pitch_ = 0;
  int width_ = 0;
  int height_ = 0;
  int copy_stride_ = 0;
  int box_;
  int buffer_count_ = 0;
  int64_t work_buffer_bytes_ = 0;
  uint8_t** work_bufs_ = nullptr;
  uint8_t* src_copy_ = nullptr;
  Ans_Params params_;
};

}  // namespace pxf

#endif  // PXF_ANS_H_
