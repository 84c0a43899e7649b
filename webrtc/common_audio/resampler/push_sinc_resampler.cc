/*
 * Adapts a resampler that pulls its input through a callback to callers that push one block and
 * want one block back. Resample parks the caller's pointer in a member, the SincResampler asks for
 * the samples through Run, and the pointer is cleared again before returning.
 */
#include "webrtc/common_audio/resampler/push_sinc_resampler.h"

#include <string.h>

#include "webrtc/common_audio/format/sample_format.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {

// The factor 1.0 forces floating-point division: 160 to 480 frames gives 0.333, where integers
// would give 0.
PushSincResampler::PushSincResampler(size_t source_frames,
                                     size_t destination_frames)
    : resampler_(new SincResampler(source_frames * 1.0 / destination_frames,
                                   source_frames, this)),
      destination_frames_(destination_frames) {}

PushSincResampler::~PushSincResampler() = default;

int PushSincResampler::Resample(const int16_t* source, size_t source_length,
                                int16_t* destination,
                                size_t destination_capacity) {
  // Callers pass their own buffers; a short one is refused, not overrun.
  if (destination_capacity < destination_frames_)
    return -1;
  if (!float_buffer_)
    float_buffer_.reset(new float[destination_frames_]);
  // Run reads this pointer only while source_ptr_ is null, which is why the float overload is
  // called with nullptr.
  source_ptr_int_ = source;
  Resample(nullptr, source_length, float_buffer_.get(), destination_frames_);
  FloatS16ToS16Samples(float_buffer_.get(), destination_frames_, destination);
  source_ptr_int_ = nullptr;
  return static_cast<int>(destination_frames_);
}

size_t PushSincResampler::Resample(const float* source, size_t source_length,
                                   float* destination,
                                   size_t destination_capacity) {
  RTC_CHECK_EQ(source_length, resampler_->request_frames());
  RTC_CHECK_GE(destination_capacity, destination_frames_);
  source_ptr_ = source;
  source_available_ = source_length;
  // The first request is answered with silence and its output dropped, so
  // the kernel's delay is spent before the caller's first block.
  if (first_pass_)
    resampler_->Resample(resampler_->ChunkSize(), destination);
  resampler_->Resample(destination_frames_, destination);
  source_ptr_ = nullptr;
  return destination_frames_;
}

void PushSincResampler::Run(size_t frames, float* destination) {
  // Allows one real request per call. With 480 frames, the priming request returns early and
  // leaves the count at 480; the real one takes it to 0, and a further request would fail this
  // check.
  RTC_CHECK_EQ(source_available_, frames);
  if (first_pass_) {
    memset(destination, 0, sizeof(float) * frames);
    first_pass_ = false;
    return;
  }
  if (source_ptr_) {
    memcpy(destination, source_ptr_, sizeof(float) * frames);
  } else {
    for (size_t i = 0; i < frames; ++i)
      destination[i] = static_cast<float>(source_ptr_int_[i]);
  }
  source_available_ -= frames;
}

}  // namespace webrtc
