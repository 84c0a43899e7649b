/*
 * Filters the luma plane in horizontal bands: box and high-pass kernels prepare two byte planes
 * and a 16-bit one, then a final filter combines them with the source under a noise threshold and
 * a sharpening strength. nrsharp_process_luma takes the settings under the lock, sizes the shared
 * work buffer and runs either one band itself or several through Nrsharp_PalLoop, which allocates
 * its own scratch. The lock covers the settings but not the work buffer, so processing calls on
 * one object must not overlap.
 */
#include "pxf/nrsharp.h"

#include <stdlib.h>

#include <algorithm>

#include "pxf/pxf_cpu.h"
#include "pxf/pxf_picture.h"
#include "pxf/pxf_runtime.h"

namespace pxf {
namespace {

bool NrSharpStrengthInRange(float strength) { return strength >= -2.0f && strength <= 5.0f; }

// The smallest number of columns and rows the dilated box can take.
constexpr int kSmallestSide = 4;

}  // namespace

// Filters the bands that lie in the given rows. Several of these calls may run at once on one job,
// so each has its own scratch, and the m planes are kept apart by band number.
void Nrsharp_PalLoop::operator()(const PalRange& range) {
  const int64_t pitch = filter_.work_pitch_;
  uint8_t* scratch = nullptr;
  for (int d = 0; d < bands_; ++d) {
    int ws, we, fs, fe;
    NrSharp::BandRows(height_, d, bands_, &ws, &we, &fs, &fe);
    // A band runs only if the range holds the whole of it, so ranges must be cut at the BandRows
    // boundaries. Empty bands occur when there are more bands than rows.
    if (ws >= we || ws < range.start || we > range.end) continue;
    if (scratch == nullptr) {
      // Six planes of full height, allocated for the first band and reused: a and b take one plane
      // each, tmp and hp two each for their 16-bit samples. A band has at most height_ rows, so
      // its planes fit.
      scratch = static_cast<uint8_t*>(malloc(static_cast<size_t>(6 * pitch * height_)));
      if (scratch == nullptr) {
        pxf_log(kPxfLogError, "operator()", 575, "Unable to get memory for tmp_buf.");
        failed_.store(true, std::memory_order_release);
        return;
      }
    }
    const int64_t plane = static_cast<int64_t>(fe - fs) * pitch;
    uint8_t* m = first_m_ + static_cast<int64_t>(d) * pitch * height_;
    filter_.FilterBand(src_, src_stride_, dst_, dst_stride_, width_, height_, noise_threshold_, sharp_str_, d, bands_,
                       scratch, scratch + plane, reinterpret_cast<int16_t*>(scratch + 4 * plane),
                       reinterpret_cast<uint16_t*>(scratch + 2 * plane), m);
  }
  free(scratch);
}

NrSharp::NrSharp(int threads, float sharp_str, float nr_strength)
    : kernels_{nrsharp_filter_c, nrsharp_box_c, nrsharp_dilated_highpass_c, nrsharp_box_highpass_c},
      sharp_str_(NrSharpStrengthInRange(sharp_str) ? sharp_str : kDefaultSharpStrength),
      nr_strength_(NrSharpStrengthInRange(nr_strength) ? nr_strength : kDefaultNoiseStrength),
      threads_(pxf_clamp_threads(threads)) {
  get_cpumask_affinity(threads_);
  pxf_log(kPxfLogInfo, "NrSharp", 640,
          "init nrsharp, nrsharp_sharp_str = %f, nrsharp_nr_strength = %f, nrsharp_threads = %d",
          static_cast<double>(sharp_str_), static_cast<double>(nr_strength_), threads_);
  // The checks run from the lesser to the greater instruction set, so AVX2 kernels replace SSE4
  // ones.
  if (pxf_cpu_has_sse41()) {
    kernels_ = Kernels{nrsharp_filter_sse4, nrsharp_box_sse4, nrsharp_dilated_highpass_sse4, nrsharp_box_highpass_sse4};
    pxf_log(kPxfLogInfo, "NrSharp", 653, "nrsharp: CPU can support SSE4");
  }
  if (pxf_cpu_has_avx2()) {
    kernels_ = Kernels{nrsharp_filter_avx2, nrsharp_box_avx2, nrsharp_dilated_highpass_avx2, nrsharp_box_highpass_avx2};
    pxf_log(kPxfLogInfo, "NrSharp", 663, "nrsharp: CPU can support AVX2");
  }
}

NrSharp::~NrSharp() { free(work_buf_); }

int NrSharp::config(int threads, float sharp_str, float nr_strength) {
  float now_sharp, now_noise;
  int now_threads;
  {
    rtc::MutexLock held(&mutex_);
    if (NrSharpStrengthInRange(sharp_str)) sharp_str_ = sharp_str;
    if (NrSharpStrengthInRange(nr_strength)) nr_strength_ = nr_strength;
    threads_ = pxf_clamp_threads(threads);
    now_sharp = sharp_str_;
    now_noise = nr_strength_;
    now_threads = threads_;
  }
  cpu_mask_.store(get_cpumask_affinity(now_threads), std::memory_order_relaxed);
  pxf_log(kPxfLogInfo, "config", 712,
          "config nrsharp, nrsharp_sharp_str = %f, nrsharp_nr_strength = %f, nrsharp_threads = %d",
          static_cast<double>(now_sharp), static_cast<double>(now_noise), now_threads);
  return kPxfOk;
}

float NrSharp::sharp_str() {
  rtc::MutexLock held(&mutex_);
  return sharp_str_;
}

float NrSharp::nr_strength() {
  rtc::MutexLock held(&mutex_);
  return nr_strength_;
}

int NrSharp::threads() {
  rtc::MutexLock held(&mutex_);
  return threads_;
}

// Band d ends where band d + 1 starts, so the written rows cover the picture without gaps or
// overlap: 5 rows in 4 bands give 0-1, 1-2, 2-3 and 3-5, ends excluded. The filter rows add up to
// kContext rows on each side, cut at the picture's edges.
void NrSharp::BandRows(int height, int d, int n, int* write_start, int* write_end, int* filter_start,
                       int* filter_end) {
  *write_start = static_cast<int>(static_cast<int64_t>(d) * height / n);
  *write_end = static_cast<int>(static_cast<int64_t>(d + 1) * height / n);
  *filter_start = d == 0 ? 0 : std::max(0, *write_start - kContext);
  *filter_end = d == n - 1 ? height : std::min(height, *write_end + kContext);
}

void NrSharp::FilterBand(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height,
                         float noise_threshold, float sharp_str, int d, int n, uint8_t* a, uint8_t* b, int16_t* hp,
                         uint16_t* tmp, uint8_t* m) {
  int ws, we, fs, fe;
  BandRows(height, d, n, &ws, &we, &fs, &fe);
  if (ws >= we) return;
  const int rows = fe - fs;
  // Both pointers start at the first context row; the last two arguments of the filter call tell
  // how many rows at the top and bottom are context.
  const uint8_t* s = src + static_cast<int64_t>(fs) * src_stride;
  uint8_t* out = dst + static_cast<int64_t>(fs) * dst_stride;
  if (static_cast<int64_t>(width) * height <= kLargePicture) {
    kernels_.box_highpass(a, hp, s, width, rows, tmp, work_pitch_, src_stride);
    kernels_.box(b, a, width, rows, tmp, work_pitch_, work_pitch_);
  } else {
    kernels_.box(a, s, width, rows, tmp, work_pitch_, src_stride);
    kernels_.dilated_highpass(b, hp, a, width, rows, tmp, work_pitch_, work_pitch_);
  }
  kernels_.filter(out, a, b, hp, s, width, noise_threshold, sharp_str, rows, tmp, work_pitch_, src_stride, dst_stride,
                  m, ws - fs, fe - we);
}

int NrSharp::nrsharp_process_luma(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                                  int height) {
  // A negative size or a stride below the width would address outside the
  // planes: refused like a missing plane.
  if (pxf_check_planes(src, src_stride, dst, dst_stride, width, height) != kPxfOk) {
    pxf_log(kPxfLogError, "nrsharp_process_luma", 721, "input buf is invalid");
    return kPxfInvalidPlanes;
  }
  int threads;
  float sharp_str, nr_strength;
  {
    rtc::MutexLock held(&mutex_);
    threads = threads_;
    sharp_str = sharp_str_;
    nr_strength = nr_strength_;
  }
  // The boxes need 4 samples each way: smaller pictures pass unchanged.
  if (width < kSmallestSide || height < kSmallestSide) {
    pxf_copy_plane(src, src_stride, dst, dst_stride, width, height);
    return kPxfOk;
  }
  // Rounds up to a multiple of 64 with at least 64 bytes to spare: 1280 becomes 1344.
  const int pitch = (width + 127) & ~63;
  // Seven planes lie before the m planes, of which each band needs one, so threads + 8 planes hold
  // them.
  const int64_t size = static_cast<int64_t>(pitch) * height * (threads + 8);
  if (work_buf_ == nullptr || work_size_ != size) {
    const int line = work_buf_ == nullptr ? 731 : 741;
    free(work_buf_);
    // Cleared before the allocation so that a failure leaves a null buffer with size 0 and the
    // next call tries again.
    work_size_ = 0;
    work_buf_ = static_cast<uint8_t*>(malloc(static_cast<size_t>(size)));
    if (work_buf_ == nullptr) {
      pxf_log(kPxfLogError, "nrsharp_process_luma", line, "failed to alloc memory, size=[%lld]",
              static_cast<long long>(size));
      return kPxfNoMemory;
    }
    work_size_ = size;
  }
  // Set on each call, as two shapes can have the same total size: pitch 128 by 200 rows and pitch
  // 256 by 100.
  work_pitch_ = pitch;
  // Noise strengths below 2 act as 2.
  const float noise_threshold = std::max(nr_strength, 2.0f);
  if (static_cast<int64_t>(width) * height < kLargePicture) sharp_str *= 0.5f;
  const int64_t plane = static_cast<int64_t>(pitch) * height;
  uint8_t* first_m = work_buf_ + 7 * plane;
  // In place, a band's context rows are its neighbours' written rows: one band.
  if (threads == 1 || src == dst) {
    FilterBand(src, src_stride, dst, dst_stride, width, height, noise_threshold, sharp_str, 0, 1, work_buf_ + plane,
               work_buf_ + 2 * plane, reinterpret_cast<int16_t*>(work_buf_ + 3 * plane),
               reinterpret_cast<uint16_t*>(work_buf_ + 5 * plane), first_m);
    return kPxfOk;
  }
  Nrsharp_PalLoop job(src, src_stride, dst, dst_stride, width, height, sharp_str, noise_threshold, threads, first_m,
                      *this);
  // The job is a local and failed() is read right after, so the run has to be complete on return.
  pal_parallel_run(PalRange{0, height}, job, static_cast<uint32_t>(threads), true, -1.0);
  // Rows a job could not filter are not written: not a success.
  return job.failed() ? kPxfNoMemory : kPxfOk;
}

int NrSharp::nrsharp_process(const uint8_t* src, int src_format, uint8_t* dst, int dst_format, int width,
                             int height) {
  // The planes are packed, with strides equal to the width. If luma fails, the chroma is not
  // copied.
  const int result = nrsharp_process_luma(src, width, dst, width, width, height);
  if (result != kPxfOk) {
    pxf_log(kPxfLogError, "nrsharp_process", 759, "call nrsharp_process_luma failed, ret=[%d]", result);
    return result;
  }
  const int64_t luma = pxf_luma_size(width, height);
  pxf_copy_chroma(src + luma, width, height, src_format, dst + luma, dst_format);
  return kPxfOk;
}

}  // namespace pxf
