#ifndef WEBRTC_COMMON_AUDIO_RESAMPLER_SINC_RESAMPLER_H_
#define WEBRTC_COMMON_AUDIO_RESAMPLER_SINC_RESAMPLER_H_

#include <stddef.h>

#include <memory>

#include "webrtc/system_wrappers/include/aligned_malloc.h"

namespace webrtc {

// Supplies the resampler's input: fills `frames` samples at `destination`.
class SincResamplerCallback {
 public:
  virtual void Run(size_t frames, float* destination) = 0;

 protected:
  virtual ~SincResamplerCallback() = default;
};

// Windowed-sinc polyphase resampler that pulls its input through a callback,
// `request_frames` samples at a time.
class SincResampler {
 public:
  static constexpr size_t kKernelSize = 32;
  static constexpr size_t kKernelOffsetCount = 32;
  static constexpr size_t kKernelStorageSize =
      kKernelSize * (kKernelOffsetCount + 1);

  // `io_sample_rate_ratio` is input rate / output rate; `read_cb` is borrowed.
  SincResampler(double io_sample_rate_ratio, size_t request_frames,
                SincResamplerCallback* read_cb);
  SincResampler(const SincResampler&) = delete;
  SincResampler& operator=(const SincResampler&) = delete;

  // Writes `frames` output samples, asking the callback for input as needed.
  void Resample(size_t frames, float* destination);
  // Output samples one callback's worth of input gives.
  size_t ChunkSize() const;
  size_t request_frames() const { return request_frames_; }

 private:
  void InitializeKernel();
  void UpdateRegions(bool second_load);

  const double io_sample_rate_ratio_;
  double virtual_source_idx_ = 0;
  bool buffer_primed_ = false;
  SincResamplerCallback* const read_cb_;
  const size_t request_frames_;
  size_t block_size_ = 0;
  const size_t input_buffer_size_;
  std::unique_ptr<float[], AlignedFreeDeleter> kernel_storage_;
  std::unique_ptr<float[], AlignedFreeDeleter> kernel_pre_sinc_storage_;
  std::unique_ptr<float[], AlignedFreeDeleter> kernel_window_storage_;
  std::unique_ptr<float[], AlignedFreeDeleter> input_buffer_;
  // Regions of the input buffer: r1 the start, r2 half a kernel in, r0 where
  // the callback writes, r3 and r4 the tail kept and the end of a block.
  float* r0_ = nullptr;
  float* const r1_;
  float* const r2_;
  float* r3_ = nullptr;
  float* r4_ = nullptr;
  float (*const convolve_)(const float*, const float*, const float*, double);
};

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_RESAMPLER_SINC_RESAMPLER_H_
