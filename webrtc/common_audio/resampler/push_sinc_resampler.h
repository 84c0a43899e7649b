#ifndef WEBRTC_COMMON_AUDIO_RESAMPLER_PUSH_SINC_RESAMPLER_H_
#define WEBRTC_COMMON_AUDIO_RESAMPLER_PUSH_SINC_RESAMPLER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/common_audio/resampler/sinc_resampler.h"

namespace webrtc {

// One block in, one block out over a SincResampler. The first block's output
// is delayed by the kernel, not silenced: the resampler is primed with zeros.
class PushSincResampler : public SincResamplerCallback {
 public:
  PushSincResampler(size_t source_frames, size_t destination_frames);
  ~PushSincResampler() override;
  PushSincResampler(const PushSincResampler&) = delete;
  PushSincResampler& operator=(const PushSincResampler&) = delete;

  // Resamples one block of source_frames samples; returns destination_frames,
  // or -1 (nothing written) when the destination holds fewer.
  int Resample(const int16_t* source, size_t source_length,
               int16_t* destination, size_t destination_capacity);
  // Float form on the same scale as the input; a wrong block or too small a
  // destination is a programming error.
  size_t Resample(const float* source, size_t source_length,
                  float* destination, size_t destination_capacity);

  // SincResamplerCallback: hands over the current call's input.
  void Run(size_t frames, float* destination) override;

 private:
  std::unique_ptr<SincResampler> resampler_;
  std::unique_ptr<float[]> float_buffer_;
  const float* source_ptr_ = nullptr;
  const int16_t* source_ptr_int_ = nullptr;
  const size_t destination_frames_;
  bool first_pass_ = true;
  size_t source_available_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_RESAMPLER_PUSH_SINC_RESAMPLER_H_
