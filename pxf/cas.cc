/*
 * Sharpens the luma plane, on the calling thread or as a parallel run over ranges of rows, and
 * passes chroma on unfiltered. A luma call checks its planes, takes a private copy of the source
 * when it works in place, and hands over to Run. Strength, thread count and plane setting sit
 * behind the lock so that config can run beside a processing call; the copy buffer has no lock and
 * belongs to the one call in progress.
 */
#include "pxf/cas.h"

#include <stdlib.h>
#include <string.h>

#include "pxf/pxf_cpu.h"
#include "pxf/pxf_picture.h"
#include "pxf/pxf_runtime.h"

namespace pxf {
namespace {

// Both ends count as valid. NaN fails the comparisons and is refused like a value out of range.
bool StrengthInRange(float strength) { return strength >= -2.0f && strength <= 5.0f; }

}  // namespace

// The pointers and height stay those of the whole plane; only start and end tell one band of rows
// from another.
void Cas_Pal::operator()(const PalRange& range) {
  filter_.kernel_(src_, src_stride_, dst_, dst_stride_, width_, height_, strength_, range.start, range.end);
}

Cas::Cas(int planes, int threads, float strength)
    : threads_(pxf_clamp_threads(threads)), affinity_(0), strength_(StrengthInRange(strength) ? strength : kDefaultStrength) {
  (void)planes;
  affinity_ = get_cpumask_affinity(threads_);
  pxf_log(kPxfLogInfo, "Cas", 32, "init cas, cas_strength = %f, cas_planes = %d, cas_threads = %d", strength_, 1,
          threads_);
  if (pxf_cpu_has_avx2()) {
    kernel_ = cas_sharpen_avx2;
    pxf_log(kPxfLogInfo, "Cas", 39, "cas: CPU can support AVX2");
  }
}

Cas::~Cas() { free(copy_); }

int Cas::config(int planes, int threads, float strength) {
  (void)planes;
  float now_strength;
  int now_threads;
  {
    // An out-of-range strength such as 6 keeps the current value here, where the constructor falls
    // back to 0.85. The settings are copied out so that the lock is not held while logging.
    rtc::MutexLock held(&lock_);
    if (StrengthInRange(strength)) strength_ = strength;
    threads_ = pxf_clamp_threads(threads);
    planes_ = 1;
    now_strength = strength_;
    now_threads = threads_;
  }
  affinity_ = get_cpumask_affinity(now_threads);
  pxf_log(kPxfLogInfo, "config", 99, "config cas, cas_strength = %f, cas_planes = %d, cas_threads = %d", now_strength,
          1, now_threads);
  return kPxfOk;
}

float Cas::strength() {
  rtc::MutexLock held(&lock_);
  return strength_;
}

// Locks by itself, so a caller must not already hold the lock.
int Cas::threads() {
  rtc::MutexLock held(&lock_);
  return threads_;
}

void Cas::Run(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height, float strength) {
  // Read once, so a config call during the run takes effect from the next one.
  const int threads = this->threads();
  if (threads == 1) {
    kernel_(src, src_stride, dst, dst_stride, width, height, strength, 0, height);
    return;
  }
  Cas_Pal body(src, src_stride, dst, dst_stride, width, height, strength, *this);
  pal_parallel_run(PalRange{0, height}, body, static_cast<uint32_t>(threads), false, -1.0);
}

// The recorded size is the one the buffer was made for: a change of width
// alone keeps the buffer and the record.
bool Cas::FitCopyBuffer(int width, int height, int stride) {
  // Room for full rows, though the copy stops at the last row's width: 3 rows of stride 8 and
  // width 4 get 24 bytes, of which 20 are filled.
  const size_t size = static_cast<size_t>(static_cast<int64_t>(height) * stride);
  if (copy_ != nullptr && (height != copy_height_ || stride != copy_stride_)) {
    pxf_log(kPxfLogWarning, "process_luma", 141,
            "Cas pixel size changed, last[%dx%d, stride %d], curr[%dx%d, stride %d]", copy_width_, copy_height_,
            copy_stride_, width, height, stride);
    free(copy_);
    copy_ = static_cast<uint8_t*>(malloc(size));
    // After a failure the pointer is null, so the next call allocates afresh whatever the recorded
    // size says.
    if (copy_ == nullptr) {
      pxf_log(kPxfLogError, "process_luma", 143, "Cas alloc image buffer failed");
      return false;
    }
  } else if (copy_ == nullptr) {
    copy_ = static_cast<uint8_t*>(malloc(size));
    if (copy_ == nullptr) {
      pxf_log(kPxfLogError, "process_luma", 134, "Cas alloc image buffer failed");
      return false;
    }
  } else {
    return true;
  }
  copy_width_ = width;
  copy_height_ = height;
  copy_stride_ = stride;
  return true;
}

int Cas::process_luma(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height,
                      float strength) {
  const int checked = pxf_check_planes(src, src_stride, dst, dst_stride, width, height);
  if (checked != kPxfOk) return checked;
  // Empty pictures end here, before height - 1 or a zero-byte allocation can come into play.
  if (width == 0 || height == 0) return kPxfOk;
  if (src != dst) {
    Run(src, src_stride, dst, dst_stride, width, height, strength);
    return kPxfOk;
  }
  // In place: the kernel reads a copy, never the rows it writes.
  if (!FitCopyBuffer(width, height, src_stride)) return kPxfNoMemory;
  // The last row ends at its width: the bytes after it need not exist.
  memcpy(copy_, src, static_cast<size_t>(static_cast<int64_t>(height - 1) * src_stride + width));
  // The output takes the source's stride, so each row lands where it was read from.
  Run(copy_, src_stride, dst, src_stride, width, height, strength);
  return kPxfOk;
}

int Cas::process(const uint8_t* src, int src_format, uint8_t* dst, int dst_format, int width, int height) {
  const int checked = pxf_check_planes(src, width, dst, width, width, height);
  if (checked != kPxfOk) return checked;
  int planes;
  float strength;
  {
    // Released before process_luma, because Run takes the same lock again through threads().
    rtc::MutexLock held(&lock_);
    planes = planes_;
    strength = strength_;
  }
  if (planes == 1) process_luma(src, width, dst, width, width, height, strength);
  const int64_t luma = pxf_luma_size(width, height);
  pxf_copy_chroma(src + luma, width, height, src_format, dst + luma, dst_format);
  return kPxfOk;
}

}  // namespace pxf
