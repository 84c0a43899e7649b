#ifndef WEBRTC_COMMON_AUDIO_RESAMPLER_FIXED_RATIO_RESAMPLER_H_
#define WEBRTC_COMMON_AUDIO_RESAMPLER_FIXED_RATIO_RESAMPLER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/common_audio/resampler/fixed_ratio_resamplers.h"

namespace webrtc {

// Resamples interleaved 16-bit mono or stereo audio between rates whose
// reduced ratio is one of 21 fixed pairs (1:1 up to 1:12, 12:1, and the
// 2:3, 3:2, 11 and 22 kHz families), by chaining fixed-point stages that
// keep their state from call to call.
class FixedRatioResampler {
 public:
  FixedRatioResampler();
  ~FixedRatioResampler();
  FixedRatioResampler(const FixedRatioResampler&) = delete;
  FixedRatioResampler& operator=(const FixedRatioResampler&) = delete;

  // 0, or -1 for channels other than 1 or 2 (nothing changes) or a ratio
  // not in the table (no mode until the next Reset). Clears all filter state.
  int Reset(int in_freq_hz, int out_freq_hz, size_t num_channels);
  // As Reset, but nothing happens when the rates in kHz and the channels
  // are unchanged.
  int ResetIfNeeded(int in_freq_hz, int out_freq_hz, size_t num_channels);

  // Resamples `length` interleaved samples into `out` (capacity in samples)
  // and sets `out_length`; -1 (out_length untouched) for an input length the
  // mode cannot take or an output that cannot hold the result.
  int Push(const int16_t* samples_in, size_t length, int16_t* samples_out,
           size_t max_length, size_t* out_length);

 private:
  enum class Mode {
    kNone, k1To1, k1To2, k1To3, k1To4, k1To6, k1To12, k2To3, k2To11, k4To11, k8To11,
    k11To16, k11To32, k2To1, k3To1, k4To1, k6To1, k12To1, k3To2, k11To2, k11To4, k11To8,
  };
  struct StageStates;

  int PushMono(const int16_t* in, size_t length, int16_t* out, size_t max_length,
               size_t* out_length);
  int PushStereo(const int16_t* in, size_t length, int16_t* out, size_t max_length,
                 size_t* out_length);
  // Scratch of at least `size` samples; grows only while lengths grow.
  int16_t* Scratch(std::vector<int16_t>* buffer, size_t size);

  Mode mode_ = Mode::kNone;
  int in_freq_khz_ = 0;
  int out_freq_khz_ = 0;
  size_t num_channels_ = 0;
  std::unique_ptr<StageStates> states_;
  std::vector<int16_t> scratch_a_;
  std::vector<int16_t> scratch_b_;
  std::unique_ptr<FixedRatioResampler> left_;
  std::unique_ptr<FixedRatioResampler> right_;
  std::vector<int16_t> channel_in_;
  std::vector<int16_t> left_out_;
  std::vector<int16_t> right_out_;
};

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_RESAMPLER_FIXED_RATIO_RESAMPLER_H_
