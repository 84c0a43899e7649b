/*
 * Converts a stream between sample rates by sliding a 32-tap windowed sinc over input that it
 * pulls through a callback. The constructor lays out the buffer regions and computes a table of
 * kernels, one for each fractional position. Resample then works block by block: it convolves up
 * to the end of the block, moves the unread tail to the front and asks for more input. The buffer
 * and the fractional read position persist between calls, so consecutive calls give one continuous
 * signal.
 */
#include "webrtc/common_audio/resampler/sinc_resampler.h"

#include <math.h>
#include <string.h>

#include "webrtc/common_audio/resampler/sinc_resampler_convolve.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr size_t kAlignment = 16;

}  // namespace

SincResampler::SincResampler(double io_sample_rate_ratio,
                             size_t request_frames,
                             SincResamplerCallback* read_cb)
    : io_sample_rate_ratio_(io_sample_rate_ratio),
      read_cb_(read_cb),
      request_frames_(request_frames),
      input_buffer_size_(request_frames + kKernelSize),
      kernel_storage_(AlignedArray<float>(kKernelStorageSize, kAlignment)),
      kernel_pre_sinc_storage_(AlignedArray<float>(kKernelStorageSize, kAlignment)),
      kernel_window_storage_(AlignedArray<float>(kKernelStorageSize, kAlignment)),
      input_buffer_(AlignedArray<float>(input_buffer_size_, kAlignment)),
      r1_(input_buffer_.get()),
      r2_(input_buffer_.get() + kKernelSize / 2),
      convolve_(SelectSincConvolve()) {
  RTC_CHECK_GT(request_frames_, kKernelSize);
  UpdateRegions(false);
  InitializeKernel();
}

// The first load writes half a kernel in, so the first output is centred on the first input
// sample; later loads write after the full kernel of kept tail. For 480 frames the block is 464
// samples the first time and 480 afterwards.
void SincResampler::UpdateRegions(bool second_load) {
  r0_ = input_buffer_.get() + (second_load ? kKernelSize : kKernelSize / 2);
  r3_ = r0_ + request_frames_ - kKernelSize;
  r4_ = r0_ + request_frames_ - kKernelSize / 2;
  block_size_ = r4_ - r2_;
}

void SincResampler::InitializeKernel() {
  // Below unity ratio the cut-off follows the output rate; 0.9 leaves room
  // for the transition band.
  const double sinc_scale =
      0.9 * (io_sample_rate_ratio_ > 1.0 ? 1.0 / io_sample_rate_ratio_ : 1.0);
  // The inclusive bound makes 33 kernels, so the last offset that Resample picks, 31, still has a
  // following kernel to blend with.
  for (size_t offset = 0; offset <= kKernelOffsetCount; ++offset) {
    const float subsample_offset =
        static_cast<float>(offset) / kKernelOffsetCount;
    for (size_t i = 0; i < kKernelSize; ++i) {
      const size_t index = offset * kKernelSize + i;
      const float pre_sinc = static_cast<float>(
          kPi * (static_cast<int>(i) - static_cast<int>(kKernelSize / 2) -
                 subsample_offset));
      kernel_pre_sinc_storage_[index] = pre_sinc;
      const float x = (i - subsample_offset) / kKernelSize;
      // A Blackman window that shifts with the sinc: its peak of 1 is at x = 0.5, which is i = 16
      // for offset 0.
      const float window = static_cast<float>(
          0.42 - 0.5 * cos(2.0 * kPi * x) + 0.08 * cos(4.0 * kPi * x));
      kernel_window_storage_[index] = window;
      // At zero the quotient would be 0 / 0, so its limit, sinc_scale, is used.
      kernel_storage_[index] = static_cast<float>(
          window * (pre_sinc == 0
                        ? sinc_scale
                        : sin(sinc_scale * pre_sinc) / pre_sinc));
    }
  }
}

// Uses the current block size, rounded down: with 480 frames and a ratio of 3 it gives 154 before
// the first refill and 160 after it.
size_t SincResampler::ChunkSize() const {
  return static_cast<size_t>(block_size_ / io_sample_rate_ratio_);
}

void SincResampler::Resample(size_t frames, float* destination) {
  size_t remaining = frames;
  // A request for zero frames does not trigger the callback.
  if (!buffer_primed_ && remaining) {
    read_cb_->Run(request_frames_, r0_);
    buffer_primed_ = true;
  }
  while (remaining) {
    // Counts the outputs whose source position is still inside the block. It is zero when the
    // previous call stopped exactly at the block's end, and the code then goes straight to the
    // refill.
    for (int i = static_cast<int>(
             ceil((block_size_ - virtual_source_idx_) / io_sample_rate_ratio_));
         i > 0; --i) {
      // Position 10.3 reads from sample 10; 0.3 · 32 = 9.6 selects kernels 9 and 10, blended with
      // a factor of 0.6.
      const int source_idx = static_cast<int>(virtual_source_idx_);
      const double subsample_remainder = virtual_source_idx_ - source_idx;
      const double virtual_offset_idx =
          subsample_remainder * kKernelOffsetCount;
      const int offset_idx = static_cast<int>(virtual_offset_idx);
      const float* k1 = kernel_storage_.get() + offset_idx * kKernelSize;
      const float* k2 = k1 + kKernelSize;
      *destination++ = convolve_(r1_ + source_idx, k1, k2, virtual_offset_idx - offset_idx);
      virtual_source_idx_ += io_sample_rate_ratio_;
      // Returning here puts off the refill until another output is wanted.
      if (!--remaining)
        return;
    }
    // Keeps the fraction past the block's end. This and the move below use the old block size and
    // r3_, so both must come before UpdateRegions.
    virtual_source_idx_ -= block_size_;
    // The regions overlap when a request is under 1.5 kernels (a 10 ms
    // chunk of 3.3 to 4.8 kHz).
    memmove(r1_, r3_, sizeof(float) * kKernelSize);
    // True only after the first block, since the second layout puts r0_ beyond r2_.
    if (r0_ == r2_)
      UpdateRegions(true);
    read_cb_->Run(request_frames_, r0_);
  }
}

}  // namespace webrtc
