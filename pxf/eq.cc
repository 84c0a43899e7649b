/*
 * Applies one integer linear map to the luma samples and leaves chroma to a plain copy. The class
 * checks its settings on the way in, so it passes eq_adjust values in range; each processing call
 * takes gain and offset together through Settings and then works without the lock.
 */
#include "pxf/eq.h"

#include <algorithm>

#include "pxf/pxf_cpu.h"
#include "pxf/pxf_picture.h"
#include "pxf/pxf_runtime.h"

namespace pxf {
namespace {

// Written so that a NaN fails both tests.
bool GainInRange(double gain) { return gain > -7.9 && gain < 7.9; }
// Both ends are allowed here, unlike the gain's.
bool OffsetInRange(double offset) { return offset >= -1.0 && offset <= 1.0; }

}  // namespace

void eq_adjust(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height, double gain,
               double offset) {
  const int32_t g = static_cast<int32_t>(gain * 4096.0);
  const int32_t o = static_cast<int32_t>(offset * 100.0 + 100.0);
  // Gain 1 and offset 0 give g = 4096, o = 100 and k = 255 - 128 - 128 = -1: the integer division
  // drops the half from 255.5.
  const int32_t k = o * 511 / 200 - (g >> 5) - 128;
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = src + static_cast<int64_t>(y) * src_stride;
    uint8_t* out = dst + static_cast<int64_t>(y) * dst_stride;
    for (int x = 0; x < width; ++x) {
      // With a gain in range g stays below 32359 in size, so the product fits in 32 bits. The
      // shift rounds negative products down, not towards 0.
      const int32_t v = ((g * in[x]) >> 12) + k;
      out[x] = static_cast<uint8_t>(std::min(std::max(v, 0), 255));
    }
  }
}

Eq::Eq(int threads, double gain, double offset)
    : gain_(GainInRange(gain) ? gain : kDefaultGain), offset_(OffsetInRange(offset) ? offset : kDefaultOffset) {
  (void)threads;
  if (pxf_cpu_has_avx2()) pxf_log(kPxfLogInfo, "Eq", 22, "eq: CPU can support AVX2");
}

int Eq::config(int threads, double gain, double offset) {
  (void)threads;
  rtc::MutexLock held(&lock_);
  if (GainInRange(gain)) gain_ = gain;
  if (OffsetInRange(offset)) offset_ = offset;
  return kPxfOk;
}

double Eq::gain() {
  rtc::MutexLock held(&lock_);
  return gain_;
}

double Eq::offset() {
  rtc::MutexLock held(&lock_);
  return offset_;
}

// Both values are read under one lock, so a config running meanwhile cannot pair a new gain with
// an old offset.
void Eq::Settings(double* gain, double* offset) {
  rtc::MutexLock held(&lock_);
  *gain = gain_;
  *offset = offset_;
}

int Eq::process_luma(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width, int height) {
  const int checked = pxf_check_planes(src, src_stride, dst, dst_stride, width, height);
  if (checked != kPxfOk) return checked;
  double gain, offset;
  Settings(&gain, &offset);
  eq_adjust(src, src_stride, dst, dst_stride, width, height, gain, offset);
  return kPxfOk;
}

int Eq::process(const uint8_t* src, int src_format, uint8_t* dst, int dst_format, int width, int height) {
  if (src == nullptr || dst == nullptr) return kPxfOk;
  // A negative size would make the chroma offset and copy huge.
  if (width < 0 || height < 0) return kPxfInvalidPlanes;
  double gain, offset;
  Settings(&gain, &offset);
  eq_adjust(src, width, dst, width, width, height, gain, offset);
  const int64_t luma = pxf_luma_size(width, height);
  pxf_copy_chroma(src + luma, width, height, src_format, dst + luma, dst_format);
  return kPxfOk;
}

}  // namespace pxf
